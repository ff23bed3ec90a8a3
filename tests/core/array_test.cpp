/*
 * Checks that AOArray keeps a fixed capacity apart from its count of filled slots. Appends that do
 * not fit return false and change nothing, reads past the count throw, and removing and clearing
 * treat the old values differently.
 */
#include <gtest/gtest.h>

#include "core/ao_array.h"

using namespace Libraries;

TEST(AOArrayTest, AppendsAreRefusedWhenFullAndNeverPartial) {
    AOArray<int> a(3);
    EXPECT_TRUE(a.Add(1));
    EXPECT_TRUE(a.Add(2));
    // Two values do not fit the one free slot, so the whole range is refused: the count stays 2
    // and slot 2 keeps its 0.
    EXPECT_FALSE(a.AddRange(std::vector<int>{3, 4}));
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.AsArrayCapacity()[2], 0);
    EXPECT_TRUE(a.AddRange(std::vector<int>{3}));
    EXPECT_FALSE(a.Add(4));
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a[2], 3);
    EXPECT_TRUE(a.AddRange(std::vector<int>{})) << "empty range fits a full array";
}

TEST(AOArrayTest, ReadsBeyondCountAreRefused) {
    AOArray<double> empty(0);
    EXPECT_FALSE(empty.Add(1.0));
    EXPECT_THROW(empty[0], AOArrayIndexError);
    AOArray<int> a(4);
    a.Add(5);
    a.Add(6);
    EXPECT_EQ(a[1], 6);
    try {
        (void)a[2];
        FAIL();
    } catch (const AOArrayIndexError& e) {
        EXPECT_STREQ(e.what(), "[AOArray]: Trying to access undefined index value.");
    }
    EXPECT_THROW(a[-1], std::out_of_range);
    // Three values from index 0 pass the count of 2, though the capacity is 4.
    EXPECT_THROW(a.Range(0, 3), AOArrayIndexError);
    EXPECT_EQ(a.Range(0, 2), (std::vector<int>{5, 6}));
    EXPECT_THROW(a.Set(4, 1), AOArrayIndexError);
}

TEST(AOArrayTest, RemoveLastResetsSlotClearKeepsStore) {
    AOArray<int> a(3);
    // Removing from an empty array leaves the count at 0.
    a.RemoveLast();
    EXPECT_EQ(a.Count(), 0);
    a.Add(7);
    a.Add(8);
    a.RemoveLast();
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.AsArrayCapacity()[1], 0);
    const int* store = a.AsArrayCapacity().data();
    a.Clear();
    EXPECT_THROW(a[0], AOArrayIndexError);
    EXPECT_EQ(a.AsArrayCapacity()[0], 7) << "Clear keeps old values";
    EXPECT_EQ(a.AsArrayCapacity().data(), store);
    EXPECT_EQ(a.Capacity(), 3);
    EXPECT_EQ(a.ToList().size(), 3u);
}
