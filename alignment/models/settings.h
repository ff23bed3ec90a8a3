#pragma once
// The application settings: unit system, coupling type, vibration-filter level, result precision,
// the measuring settings in force with their presets, remembered unit addresses and the date of the
// last new alignment. Kept in the file "settings"; a new alignment job leaves them alone.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "alignment/models/settings_dto.h"
#include "core/model/i_reloadable.h"
#include "core/model/reactive_model_behaviour.h"
#include "core/storage/persistent_memory_repository.h"
#include "platform/core/reactive.h"

namespace Models {

class Settings : public Libraries::ReactiveModelBehaviour, public Libraries::IReloadable {
public:
    using Units = ArvixOpticAlgorithms::Units;
    using AddressPair = std::pair<std::string, std::string>;
    // Unix seconds.
    using WallClock = std::function<int64_t()>;

    Settings();
    ~Settings() override;

    static Settings* Instance() { return _instance.Get(); }

    void Initialize() override;
    bool ClearAndReload() override { return true; }
    void SetModelMode(Libraries::ModelMode mode) override;
    void Reload() override { LoadDataFromFile(); }

    void LoadDataFromFile();
    void SetDataFromDto(const SettingsDto& dto);
    SettingsDto ToDto() const;

    Units UnitType() const { return _unitType.Get(); }
    void SetUnitType(Units value) { _unitType.Set(value); }
    // Developer switch; lasts until the app closes.
    bool UseDevLog() const { return _useDevLog.Get(); }
    void SetUseDevLog(bool value) { _useDevLog.Set(value); }
    uint32_t VibrationFilterLevel() const { return _vibrationFilterLevel.Get(); }
    void SetVibrationFilterLevel(uint32_t value) { _vibrationFilterLevel.Set(value); }
    ::Models::CouplingType CouplingType() const { return _couplingType.Get(); }
    void SetCouplingType(::Models::CouplingType value) { _couplingType.Set(value); }
    // Only ever read from the file: nothing writes new addresses.
    const AddressPair& SavedAddresses() const { return _savedAddresses.Get(); }
    void SetSavedAddresses(AddressPair value) { _savedAddresses.Set(std::move(value)); }
    // Unix seconds of the moment a new alignment job started; written as local time.
    std::optional<int64_t> LastAlignmentDate() const { return _lastAlignmentDate.Get(); }
    void SetLastAlignmentDate(std::optional<int64_t> value) { _lastAlignmentDate.Set(value); }
    uint8_t MirelSpinDataFilter() const { return _mirelSpinDataFilter.Get(); }
    void SetMirelSpinDataFilter(uint8_t value) { _mirelSpinDataFilter.Set(value); }
    const MethodSettings& CurrentMethodSettings() const { return _currentMethodSettings.Get(); }
    // Not observable: the setter saves at once.
    ::ValuePrecision ValuesPrecision() const { return _valuesPrecision; }
    void SetValuesPrecision(::ValuePrecision value);
    bool SkipMirelSpinState() const { return _skipMirelSpinState.Get(); }
    void SetSkipMirelSpinState(bool value) { _skipMirelSpinState.Set(value); }
    bool UseLDMDuringMeasurement() const { return _useLDMDuringMeasurement.Get(); }
    void SetUseLDMDuringMeasurement(bool value) { _useLDMDuringMeasurement.Set(value); }
    bool IsLDMTurnedOn() const { return _isLDMTurnedOn.Get(); }
    void SetIsLDMTurnedOn(bool value) { _isLDMTurnedOn.Set(value); }
    Libraries::ModelMode Mode() const { return _repository.Mode; }

    void SetNewAlignmentDate();
    // A stored preset (not Custom) always comes back with the table's values.
    void SaveCurrentMethodSettings(MethodSettings settings);

    static bool TryGetMethodPresetSettings(MethodSettingsPresetType presetType, MethodSettings& settings);
    static MethodSettings GetMethodPresetSettings(MethodSettingsPresetType presetType);
    static MethodSettings GetDefaultMethodSettings();

    // Invariant fixed-point text with as many decimals as the precision.
    std::string PrintWithPrecision(float value) const;
    std::string PrintWithPrecision(double value) const;

    // The date text of the file: local time as "MM/dd/yyyy HH:mm:ss"; reading also takes one-digit
    // day, month and hour and an ISO "yyyy-MM-dd HH:mm:ss". Anything else gives no date.
    static std::string FormatDate(int64_t unixSeconds);
    static std::optional<int64_t> ParseDate(const std::string& text);

    void SetWallClock(WallClock clock) { _wallClock = std::move(clock); }

private:
    static const std::map<MethodSettingsPresetType, MethodSettings>& Presets();
    static Libraries::ModelInstance<Settings> _instance;

    Libraries::PersistentMemoryRepository<SettingsDto> _repository{SettingsDto{}, Libraries::ModelMode::Normal};
    platform::Observable<Units> _unitType{Units::Mm};
    platform::Observable<bool> _useDevLog{false};
    platform::Observable<uint32_t> _vibrationFilterLevel{1};
    platform::Observable<::Models::CouplingType> _couplingType{::Models::CouplingType::Standard};
    platform::Observable<AddressPair> _savedAddresses{AddressPair{"", ""}};
    platform::Observable<std::optional<int64_t>> _lastAlignmentDate{std::nullopt};
    platform::Observable<uint8_t> _mirelSpinDataFilter{1};
    platform::Observable<MethodSettings> _currentMethodSettings;
    ::ValuePrecision _valuesPrecision = ::ValuePrecision::Two;
    platform::Observable<bool> _skipMirelSpinState{false};
    platform::Observable<bool> _useLDMDuringMeasurement{false};
    platform::Observable<bool> _isLDMTurnedOn{true};
    WallClock _wallClock;

public:
    // The observable settings by name, for bindings (ValuesPrecision saves through its setter).
    AO_NAMED_FIELDS((UnitType, _unitType), (UseDevLog, _useDevLog), (VibrationFilterLevel, _vibrationFilterLevel),
                    (CouplingType, _couplingType), (LastAlignmentDate, _lastAlignmentDate),
                    (MirelSpinDataFilter, _mirelSpinDataFilter), (SkipMirelSpinState, _skipMirelSpinState),
                    (UseLDMDuringMeasurement, _useLDMDuringMeasurement), (IsLDMTurnedOn, _isLDMTurnedOn))
};

}  // namespace Models
