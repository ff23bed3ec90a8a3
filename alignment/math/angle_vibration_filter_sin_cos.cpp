#include "alignment/math/angle_vibration_filter_sin_cos.h"

#include <algorithm>

namespace ArvixOpticAlgorithms {
namespace {

// The raw pair's range.
int16_t Cut(int32_t v) { return static_cast<int16_t>(v); }

int32_t Sum(const std::deque<int32_t>& window) {
    int32_t sum = 0;
    for (int32_t v : window) sum += v;
    return sum;
}

}  // namespace

int32_t AngleVibrationFilterSinCos::FilterSize() const {
    if (_filterLevel == 0) return 1;
    if (_filterLevel == 1) return 3;
    return static_cast<int32_t>(10 * _filterLevel);
}

void AngleVibrationFilterSinCos::Fill(int32_t cos, int32_t sin) {
    _sinFiltrationWindows.assign(static_cast<size_t>(FilterSize()), Cut(sin));
    _cosFiltrationWindows.assign(static_cast<size_t>(FilterSize()), Cut(cos));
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
    if (_cosFiltrationWindows.size() != static_cast<size_t>(FilterSize())) Fill(cos, sin);
    _cosFiltrationWindows.pop_front();
    _sinFiltrationWindows.pop_front();
    _cosFiltrationWindows.push_back(Cut(cos));
    _sinFiltrationWindows.push_back(Cut(sin));
    const int32_t size = FilterSize();
    return {Cut(Sum(_cosFiltrationWindows) / size), Cut(Sum(_sinFiltrationWindows) / size)};
}

}  // namespace ArvixOpticAlgorithms
