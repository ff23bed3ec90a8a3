/*
 * Checks the set of locked feet, kept as bits together with a feet count. Initialisation repairs
 * whatever was stored into exactly two locked feet and at least four feet in all; later changes go
 * through setters that return whether they were accepted and raise the change event when they were
 * applied. Unlocking may leave fewer than two locks, which makes the base invalid until another
 * foot is locked, while a third lock is refused.
 */
#include "alignment/models/base_bound.h"

#include <gtest/gtest.h>

namespace {

using Feet = BaseBound::LockedFeet;

Feet Pair(int a, int b) { return {a, b}; }

TEST(BaseBound, NothingIsAppliedBeforeInitialisation) {
    BaseBound b;
    // A count of -1 marks the uninitialised state and cannot be confused with zero locked feet.
    // Both setters refuse until initialisation.
    EXPECT_EQ(b.GetLockedCount(), -1);
    EXPECT_FALSE(b.IsValid());
    EXPECT_FALSE(b.SetLockedFoot(0, true));
    EXPECT_FALSE(b.SetFeetCount(6));
    EXPECT_EQ(b.GetLockedFeet(), Feet{});
}

TEST(BaseBound, InitializeRepairsStoredSets) {
    struct Case {
        // Bit k stands for foot k, so 12 is 4 + 8, feet 2 and 3, and 5 is 1 + 4, feet 0 and 2.
        int32_t bits;
        int32_t feetCount;
        Feet locked;
        int32_t feetAfter;
    };
    // The row with bits 15 shows that falling back from too many locks can also change the feet
    // count, here from 6 to 4, whereas the valid pair in the last row keeps its 6 feet.
    const Case cases[] = {
        {0, 4, Pair(0, 1), 4},     // nothing stored: the stationary machine's feet
        {3, 4, Pair(0, 1), 4},
        {12, 4, Pair(2, 3), 4},    // a valid pair is kept
        {8, 4, Pair(0, 3), 4},     // one locked foot k gives 0 and k
        {7, 4, Pair(0, 1), 4},     // three locked feet fall back to 0 and 1
        {15, 6, Pair(0, 1), 4},
        {3, 2, Pair(0, 1), 4},     // never fewer than four feet
        {5, 6, Pair(0, 2), 6},
    };
    for (const auto& c : cases) {
        BaseBound b;
        b.Initialize(c.bits, c.feetCount, true);
        EXPECT_EQ(b.GetLockedFeet(), c.locked) << c.bits;
        EXPECT_EQ(b.FeetCount(), c.feetAfter) << c.bits;
        EXPECT_TRUE(b.IsValid()) << c.bits;
        EXPECT_TRUE(b.CustomizationEnabled);
    }
}

TEST(BaseBound, CreateBitSetWithOneFootLockedAddsFootZero) {
    BaseBound b;
    b.Initialize(3, 4, false);
    // The call applies the set as well as returning it: 8 is foot 3 alone, foot 0 adds 1, and the
    // result 9 is also what the model now holds.
    EXPECT_EQ(b.CreateBitSet(8), 9);
    EXPECT_EQ(b.GetLockedFeet(), Pair(0, 3));
}

TEST(BaseBound, AThirdFootCannotBeLockedUntilOneIsFreed) {
    BaseBound b;
    b.Initialize(3, 4, true);
    int changes = 0;
    auto undo = b.OnChanged.Subscribe([&] { ++changes; });

    EXPECT_FALSE(b.SetLockedFoot(2, true));
    EXPECT_FALSE(b.SetLockedFoot(3, true));
    EXPECT_EQ(changes, 0) << "a refused change is silent";

    EXPECT_TRUE(b.SetLockedFoot(1, false));
    EXPECT_FALSE(b.IsValid()) << "one locked foot is not a valid base";
    EXPECT_EQ(b.GetLockedFeet(), (Feet{0, std::nullopt}));
    EXPECT_TRUE(b.SetLockedFoot(3, true));
    EXPECT_EQ(b.GetLockedFeet(), Pair(0, 3));
    EXPECT_EQ(b.BaseBoundBits(), 9);
    EXPECT_TRUE(b.SetLockedFoot(1, false)) << "unlocking a free foot is applied and reported";
    // The three events are unlocking foot 1, locking foot 3, and unlocking foot 1 again although
    // it was already free.
    EXPECT_EQ(changes, 3);

    EXPECT_FALSE(b.SetLockedFoot(4, false)) << "beyond the feet count";
    EXPECT_FALSE(b.SetLockedFoot(-1, false));
    undo();
}

TEST(BaseBound, FeetCountChanges) {
    BaseBound b;
    b.Initialize(3, 4, false);
    int changes = 0;
    auto undo = b.OnChanged.Subscribe([&] { ++changes; });
    // Fewer than four feet is refused. Setting the current count succeeds but stays silent, so the
    // first event comes with 5.
    EXPECT_FALSE(b.SetFeetCount(3));
    EXPECT_TRUE(b.SetFeetCount(4));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(b.SetFeetCount(5));
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(b.SetLockedFoot(1, false));
    // Feet 0 and 4 are now locked. If the bit of foot 4 stayed behind after shrinking to four
    // feet, locking foot 1 would count as a third lock and be refused.
    ASSERT_TRUE(b.SetLockedFoot(4, true));
    EXPECT_TRUE(b.SetFeetCount(4));
    EXPECT_EQ(b.GetLockedCount(), 1) << "the lock on the removed foot goes with it";
    EXPECT_TRUE(b.SetLockedFoot(1, true)) << "and no longer blocks a new lock";
    EXPECT_EQ(b.GetLockedFeet(), Pair(0, 1));
    undo();
}

TEST(BaseBound, RestoreFeetLocksTheStationaryMachine) {
    BaseBound b;
    b.Initialize(12, 4, true);
    b.RestoreFeet();
    EXPECT_EQ(b.GetLockedFeet(), Pair(0, 1));
}

}  // namespace
