#include "alignment/math/angle_vibration_filter_sin_cos.h"

#include <algorithm>

namespace ArvixOpticAlgorithms {
namespace {

// The raw pair's range.
int16_t Cut(int32_t v) { return static_cast<int16_t>(v); }

}  // namespace

int32_t AngleVibrationFilterSinCos::FilterSize() const {
    if (_filterLevel == 0) return 1;
    if (_filterLevel == 1) return 3;
    return static_cast<int32_t>(10 * _filterLevel);
}

void AngleVibrationFilterSinCos::Fill(int32_t cos, int32_t sin) {
    _windowSize = FilterSize();
    std::fill_n(_sinFiltrationWindows.begin(), _windowSize, Cut(sin));
    std::fill_n(_cosFiltrationWindows.begin(), _windowSize, Cut(cos));
    _sinSum = _windowSize * Cut(sin);
    _cosSum = _windowSize * Cut(cos);
    _oldest = 0;
}

void AngleVibrationFilterSinCos::ChangeFilterLevel(uint32_t level, int32_t cos, int32_t sin) {
    _filterLevel = std::min(level, MAX_LEVEL);
    Fill(cos, sin);
}

void AngleVibrationFilterSinCos::ClearWith(int32_t cos, int32_t sin) { Fill(cos, sin); }

std::pair<int16_t, int16_t> AngleVibrationFilterSinCos::AddAndFilter(int32_t cos, int32_t sin) {
    if (_filterLevel == 0) return {Cut(cos), Cut(sin)};
    // A filter made at a level above 0 has empty windows until it is filled; start from this pair
    // rather than average with readings that never came.
    const int32_t size = FilterSize();
    if (_windowSize != size) Fill(cos, sin);
    const size_t slot = static_cast<size_t>(_oldest);
    _cosSum += Cut(cos) - _cosFiltrationWindows[slot];
    _sinSum += Cut(sin) - _sinFiltrationWindows[slot];
    _cosFiltrationWindows[slot] = Cut(cos);
    _sinFiltrationWindows[slot] = Cut(sin);
    _oldest = (_oldest + 1) % size;
    return {Cut(_cosSum / size), Cut(_sinSum / size)};
}

}  // namespace ArvixOpticAlgorithms
