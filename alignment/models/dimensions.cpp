/*
 * Stores the entered distances in three lists, for the units, the movable machine and the
 * stationary machine, where 0 means not entered yet. A separate ordered list names the fields in
 * use: SetCouplingType and SetFeetCount change it, and the index, dimension and map queries follow
 * it. GetField and SetFieldValue translate a field into its slot, which for a last foot depends on
 * the number of feet.
 */
#include "alignment/models/dimensions.h"

#include <algorithm>

#include "alignment/models/argument_errors.h"
#include "alignment/models/number_text.h"
#include "core/utils/string_utils.h"

namespace Models {

namespace {

constexpr double NOT_EXIST = Dimensions::ERROR_NOT_EXIST;

// The target keeps its length: {5, 7} copied over {0, 0, 0} gives {5, 7, 0}, and surplus source
// values are dropped.
void CopyOver(std::vector<double>& target, const std::vector<double>& source) {
    const size_t n = std::min(target.size(), source.size());
    std::copy_n(source.begin(), n, target.begin());
}

}  // namespace

Dimensions::Dimensions() : _base(EXTENDED_DIMENSIONS_LENGTH, 0.0), _m(2, 0.0), _s(2, 0.0) { ResetAvailableFields(); }

// The order counts: GetFirstUnfilledField searches in it and field indexes are positions in it.
std::vector<DimensionsFields> Dimensions::DefaultFields() {
    return {DimensionsFields::BetweenUnits, DimensionsFields::CouplingToAOM, DimensionsFields::CouplingToFirstFootM,
            DimensionsFields::BetweenFeetM};
}

void Dimensions::ResetAvailableFields() { _availableFields = DefaultFields(); }

void Dimensions::SetCouplingType(CouplingType couplingType) {
    const auto spacer = std::find(_availableFields.begin(), _availableFields.end(), DimensionsFields::SpacerShaft);
    if (couplingType == CouplingType::SpacerShaft) {
        _currentBaseLength = EXTENDED_DIMENSIONS_LENGTH;
        // Inserted only when missing, so choosing the same type twice does not list the field
        // twice. The position is clamped because inserting beyond the end is undefined.
        if (spacer == _availableFields.end()) {
            const size_t at = std::min<size_t>(SPACER_SHAFT_INDEX, _availableFields.size());
            _availableFields.insert(_availableFields.begin() + static_cast<std::ptrdiff_t>(at),
                                    DimensionsFields::SpacerShaft);
        }
    } else {
        // Only the length that IsFilled checks shrinks. The spacer value stays in _base and is
        // there again when the type is switched back.
        _currentBaseLength = BASE_DIMENSIONS_LENGTH;
        if (spacer != _availableFields.end()) _availableFields.erase(spacer);
    }
}

void Dimensions::RemoveFieldsS() {
    std::erase_if(_availableFields, [](DimensionsFields f) {
        return f == DimensionsFields::CouplingToFirstFootS || f == DimensionsFields::FirstToMidS ||
               f == DimensionsFields::BetweenFeetS;
    });
}

void Dimensions::SetFeetCount(MachineType machine, int32_t count) {
    // The movable machine keeps its two feet: nothing in the app changes them.
    if (machine != MachineType::S) return;
    if (count <= 0) {
        if (_isActiveS) RemoveFieldsS();
        _isActiveS = false;
        return;
    }
    if (count == 1) return;
    // Only two or three stationary feet have fields.
    if (count > 3) return;
    if (_isActiveS && _lengthS == count) return;
    // An active machine that changes its feet count gets its fields anew, never twice.
    if (_isActiveS) RemoveFieldsS();
    _availableFields.push_back(DimensionsFields::CouplingToFirstFootS);
    if (count == 3) _availableFields.push_back(DimensionsFields::FirstToMidS);
    _availableFields.push_back(DimensionsFields::BetweenFeetS);
    if (static_cast<int32_t>(_s.size()) < count) {
        std::vector<double> larger(static_cast<size_t>(count), 0.0);
        // Only the first foot's distance keeps its meaning when the list grows: {120, 300} for
        // three feet becomes {120, 0, 0}, since slot 1 now belongs to the middle foot.
        if (!_s.empty()) larger[0] = _s[0];
        _s = std::move(larger);
    }
    _lengthS = count;
    _isActiveS = true;
}

std::pair<int32_t, int32_t> Dimensions::GetMachinesFeetCount() const { return {_lengthS, LengthM()}; }

int32_t Dimensions::GetTotalFeet() const { return _lengthS + LengthM(); }

double Dimensions::GetField(DimensionsFields field) const {
    switch (field) {
        case DimensionsFields::BetweenUnits: return _base[0];
        case DimensionsFields::CouplingToAOM: return _base[1];
        case DimensionsFields::SpacerShaft: return _base[SPACER_SHAFT_INDEX];
        case DimensionsFields::CouplingToFirstFootM: return _m.empty() ? NOT_EXIST : _m[0];
        // With two feet, slot 1 holds the last foot's distance, so the middle foot must not be
        // read from it.
        case DimensionsFields::FirstToMidM: return LengthM() == 3 ? _m[1] : NOT_EXIST;
        case DimensionsFields::BetweenFeetM: return _m.empty() ? NOT_EXIST : _m.back();
        case DimensionsFields::CouplingToFirstFootS: return _s.empty() ? NOT_EXIST : _s[0];
        case DimensionsFields::FirstToMidS: return _lengthS == 3 && _s.size() >= 3 ? _s[1] : NOT_EXIST;
        case DimensionsFields::BetweenFeetS:
            if (_lengthS <= 0) return 0.0;
            // _s can be longer than the number of feet, so the last foot is found by count and not
            // with back(): two feet in a list of three use slot 1.
            return static_cast<size_t>(_lengthS) <= _s.size() ? _s[static_cast<size_t>(_lengthS - 1)] : NOT_EXIST;
    }
    return NOT_EXIST;
}

void Dimensions::SetFieldValue(DimensionsFields field, float value) {
    const double v = value;
    switch (field) {
        // With the coupling distance at 100, entering 80 stores 100 and entering 250 stores 250.
        case DimensionsFields::BetweenUnits:
            // The units are never closer together than the coupling is to the movable unit.
            _base[0] = std::max(v, _base[1]);
            break;
        case DimensionsFields::CouplingToAOM:
            // A distance beyond the units is replaced by half of theirs: with 200 between the
            // units, 250 becomes 100 and 150 stays. While that distance is still 0 there is
            // nothing to compare with, and the value is taken as it is.
            _base[1] = (_base[0] != 0.0 && v > _base[0]) ? _base[0] / 2.0 : v;
            break;
        case DimensionsFields::SpacerShaft: _base[SPACER_SHAFT_INDEX] = v; break;
        case DimensionsFields::CouplingToFirstFootM:
            if (!_m.empty()) _m[0] = v;
            break;
        // A middle foot that the machine does not have has no entry: writing it must not land on
        // the last foot's distance.
        case DimensionsFields::FirstToMidM:
            if (LengthM() == 3) _m[1] = v;
            break;
        case DimensionsFields::BetweenFeetM:
            if (!_m.empty()) _m.back() = v;
            break;
        case DimensionsFields::CouplingToFirstFootS:
            if (!_s.empty()) _s[0] = v;
            break;
        case DimensionsFields::FirstToMidS:
            if (_lengthS == 3 && _s.size() >= 3) _s[1] = v;
            break;
        case DimensionsFields::BetweenFeetS:
            if (_lengthS > 0 && static_cast<size_t>(_lengthS) <= _s.size()) _s[static_cast<size_t>(_lengthS - 1)] = v;
            break;
    }
    // Raised for every call, even when the machine lacks the foot and nothing was stored.
    OnDimensionsChanged.Invoke();
}

DimensionsFields Dimensions::GetFirstUnfilledField() const {
    for (DimensionsFields f : _availableFields) {
        if (GetField(f) == 0.0) return f;
    }
    // Also the answer when nothing is missing, so the result alone does not tell a complete set
    // from a missing first field.
    return DimensionsFields::BetweenUnits;
}

bool Dimensions::IsFilled() const {
    // Stops at the length for the coupling type, so an empty spacer slot does not count against a
    // coupling without one.
    for (int32_t i = 0; i < _currentBaseLength; ++i) {
        if (_base[static_cast<size_t>(i)] == 0.0) return false;
    }
    const auto has = [this](DimensionsFields f) {
        return std::find(_availableFields.begin(), _availableFields.end(), f) != _availableFields.end();
    };
    if (!has(DimensionsFields::CouplingToFirstFootM) || !has(DimensionsFields::BetweenFeetM)) return true;
    // Foot distances of the movable machine must be positive, not merely entered.
    for (double v : _m) {
        // Written as a negation so that NaN fails too; v <= 0.0 would let it pass.
        if (!(v > 0.0)) return false;
    }
    if (!_isActiveS || _lengthS <= 0) return true;
    // Slots beyond the current feet are ignored, so a leftover third entry does not matter for two
    // feet.
    const size_t n = std::min(static_cast<size_t>(_lengthS), _s.size());
    for (size_t i = 0; i < n; ++i) {
        // Only 0 counts as missing here: -40 passes for a stationary foot, while the loop above
        // refuses it for a movable one.
        if (_s[i] == 0.0) return false;
    }
    return true;
}

Dimensions::Values Dimensions::GetAllValues(bool includeInactive) const {
    std::vector<double> s = _s;
    // Cuts off slots without a foot: {120, 300, 0} with two feet gives {120, 300}. A negative
    // count is raised to 0 before the cast, which would turn it into a huge size.
    if (!includeInactive) s.resize(std::min(s.size(), static_cast<size_t>(std::max(_lengthS, 0))));
    return {_base, _m, std::move(s)};
}

// An index holds only until the field list changes, because adding or removing the spacer shaft
// shifts the fields behind it. The -1 for an absent field makes GetFieldAtIndex throw.
int32_t Dimensions::GetFieldIndex(DimensionsFields field) const {
    const auto it = std::find(_availableFields.begin(), _availableFields.end(), field);
    return it == _availableFields.end() ? -1 : static_cast<int32_t>(it - _availableFields.begin());
}

DimensionsFields Dimensions::GetFieldAtIndex(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(_availableFields.size()))
        throw ArgumentOutOfRangeError("index", "Index is out of range.");
    return _availableFields[static_cast<size_t>(index)];
}

