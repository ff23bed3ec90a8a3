/*
 * Keeps the locked feet as bits, bit i for foot i, with a cached count beside them. CreateBitSet
 * replaces the set and fills it up through SetLockedFoot, which enforces the limit of two and
 * raises OnChanged. Initialize has to come first: until then changes of locks and of the feet
 * count are refused.
 */
#include "alignment/models/base_bound.h"

#include <algorithm>

namespace {
constexpr int32_t BIT_COUNT = 32;
}

void BaseBound::Initialize(int32_t bits, int32_t feetCount, bool customizationEnabled) {
    _initialized = true;
    CustomizationEnabled = customizationEnabled;
    // Filled before CreateBitSet, which needs the masks. The shift is unsigned because bit 31 does
    // not fit a positive int32_t.
    for (int32_t i = 0; i < BIT_COUNT; ++i) _bitMasks[static_cast<size_t>(i)] = static_cast<int32_t>(1u << i);
    CreateBitSet(bits);
    if (bits <= 0) return;
    _feetCount = std::max(feetCount, MIN_FEET_COUNT);
    if (_lockedCount >= 3) {
        _feetCount = MIN_FEET_COUNT;
        CreateBitSet(0);
    }
}

int32_t BaseBound::CreateBitSet(int32_t bits) {
    _baseBoundBits = bits;
    _lockedCount = GetLockedCount();
    // Bits 0100 count one lock: foot 0 is added, foot 1 is refused as the third, giving 0101. With
    // 0111 both calls are refused and the bits stay as they are.
    if (bits == 0 || _lockedCount != MAX_LOCKED) {
        SetLockedFoot(0, true);
        SetLockedFoot(1, true);
    }
    return _baseBoundBits;
}

void BaseBound::ChangeCustomizationEnabled(bool enabled) {
    if (CustomizationEnabled == enabled) return;
    CustomizationEnabled = enabled;
    OnChanged.Invoke();
}

bool BaseBound::IsFootLocked(int32_t footIndex) const {
    // Shifting by a negative amount or by 32 and more is undefined, so such an index answers
    // false.
    if (footIndex < 0 || footIndex >= BIT_COUNT) return false;
    return (_baseBoundBits & static_cast<int32_t>(1u << footIndex)) != 0;
}

bool BaseBound::SetLockedFoot(int32_t footIndex, bool locked) {
    if (!_initialized) return false;
    // With two feet locked, this also answers false for locking one of those two again.
    if (locked && _lockedCount >= MAX_LOCKED) return false;
    if (footIndex < 0 || footIndex >= _feetCount || footIndex >= BIT_COUNT) return false;
    const int32_t mask = _bitMasks[static_cast<size_t>(footIndex)];
    const bool wasLocked = (_baseBoundBits & mask) != 0;
    if (locked) {
        _baseBoundBits |= mask;
    } else {
        _baseBoundBits &= ~mask;
    }
    // The count moves only when the bit really changes, while OnChanged is raised for every
    // accepted call.
    if (locked && !wasLocked) ++_lockedCount;
    if (!locked && wasLocked) --_lockedCount;
    OnChanged.Invoke();
    return true;
}

bool BaseBound::SetFeetCount(int32_t count) {
    if (!_initialized || count < MIN_FEET_COUNT) return false;
    if (count == _feetCount) return true;
    _feetCount = count;
    // Locks on feet that no longer exist are dropped, so the count matches what GetLockedCount sees.
    for (int32_t i = count; i < BIT_COUNT; ++i) _baseBoundBits &= ~_bitMasks[static_cast<size_t>(i)];
    // Dropped locks are not replaced: locks on feet 0 and 5 with a new count of 4 leave one, and
    // IsValid answers false.
    _lockedCount = GetLockedCount();
    OnChanged.Invoke();
    return true;
}

// Not const, because finding a third lock rewrites the set and the feet count.
BaseBound::LockedFeet BaseBound::GetLockedFeet() {
    LockedFeet feet;
    const int32_t n = std::min(_feetCount, BIT_COUNT);
    for (int32_t i = 0; i < n; ++i) {
        if (!IsFootLocked(i)) continue;
        if (!feet.first) {
            feet.first = i;
        } else if (!feet.second) {
            feet.second = i;
        } else {
            _feetCount = MIN_FEET_COUNT;
            CreateBitSet(0);
            return {0, 1};
        }
    }
    return feet;
}

int32_t BaseBound::GetLockedCount() const {
    // -1 can never equal MAX_LOCKED, so IsValid is false before Initialize.
    if (!_initialized) return -1;
    int32_t count = 0;
    const int32_t n = std::min(_feetCount, BIT_COUNT);
    for (int32_t i = 0; i < n; ++i) {
        if (IsFootLocked(i)) ++count;
    }
    return count;
}
