/*
 * Moves the application settings between observable fields and a stored record, checking the
 * enumerated values on the way in. Initialize loads the record, publishes the instance and then
 * starts a reaction that saves what ToDto returns, so a change to a stored observable needs no
 * save call of its own. SetDataFromDto takes both the file's record and the default one used in
 * demo mode. Measuring settings go through SaveCurrentMethodSettings on every path, which lets the
 * preset table overrule stored numbers. Dates are held as seconds and cross to text through
 * FormatDate and ParseDate.
 */
#include "alignment/models/settings.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/utils/string_utils.h"

namespace Models {

Libraries::ModelInstance<Settings> Settings::_instance;

namespace {

// A file may hold any integer where an enumeration belongs; an unknown one reads as the default.
Settings::Units ValidUnits(Settings::Units u) {
    return u == Settings::Units::Mm || u == Settings::Units::Inch ? u : Settings::Units::Mm;
}

CouplingType ValidCoupling(CouplingType c) {
    return c == CouplingType::Standard || c == CouplingType::SpacerShaft ? c : CouplingType::Standard;
}

// The enumerator's number is also the count of decimals in PrintWithPrecision, so an unchecked 40
// from a file would ask for 40 decimals; it becomes Two.
ValuePrecision ValidPrecision(ValuePrecision p) {
    return p == ValuePrecision::One || p == ValuePrecision::Two || p == ValuePrecision::Three ? p : ValuePrecision::Two;
}

// Answers yes or no instead of substituting a type, because an unknown type makes the caller drop
// all the measuring values with it.
bool IsKnownPreset(MethodSettingsPresetType t) {
    return t == MethodSettingsPresetType::RealTime || t == MethodSettingsPresetType::Standard ||
           t == MethodSettingsPresetType::Expert || t == MethodSettingsPresetType::Custom;
}

int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Settings::Settings() : _currentMethodSettings(GetDefaultMethodSettings()), _wallClock(SystemNow) {}

Settings::~Settings() {
    // The saving reaction reads this model's values: it goes before they do.
    Lifetime().Dispose();
}

const std::map<MethodSettingsPresetType, MethodSettings>& Settings::Presets() {
    // Built on first use, so the constructor can rely on it however early a Settings object is
    // made. Custom has no row: its values come from the user, and a lookup for it fails.
    static const std::map<MethodSettingsPresetType, MethodSettings> presets{
        {MethodSettingsPresetType::RealTime, {MethodSettingsPresetType::RealTime, 0.5f, false, false}},
        {MethodSettingsPresetType::Standard, {MethodSettingsPresetType::Standard, 1.0f, false, true}},
        {MethodSettingsPresetType::Expert, {MethodSettingsPresetType::Expert, 0.0f, true, true}},
    };
    return presets;
}

void Settings::Initialize() {
    if (!GuardSingleton(_instance)) return;
    _repository = Libraries::PersistentMemoryRepository<SettingsDto>(SettingsDto{}, Libraries::ModelMode::Normal);
    LoadDataFromFile();
    _instance.Set(this);
    // Started only after the load. A reaction running earlier could save the constructor's
    // defaults over the user's file.
    platform::Autorun(Lifetime(), [this] { _repository.Save(ToDto()); });
}

void Settings::LoadDataFromFile() { SetDataFromDto(_repository.Load(SettingsDto{})); }

void Settings::SetDataFromDto(const SettingsDto& dto) {
    // One save for the whole record, not one per property.
    platform::Batch([&] {
        _unitType.Set(ValidUnits(dto.unitType));
        _vibrationFilterLevel.Set(dto.filterVibrationLevel);
        _couplingType.Set(ValidCoupling(dto.couplingType));
        // The model holds exactly two addresses: a shorter list is filled up with empty text, and
        // entries from the third on are dropped and not written back.
        const auto address = [&dto](size_t i) { return i < dto.savedAddresses.size() ? dto.savedAddresses[i] : ""; };
        _savedAddresses.Set({address(0), address(1)});
        _lastAlignmentDate.Set(ParseDate(dto.lastAlignmentDate));
        _mirelSpinDataFilter.Set(dto.mirelSpinDataFilter);
        // Assigned directly, because SetValuesPrecision would save at once, while the measuring
        // settings below still hold their old values.
        _valuesPrecision = ValidPrecision(dto.valuePrecision);
        MethodSettings settings{dto.methodSettingsPresetType, dto.methodSettingsPollingIntervalSeconds,
                                dto.methodSettingsIsDataFilterEnabled, dto.methodSettingsIsDistanceMeterEnabled};
        // An unknown type says nothing about how to read its numbers, so type 99 with an interval
        // of 3.0 becomes the whole Standard preset: 1.0, no data filter, distance meter on.
        if (!IsKnownPreset(settings.Type)) settings = GetDefaultMethodSettings();
        SaveCurrentMethodSettings(settings);
    });
}

// The fields useDevLog, measuringType and methodSettingsMethodType are not filled here, so they
// are written with their defaults whatever the file held before.
SettingsDto Settings::ToDto() const {
    SettingsDto dto;
    dto.unitType = _unitType.Get();
    dto.filterVibrationLevel = _vibrationFilterLevel.Get();
    dto.couplingType = _couplingType.Get();
    const auto& addresses = _savedAddresses.Get();
    dto.savedAddresses = {addresses.first, addresses.second};
    const auto date = _lastAlignmentDate.Get();
    dto.lastAlignmentDate = date ? FormatDate(*date) : "";
    dto.mirelSpinDataFilter = _mirelSpinDataFilter.Get();
    const auto& method = _currentMethodSettings.Get();
    dto.methodSettingsPresetType = method.Type;
    dto.methodSettingsPollingIntervalSeconds = method.PollingIntervalSeconds;
    dto.methodSettingsIsDataFilterEnabled = method.IsDataFilterEnabled;
    dto.methodSettingsIsDistanceMeterEnabled = method.IsDistanceRangeEnabled;
    dto.valuePrecision = _valuesPrecision;
    return dto;
}

void Settings::SetModelMode(Libraries::ModelMode mode) {
    // The mode changes before the data, so that a save set off by the new values already runs
    // under the new mode.
    _repository.Mode = mode;
    if (mode == Libraries::ModelMode::Demo) {
        SetDataFromDto(SettingsDto{});
    } else {
        LoadDataFromFile();
    }
}

void Settings::SetValuesPrecision(::ValuePrecision value) {
    _valuesPrecision = value;
    _repository.Save(ToDto());
}

void Settings::SetNewAlignmentDate() { _lastAlignmentDate.Set(_wallClock()); }

// For a type in the table only the type of the argument counts: RealTime passed with an interval
// of 2.0 is stored with 0.5. Custom settings are kept as given.
void Settings::SaveCurrentMethodSettings(MethodSettings settings) {
    MethodSettings preset;
    if (settings.Type != MethodSettingsPresetType::Custom && TryGetMethodPresetSettings(settings.Type, preset)) {
        settings = preset;
    }
    _currentMethodSettings.Set(settings);
}

// On a miss the output argument is left untouched, so the result must be checked before it is
// used.
bool Settings::TryGetMethodPresetSettings(MethodSettingsPresetType presetType, MethodSettings& settings) {
    const auto& presets = Presets();
    const auto it = presets.find(presetType);
    if (it == presets.end()) return false;
    settings = it->second;
    return true;
}

MethodSettings Settings::GetMethodPresetSettings(MethodSettingsPresetType presetType) {
    MethodSettings settings;
    return TryGetMethodPresetSettings(presetType, settings) ? settings : GetDefaultMethodSettings();
}

// The Standard row must stay in the table: at() throws without it, and the constructor depends on
// this call.
MethodSettings Settings::GetDefaultMethodSettings() { return Presets().at(MethodSettingsPresetType::Standard); }

std::string Settings::PrintWithPrecision(float value) const { return PrintWithPrecision(static_cast<double>(value)); }

std::string Settings::PrintWithPrecision(double value) const {
    return Libraries::StringUtils::FormatFixed(value, static_cast<int>(_valuesPrecision));
}

std::string Settings::FormatDate(int64_t unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // The conversion fails for a time whose year does not fit the structure; the empty text then
    // reads back as no date.
    if (localtime_r(&t, &local) == nullptr) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

std::optional<int64_t> Settings::ParseDate(const std::string& text) {
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    int used = 0;
    const std::string trimmed = Libraries::StringUtils::Trim(text);
    const char* s = trimmed.c_str();
    // The %n conversion stores how many characters were consumed and is not counted in the result.
    // Six fields plus a full-length match reject trailing text, as in "03/07/2024 09:05:00 PM".
    const bool usDate = std::sscanf(s, "%2d/%2d/%4d %2d:%2d:%2d%n", &month, &day, &year, &hour, &minute, &second,
                                    &used) == 6 &&
                        used == static_cast<int>(trimmed.size());
    bool isoDate = false;
    if (!usDate) {
        char separator = 0;
        used = 0;
        // Seven conversions, since the separator counts as one. For "2024-03-07" the first attempt
        // stops after reading 20 as the month; a successful match here overwrites all six numbers.
        isoDate = std::sscanf(s, "%4d-%2d-%2d%c%2d:%2d:%2d%n", &year, &month, &day, &separator, &hour, &minute,
                              &second, &used) == 7 &&
                  (separator == ' ' || separator == 'T') && used == static_cast<int>(trimmed.size());
    }
    if (!usDate && !isoDate) return std::nullopt;
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving applies on that date; 0 would
    // shift summer times by the saving.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    // mktime carries 31 February into March: such a date is not a date.
    if (local.tm_mday != day || local.tm_mon != month - 1) return std::nullopt;
    return static_cast<int64_t>(t);
}

}  // namespace Models
