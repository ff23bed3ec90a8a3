#pragma once
// The measuring settings in force. The measurement methods read them; the settings model keeps
// the current ones and the fixed presets.
#include <cstdint>

enum class MethodSettingsPresetType : int32_t { RealTime = 0, Standard = 1, Expert = 2, Custom = 3 };

struct MethodSettings {
    MethodSettingsPresetType Type = MethodSettingsPresetType::Standard;
    float PollingIntervalSeconds = 1.0f;
    bool IsDataFilterEnabled = false;
    bool IsDistanceRangeEnabled = true;

    static MethodSettings Create(MethodSettingsPresetType type, float pollingIntervalSeconds, bool isDataFilterEnabled,
                                 bool isDistanceMeterEnabled) {
        return {type, pollingIntervalSeconds, isDataFilterEnabled, isDistanceMeterEnabled};
    }

    bool operator==(const MethodSettings&) const = default;
};
