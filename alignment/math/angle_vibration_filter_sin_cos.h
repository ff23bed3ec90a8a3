#pragma once
#include <cstdint>
#include <array>
#include <utility>

namespace ArvixOpticAlgorithms {

// Moving average of a unit's raw inclinometer pair, so the shown angle stops jittering on a
// vibrating machine. The window grows with the level: 1 at 0 (off), 3 at 1, 10 x level above.
class AngleVibrationFilterSinCos {
public:
    static constexpr uint32_t MAX_LEVEL = 10;

    // Capped like ChangeFilterLevel so the window stays within 100 values.
    explicit AngleVibrationFilterSinCos(uint32_t level = 0) : _filterLevel(level < MAX_LEVEL ? level : MAX_LEVEL) {}

    uint32_t FilterLevel() const { return _filterLevel; }
    int32_t FilterSize() const;

    // Level capped at MAX_LEVEL; both windows refilled with the unit's current pair.
    void ChangeFilterLevel(uint32_t level, int32_t cos, int32_t sin);
    std::pair<int16_t, int16_t> AddAndFilter(int32_t cos, int32_t sin);
    // Both windows refilled with the pair; the level stays.
    void ClearWith(int32_t cos, int32_t sin);

private:
    void Fill(int32_t cos, int32_t sin);

    static constexpr int32_t MAX_WINDOW = 10 * MAX_LEVEL;

    // Rings of the last FilterSize() pairs with their running sums: integer sums are exact, so
    // keeping them running gives the same answers as adding the window up each time.
    std::array<int32_t, MAX_WINDOW> _sinFiltrationWindows{};
    std::array<int32_t, MAX_WINDOW> _cosFiltrationWindows{};
    int32_t _sinSum = 0;
    int32_t _cosSum = 0;
    int32_t _windowSize = 0;  // 0 until the windows are filled
    int32_t _oldest = 0;
    uint32_t _filterLevel;
};

}  // namespace ArvixOpticAlgorithms
