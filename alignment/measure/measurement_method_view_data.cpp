/*
 * Creates and resets the display state that matches a measurement method, and refreshes the sector
 * state from the running method. Create picks the derived class by type, and Clear returns the
 * same object to its starting values for reuse. FillWithCurrentData must run once per update,
 * because each call shifts the current recommendation into the previous one.
 */
#include "alignment/measure/measurement_method_view_data.h"

const char* ToName(MeasurementMethodType type) {
    switch (type) {
        case MeasurementMethodType::Oclock: return "Oclock";
        case MeasurementMethodType::MirelAngle: return "MirelAngle";
        case MeasurementMethodType::MirelPoints: return "MirelPoints";
        case MeasurementMethodType::MirelSpin: return "MirelSpin";
        case MeasurementMethodType::MirelSector: return "MirelSector";
        case MeasurementMethodType::LiveAlignment: return "LiveAlignment";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Unknown";
}

void MeasurementMethodViewData::Clear() {
    PointsCount = 0;
    PointAngle.reset();
    RemoveMeasure = false;
    IsPositionMeasureble = false;
    Direction = MeasureDirection::None;
}

// LiveAlignment has a name but no view data, so it ends in the exception like an unknown value.
std::shared_ptr<MeasurementMethodViewData> MeasurementMethodViewData::Create(MeasurementMethodType type) {
    switch (type) {
        case MeasurementMethodType::Oclock: return std::make_shared<ClockMethodViewData>(0);
        case MeasurementMethodType::MirelAngle: return std::make_shared<MirelAngleMethodViewData>(0);
        case MeasurementMethodType::MirelPoints: return std::make_shared<MirelPointsMethodViewData>();
        case MeasurementMethodType::MirelSpin: return std::make_shared<MirelSpinMethodViewData>();
        case MeasurementMethodType::MirelSector: return std::make_shared<MirelSectorMethodViewData>(0);
        default: break;
    }
    throw NotSupportedException(std::string("Measurement method '") + ToName(type) + "' is not supported.");
}

// The base part is cleared first, then the sectors; the fresh vector gets its room for eight
// sectors back.
void MirelSectorMethodViewData::Clear() {
    MeasurementMethodViewData::Clear();
    CurrentSector.reset();
    HoveredSector.reset();
    RecommendedSector.reset();
    PrevRecommendedSector.reset();
    MeasuredSectors = std::vector<Sector>();
    MeasuredSectors.reserve(MaxSectorsCount);
    SecondPointVariants = {};
}

void MirelSectorMethodViewData::FillWithCurrentData(MirelSectorMethodViewData& data, MeasurementMethod& method,
                                                    std::optional<float> angle, double phase, int pointsCount) {
    // While RemoveMeasure is set the current sector is kept; otherwise a missing angle clears it.
    if (!data.RemoveMeasure) data.CurrentSector = MirelSectorMethod::AngleToSector(angle);
    // Must precede the update below, or the old recommendation would be lost. With two points or
    // fewer the recommendation isn't touched, so both fields end up equal.
    data.PrevRecommendedSector = data.RecommendedSector;
    if (pointsCount > 2) {
        // A method without recommendations answers nullopt, which clears the field. A number is a
        // sector centre in degrees, so it casts straight to the enum.
        const auto recommended = method.CalculateRecommendedSector(phase);
        data.RecommendedSector = recommended ? std::optional<Sector>(static_cast<Sector>(*recommended)) : std::nullopt;
    }
}
