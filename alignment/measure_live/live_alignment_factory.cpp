/*
 * Turns a stored result and the job's setup into a live calculator, and maps a unit angle to the
 * starting plane. The two functions share no state.
 */
#include "alignment/measure_live/live_alignment_factory.h"

#include "alignment/models/measurement_setup.h"

using ArvixOpticAlgorithms::LiveAlignment;

LiveAlignment::LiveAlignmentMode LiveAlignmentFactory::StartMode(double aomAngle) {
    // The limits belong to Horizontal: 45 and 135 give Horizontal, 44.9 and 200 give Vertical. The
    // angle is not wrapped, so it should come in as 0 to 360.
    const bool nearThreeOrNine = (aomAngle >= 45.0 && aomAngle <= 135.0) || (aomAngle >= 225.0 && aomAngle <= 315.0);
    return nearThreeOrNine ? LiveAlignment::LiveAlignmentMode::Horizontal : LiveAlignment::LiveAlignmentMode::Vertical;
}

std::unique_ptr<LiveAlignment> LiveAlignmentFactory::Create(const ArvixOpticAlgorithms::VectorPair& vectors,
                                                           MeasurementSetup& setup, ArvixOpticAlgorithms::Units units) {
    return std::make_unique<LiveAlignment>(ArvixOpticAlgorithms::ConvertVectorsToProjections(vectors.first, vectors.second),
                                           setup.ToEquipmentParameters(units), units);
}
