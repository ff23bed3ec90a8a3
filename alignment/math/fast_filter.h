#pragma once
#include <array>
#include <cstdint>

#include "alignment/math/custom_filter.h"

namespace ArvixOpticAlgorithms {

// Mean and standard deviation over the last 50 readings, leaving out readings far from the mean.
// Converged when at least six surviving readings spread by no more than the threshold.
class FastFilter : public ICustomFilter {
public:
    static constexpr double THRESHOLD_MULTIPLIER = 2.0;
    static constexpr int MIN_POINTS = 3;
    static constexpr int MAX_BUFFER_SIZE = 50;

    // precision: decimals of the laser value in mm; the threshold is 2 units of the last decimal.
    explicit FastFilter(int precision);

    std::pair<double, Libraries::AOOption<UnitMeasurement>> AddNewPoint(const UnitMeasurement& point) override;
    void Clear() override;

private:
    using Answer = std::pair<double, Libraries::AOOption<UnitMeasurement>>;
    static constexpr int RING = 2 * MAX_BUFFER_SIZE;

    // The straightforward four passes over the window; on a full window it also records which
    // readings survived, for the next reading's quick answer.
    Answer Exact();
    // A full window whose older readings have a recorded survival: the same answer from one
    // in-order sum and bounds, or Exact()'s when a bound cannot decide it. It returns the answer
    // itself, built in the caller's place: copying it out of a wrapper would read it back through
    // loads that span several fresh stores, which wait for them to reach the cache.
    Answer Quick();
    // Quick's work in vectors of Width doubles; QuickWide is QuickIn<4> built for machines with
    // 32-byte vectors, which Quick takes where _wideVectors says so.
    template <int Width>
    Answer QuickIn();
    Answer QuickWide();
    // Marks a physical slot (and its twin) as surviving or left out; Open is a fate not decided.
    enum class Fate { Kept, Dropped, Open };
    void Record(int slot, Fate fate);
    // Takes a leaving reading's recorded fate out of the tallies.
    void Forget(int slot);

    double _threshold;
    // Whether the machine has 32-byte vectors; both widths give the same answers, which a test
    // checks by turning them off.
    bool _wideVectors;
    friend struct FastFilterNarrowVectors;
    // Each reading is written twice, at i and i + MAX_BUFFER_SIZE, so the window, oldest first,
    // is always the contiguous run starting at _start: no copying and no wrap in the loops.
    std::array<UnitMeasurement, RING> _ring{};
    std::array<double, RING> _laser{};
    // Per slot, as last decided: the laser value if the reading survived, else +0.0; a mask
    // that keeps a survivor's magnitude bits and clears everything else's; and +0.0 for a reading
    // left out, +infinity for any other, so that adding it to a distance leaves only the left-out
    // readings' distances finite.
    std::array<double, RING> _keptLaser{};
    std::array<uint64_t, RING> _keptMagnitude{};
    std::array<double, RING> _droppedPad{};
    int _start = 0;
    int _count = 0;
    // The recorded fates hold for every reading of the window but the newest, decided by Quick.
    bool _recorded = false;
    int _keptCount = 0;
    int64_t _keptCos = 0;
    int64_t _keptSin = 0;
    // The window's sum, kept up reading by reading, and a bound on its distance from the exact sum.
    double _runningSum = 0;
    double _runningError = 0;
};

}  // namespace ArvixOpticAlgorithms