// Values come in the order of the field list, so position i here matches GetFieldAtIndex(i).
std::vector<double> Dimensions::GetDimensions() const {
    std::vector<double> values;
    values.reserve(_availableFields.size());
    for (DimensionsFields f : _availableFields) values.push_back(GetField(f));
    return values;
}

// The map sorts by the enum's values, so its order can differ from that of GetDimensions.
std::map<DimensionsFields, double> Dimensions::GetValuesMap() const {
    std::map<DimensionsFields, double> map;
    for (DimensionsFields f : _availableFields) map[f] = GetField(f);
    return map;
}

std::string Dimensions::ToString() const {
    std::string text;
    for (double v : GetDimensions()) {
        if (!text.empty()) text += ", ";
        text += Libraries::StringUtils::FormatRoundTrip(v);
    }
    return text;
}

void Dimensions::Fill(const std::vector<double>& base, const std::vector<double>& m, const std::vector<double>& s) {
    if (base.empty()) _base.assign(EXTENDED_DIMENSIONS_LENGTH, 0.0);
    if (m.empty()) {
        _m.assign(2, 0.0);
        return;
    }
    // The lists are not resized here: three stationary values over a list of two lose the third,
    // so SetFeetCount has to make room first. OnDimensionsChanged is not raised.
    CopyOver(_base, base);
    CopyOver(_m, m);
    if (s.empty()) {
        // Three slots are enough for the largest stationary machine that SetFeetCount accepts.
        _s.assign(3, 0.0);
    } else {
        CopyOver(_s, s);
    }
}

std::string Dimensions::FormatField(DimensionsFields field) const { return NumberText::UpToFourDecimals(GetField(field)); }

}  // namespace Models
