#pragma once
// The distances of the machine train as the user typed them (in the job's length unit), and the
// ordered list of entry fields in use for the coupling type and the feet of each machine.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "alignment/math/coupling_type.h"
#include "platform/core/event.h"

enum class DimensionsFields : int32_t {
    BetweenUnits = 0,
    CouplingToAOM = 1,
    SpacerShaft = 2,
    CouplingToFirstFootM = 3,
    FirstToMidM = 4,
    BetweenFeetM = 5,
    CouplingToFirstFootS = 6,
    FirstToMidS = 7,
    BetweenFeetS = 8,
};

// M is the movable machine, S the stationary one.
enum class MachineType : int32_t { M = 0, S = 1 };

namespace Models {

class Dimensions {
public:
    static constexpr int32_t BASE_DIMENSIONS_LENGTH = 2;
    static constexpr int32_t EXTENDED_DIMENSIONS_LENGTH = 3;
    static constexpr int32_t SPACER_SHAFT_INDEX = 2;
    // What an absent field reads as; callers show it or skip it, it is never an error.
    static constexpr int32_t ERROR_NOT_EXIST = -100;

    using Values = std::tuple<std::vector<double>, std::vector<double>, std::vector<double>>;

    Dimensions();
    Dimensions(const Dimensions&) = delete;
    Dimensions& operator=(const Dimensions&) = delete;

    void ResetAvailableFields();
    const std::vector<DimensionsFields>& GetAvailableFields() const { return _availableFields; }
    void SetAvailableFields(std::vector<DimensionsFields> fields) { _availableFields = std::move(fields); }

    // The layout does not follow the settings by itself: the owner calls this on a change.
    void SetCouplingType(CouplingType couplingType);
    void SetFeetCount(MachineType machine, int32_t count);

    // (S feet count, M feet count).
    std::pair<int32_t, int32_t> GetMachinesFeetCount() const;
    int32_t GetTotalFeet() const;

    double GetField(DimensionsFields field) const;
    void SetFieldValue(DimensionsFields field, float value);
    DimensionsFields GetFirstUnfilledField() const;
    bool IsFilled() const;

    // (base, M, S); without the inactive entries the S array is cut to the S feet count.
    Values GetAllValues(bool includeInactive) const;

    int32_t GetFieldIndex(DimensionsFields field) const;
    DimensionsFields GetFieldAtIndex(int32_t index) const;
    std::vector<double> GetDimensions() const;
    std::map<DimensionsFields, double> GetValuesMap() const;
    std::string ToString() const;

    // Applies stored arrays; an empty array stands for a missing one.
    void Fill(const std::vector<double>& base, const std::vector<double>& m, const std::vector<double>& s);

    std::string FormatField(DimensionsFields field) const;

    int32_t LengthS() const { return _lengthS; }
    int32_t LengthM() const { return static_cast<int32_t>(_m.size()); }
    bool IsActiveS() const { return _isActiveS; }

    platform::Event<> OnDimensionsChanged;

private:
    static std::vector<DimensionsFields> DefaultFields();
    void RemoveFieldsS();

    std::vector<double> _base;
    int32_t _currentBaseLength = BASE_DIMENSIONS_LENGTH;
    std::vector<double> _m;
    std::vector<double> _s;
    int32_t _lengthS = 2;
    bool _isActiveS = false;
    std::vector<DimensionsFields> _availableFields;
};

}  // namespace Models
