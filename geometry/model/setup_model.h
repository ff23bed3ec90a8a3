#pragma once
// The grid of the geometry mode: its size and the spacings between neighbouring columns and rows.
// One row is straightness, more rows flatness. Nothing of it is stored.
#include <utility>
#include <vector>

#include "core/model/reactive_model_behaviour.h"
#include "geometry/model/dimension_axis_type.h"
#include "platform/core/reactive.h"

namespace Geometry {

class SetupModel : public Libraries::ReactiveModelBehaviour {
public:
    static constexpr int MAX_LENGTH = 20;
    static constexpr int MIN_LENGTH = 1;
    using Spacings = std::vector<float>;  // entry i: between column (row) i and i + 1; 0 = not entered

    SetupModel() = default;

    static SetupModel* Instance() { return _instance.Get(); }
    void Initialize() override { _instance.Set(this); }

    // Stored as given (the setup screen keeps them within MIN_LENGTH..MAX_LENGTH).
    int HorizontalLength() const { return _horizontalLength.Get(); }
    void SetHorizontalLength(int value) { _horizontalLength.Set(value); }
    int VerticalLength() const { return _verticalLength.Get(); }
    void SetVerticalLength(int value) { _verticalLength.Set(value); }

    // MAX_LENGTH - 1 entries; spacings beyond the grid keep their values for when it grows again.
    const Spacings& HorizontalDimensions() const { return _horizontalDimensions.Get(); }
    const Spacings& VerticalDimensions() const { return _verticalDimensions.Get(); }

    bool IsStraightnessMode() const { return _isStraightnessMode.Get(); }
    // Every spacing in use has been entered.
    bool IsDimensionsFilled() const { return _isDimensionsFilled.Get(); }

    // An id outside 0..MAX_LENGTH - 2 is ignored.
    void SetDimensionValue(DimensionAxisType axisType, int id, float value);
    // 0 for an id outside the array.
    float GetDimensionValue(DimensionAxisType axisType, int id) const;
    // Spacings in use along the axis: its length - 1, at least 0.
    int GetDimensionCount(DimensionAxisType axisType) const;
    // The spacing to enter next: the first missing one, horizontal before vertical; when all are
    // entered the first field; (Horizontal, -1) on a grid of one point.
    std::pair<DimensionAxisType, int> GetUnFilledDimension() const;

private:
    static inline Libraries::ModelInstance<SetupModel> _instance;

    platform::Observable<int> _horizontalLength{2};
    platform::Observable<int> _verticalLength{2};
    platform::Observable<Spacings> _horizontalDimensions{Spacings(MAX_LENGTH - 1, 0.0f)};
    platform::Observable<Spacings> _verticalDimensions{Spacings(MAX_LENGTH - 1, 0.0f)};
    platform::Computed<bool> _isStraightnessMode{[this] { return VerticalLength() == MIN_LENGTH; }};
    platform::Computed<bool> _isDimensionsFilled{[this] {
        for (int i = 0; i < HorizontalLength() - 1; ++i) {
            if (!(GetDimensionValue(DimensionAxisType::Horizontal, i) > 0)) return false;
        }
        for (int i = 0; i < VerticalLength() - 1; ++i) {
            if (!(GetDimensionValue(DimensionAxisType::Vertical, i) > 0)) return false;
        }
        return true;
    }};
};

}  // namespace Geometry
