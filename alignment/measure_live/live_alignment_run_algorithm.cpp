/*
 * Passes the live command's calls on to the calculator it owns. On the way in, device readings
 * become unit measurements and the plane is translated to the calculator's enumeration; on the way
 * out, buffered lists are copied into plain vectors. No state is kept here besides the calculator,
 * so shifts set by one call and used by another live there.
 */
#include "alignment/measure_live/live_alignment_run_algorithm.h"

#include <stdexcept>

namespace Models {
namespace {

using LiveCalculator = ArvixOpticAlgorithms::LiveAlignment;

// Both enumerations number the planes alike.
LiveCalculator::LiveAlignmentMode ToCalculator(DeviceUnits::ILiveAlignment::LiveAlignmentMode mode) {
    // The cast goes by number alone, so a plane added or reordered in one enumeration must change
    // in the other too.
    return static_cast<LiveCalculator::LiveAlignmentMode>(static_cast<int32_t>(mode));
}

}  // namespace

LiveAlignmentRunAlgorithm::LiveAlignmentRunAlgorithm(std::unique_ptr<LiveCalculator> live) : _live(std::move(live)) {
    // Checked once here, because the methods below dereference the pointer without a test.
    if (!_live) throw std::invalid_argument("LiveAlignmentRunAlgorithm needs its calculator");
}

void LiveAlignmentRunAlgorithm::SetBothShifts(std::span<const double> shifts) { _live->SetBothShifts(shifts); }

platform::Task<LiveAlignmentRunAlgorithm::LiveResult> LiveAlignmentRunAlgorithm::CalculateLiveResult(
    std::pair<ArvixOpticDevice, ArvixOpticDevice> devices,
    std::pair<DeviceLink::MeasureData, DeviceLink::MeasureData> measures,
    std::pair<MeasurementVector, MeasurementVector> vectors, LiveAlignmentMode mode) {
    // Each reading is converted with its own device, so both pairs must keep the same order of
    // units.
    const LiveCalculator::ReadingPair readings{measures.first.ToUnitMeasurement(devices.first),
                                           measures.second.ToUnitMeasurement(devices.second)};
    auto task = _live->CalculateLiveResult(devices, readings, vectors, ToCalculator(mode));
    co_return co_await task;
}

platform::Task<std::pair<std::vector<LiveAlignmentRunAlgorithm::ShiftPair>, std::vector<LiveAlignmentRunAlgorithm::AnglePair>>>
LiveAlignmentRunAlgorithm::FillAndGetDataBuffer(LiveAlignmentMode nextPosition, platform::CancellationToken token) {
    auto task = _live->FillAndGetDataBuffer(ToCalculator(nextPosition), std::move(token));
    const auto lists = co_await task;
    // The contents are copied, so the caller gets vectors that don't depend on the calculator's
    // lists.
    co_return std::pair<std::vector<ShiftPair>, std::vector<AnglePair>>{*lists.first, *lists.second};
}

std::array<double, 4> LiveAlignmentRunAlgorithm::SetShift(LiveAlignmentMode nextPosition, ShiftPair newShift) {
    return _live->SetShift(ToCalculator(nextPosition), newShift);
}

std::array<double, 4> LiveAlignmentRunAlgorithm::Fix(LiveAlignmentMode nextPosition) {
    return _live->Fix(ToCalculator(nextPosition));
}

}  // namespace Models
