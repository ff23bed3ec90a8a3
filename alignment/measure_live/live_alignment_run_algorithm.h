/*
 * Adapts the live-alignment calculator to the interface a command works with, so that the command
 * needs no knowledge of the calculator's types. The adapter owns the calculator and forwards each
 * override to it.
 */
#pragma once
// The live-alignment calculator behind the interface that the unit operations' live-alignment
// command takes.
#include <array>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "alignment/math/live_alignment.h"
#include "device/units/facade/live_alignment_command.h"

namespace Models {

class LiveAlignmentRunAlgorithm : public DeviceUnits::ILiveAlignment {
public:
    // Takes over the calculator and throws std::invalid_argument when it is null.
    explicit LiveAlignmentRunAlgorithm(std::unique_ptr<ArvixOpticAlgorithms::LiveAlignment> live);

    void SetBothShifts(std::span<const double> shifts) override;
    platform::Task<LiveResult> CalculateLiveResult(std::pair<ArvixOpticDevice, ArvixOpticDevice> devices,
                                                   std::pair<DeviceLink::MeasureData, DeviceLink::MeasureData> measures,
                                                   std::pair<MeasurementVector, MeasurementVector> vectors,
                                                   LiveAlignmentMode mode) override;
    platform::Task<std::pair<std::vector<ShiftPair>, std::vector<AnglePair>>> FillAndGetDataBuffer(
        LiveAlignmentMode nextPosition, platform::CancellationToken token) override;
    std::array<double, 4> SetShift(LiveAlignmentMode nextPosition, ShiftPair newShift) override;
    std::array<double, 4> Fix(LiveAlignmentMode nextPosition) override;

    // Gives direct access to the calculator behind the interface. The reference stays valid only
    // as long as this object, and changes made through it show in later forwarded calls.
    ArvixOpticAlgorithms::LiveAlignment& Calculator() { return *_live; }

private:
    // Set in the constructor and not replaced afterwards, so it is non-null for the object's whole
    // life.
    std::unique_ptr<ArvixOpticAlgorithms::LiveAlignment> _live;
};

}  // namespace Models
