#pragma once
// The two feet that stay fixed while the others are corrected. Feet are numbered across both
// machines: the stationary machine's feet first, then the movable machine's.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/core/event.h"

class BaseBound {
public:
    static constexpr int32_t MIN_FEET_COUNT = 4;
    static constexpr int32_t MAX_LOCKED = 2;
    static constexpr int32_t MIN_LOCKED = 2;

    using LockedFeet = std::pair<std::optional<int32_t>, std::optional<int32_t>>;

    BaseBound() = default;
    BaseBound(const BaseBound&) = delete;
    BaseBound& operator=(const BaseBound&) = delete;

    void Initialize(int32_t bits, int32_t feetCount, bool customizationEnabled);
    // Takes bits as the locked set; unless exactly two feet are locked, feet 0 and then 1 are
    // added (as far as they fit), so 0 gives feet 0 and 1.
    int32_t CreateBitSet(int32_t bits);
    // Refused when locking a third foot: a lock is moved by unlocking a foot first.
    bool SetLockedFoot(int32_t footIndex, bool locked);
    bool SetFeetCount(int32_t count);
    // The locked feet in ascending order; a third locked foot resets the set to feet 0 and 1.
    LockedFeet GetLockedFeet();
    void RestoreFeet() { CreateBitSet(0); }

    int32_t GetLockedCount() const;
    bool IsValid() const { return GetLockedCount() == MAX_LOCKED; }

    int32_t FeetCount() const { return _feetCount; }
    int32_t BaseBoundBits() const { return _baseBoundBits; }
    bool IsFootLocked(int32_t footIndex) const;

    // Reports a change, so that the owner saves it.
    void ChangeCustomizationEnabled(bool enabled);

    // The user's switch for choosing the locked feet.
    bool CustomizationEnabled = false;
    platform::Event<> OnChanged;

private:
    int32_t _lockedCount = 0;
    int32_t _feetCount = MIN_FEET_COUNT;
    int32_t _baseBoundBits = 0;
    std::array<int32_t, 32> _bitMasks{};
    bool _initialized = false;
};
