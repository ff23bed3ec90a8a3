/*
 * Decodes one 12-byte record and turns its inclinometer pair into an angle on request. FromBytes
 * checks pointer and length before it reads. Angle and RealCosSin start from the raw X and Y and
 * apply the corrections of the device passed in.
 */
#include "device/vocab/single_measure_data.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "device/vocab/unit_angle.h"

namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of p matters.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }

}  // namespace

int16_t SingleMeasureData::SaturatedCenter(int32_t center) {
    // A raw position of 65535 gives 28672 - 65535 = -36863, held at -32768; a plain cast would
    // give 28673.
    return static_cast<int16_t>(
        std::clamp<int32_t>(center, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

SingleMeasureData SingleMeasureData::FromBytes(const uint8_t* data, size_t length) {
    if (data == nullptr || length < static_cast<size_t>(BYTES))
        throw std::invalid_argument("SingleMeasureData needs 12 bytes, got " + std::to_string(length));
    SingleMeasureData d;
    d.Status = MeasureStatus(data[0]);
    // Position and level stand in another order than in the measure reply.
    d.Center = SaturatedCenter(LASER_MAX_VALUE - static_cast<int32_t>(U16(data + 1)));
    d.MLevel = data[3];
    d.X = S16(data + 4);
    d.Y = S16(data + 6);
    d.Z = S16(data + 8);
    d.Distance = U16(data + 10);
    return d;
}

double SingleMeasureData::Angle(const ArvixOpticDevice& device) const {
    return ArvixOpticAlgorithms::ConvertDeviceInclinometerDataToDegrees(device, X, Y);
}

std::pair<double, double> SingleMeasureData::RealCosSin(const ArvixOpticDevice& device) const {
    return ArvixOpticAlgorithms::CalculateRealCosSin(device, X, Y);
}
