/*
 * Reads single samples out of the parallel arrays, where one index picks the matching entries, and
 * turns the raw cosine and sine into an angle by the conversion for the unit's device.
 */
#include "alignment/math/unit_measurements_soa.h"

#include <cstdint>

#include "core/utils/string_utils.h"
#include "core/utils/truncation.h"
#include "device/vocab/unit_angle.h"

double UnitMeasurementsSoA::Angle(int32_t i) const {
    return ArvixOpticAlgorithms::ConvertDeviceInclinometerDataToDegrees(Device, Cos[i], Sin[i]);
}

double UnitMeasurementsSoA::AngleRad(int32_t i) const {
    return ArvixOpticAlgorithms::ConvertDeviceInclinometerDataToRadians(Device, Cos[i], Sin[i]);
}

std::optional<UnitMeasurement> UnitMeasurementsSoA::GetUnitMeasurement(int32_t i) const {
    // Count() is the length of LaserValues, so Cos and Sin must be at least as long for this test
    // to cover them too.
    if (i < 0 || i >= Count()) return std::nullopt;
    using Libraries::TruncateToInt32;
    return UnitMeasurement{TruncateToInt32(Cos[i]), TruncateToInt32(Sin[i]), LaserValues[i]};
}

std::string UnitMeasurementsSoA::ToString() const {
    using Libraries::StringUtils;
    std::string text = std::string(AoDeviceTypeName(Device.Type)) + ": ";
    for (int32_t i = 0; i < Count(); ++i) {
        text += "(A:" + StringUtils::FormatFixed(Angle(i), 1) + ",L:" + StringUtils::FormatFixed(LaserValues[i], 2) + ")";
    }
    text += "\n";
    return text;
}
