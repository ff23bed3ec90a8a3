#pragma once
// Builds the live-alignment calculator from a stored result and the job, and picks the plane the
// live screen starts in from where the units stand.
#include <memory>

#include "alignment/math/arvix_optic_algorithms.h"
#include "alignment/math/live_alignment.h"
#include "alignment/math/measurement_result_calculation.h"

class MeasurementSetup;

class LiveAlignmentFactory {
public:
    LiveAlignmentFactory() = delete;

    // Horizontal when the AOM unit stands from 45 to 135 or from 225 to 315 degrees.
    static ArvixOpticAlgorithms::LiveAlignment::LiveAlignmentMode StartMode(double aomAngle);

    // From the result's two fitted sines and the job's machine setup in the given unit system.
    static std::unique_ptr<ArvixOpticAlgorithms::LiveAlignment> Create(const ArvixOpticAlgorithms::VectorPair& vectors,
                                                                       MeasurementSetup& setup,
                                                                       ArvixOpticAlgorithms::Units units);
};
