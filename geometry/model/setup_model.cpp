/*
 * Reads and writes the spacings per axis, and finds the next one to enter through the same
 * bounds-checked getter, so an id outside the list reads as 0, meaning not entered.
 */
#include "geometry/model/setup_model.h"

#include <algorithm>

namespace Geometry {

void SetupModel::SetDimensionValue(DimensionAxisType axisType, int id, float value) {
    // With MAX_LENGTH 20 the ids 0 to 18 pass and 19 is refused, matching the 19 entries of the
    // lists.
    if (id < 0 || id >= MAX_LENGTH - 1) return;
    auto& target = axisType == DimensionAxisType::Vertical ? _verticalDimensions : _horizontalDimensions;
    // The list is changed as a copy and replaced whole, so the change goes through Set.
    Spacings copy = target.Peek();
    copy[id] = value;
    target.Set(std::move(copy));
}

float SetupModel::GetDimensionValue(DimensionAxisType axisType, int id) const {
    const Spacings& spacings = axisType == DimensionAxisType::Vertical ? VerticalDimensions() : HorizontalDimensions();
    if (id < 0 || id >= static_cast<int>(spacings.size())) return 0.0f;
    return spacings[id];
}

int SetupModel::GetDimensionCount(DimensionAxisType axisType) const {
    const int length = axisType == DimensionAxisType::Vertical ? VerticalLength() : HorizontalLength();
    return std::max(0, length - 1);
}

std::pair<DimensionAxisType, int> SetupModel::GetUnFilledDimension() const {
    const int h = HorizontalLength() - 1;
    const int v = VerticalLength() - 1;
    if (h <= 0 && v <= 0) return {DimensionAxisType::Horizontal, -1};
    for (int i = 0; i < h; ++i) {
        if (GetDimensionValue(DimensionAxisType::Horizontal, i) == 0.0f) return {DimensionAxisType::Horizontal, i};
    }
    for (int i = 0; i < v; ++i) {
        if (GetDimensionValue(DimensionAxisType::Vertical, i) == 0.0f) return {DimensionAxisType::Vertical, i};
    }
    // A grid of one column has h = 0, so its first field is the vertical one.
    return h > 0 ? std::pair{DimensionAxisType::Horizontal, 0} : std::pair{DimensionAxisType::Vertical, 0};
}

}  // namespace Geometry
