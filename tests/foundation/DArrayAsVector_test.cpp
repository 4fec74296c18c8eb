/*
 * Checks a growable array of elements: capacity growth to the larger of the wanted size and twice
 * the old capacity, writes past the end that fill the gap with a set value, removal, clearing,
 * copying settings and items into another array, and adding an element taken from the array itself
 * while it grows.
 */
#include "foundation/DArrayAsVector.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads the raw buffer through Data() rather than the indexer, so it can show slots at or past
// Count(), as after Clear.
std::string Contents(const DArrayAsVector<int>& a, int32_t upTo) {
    std::string out;
    for (int32_t i = 0; i < upTo; ++i) out += std::to_string(a.Data()[i]) + " ";
    return out;
}

TEST(DArrayAsVectorTest, GrowsToTheLargerOfWantedAndTwiceTheCapacity) {
    DArrayAsVector<int> a(4);
    EXPECT_EQ(a.Capacity(), 4);
    a.Grow(3);
    EXPECT_EQ(a.Capacity(), 4);
    // 5 exceeds 4 and twice 4 is 8, the larger, so capacity becomes 8; then 30 beats twice 8,
    // giving 30.
    a.Grow(5);
    EXPECT_EQ(a.Capacity(), 8);
    a.Grow(30);
    EXPECT_EQ(a.Capacity(), 30);
}

TEST(DArrayAsVectorTest, SetAddAndFill) {
    DArrayAsVector<int> a(2);
    a.SetFill(-1);
    a.Add(10);
    a.Set(4) = 50;  // grows past the end; the slots between get the fill value
    EXPECT_EQ(a.Count(), 5);
    EXPECT_EQ(Contents(a, 5), "10 -1 -1 -1 50 ");
    a.Add() = 60;
    EXPECT_EQ(a.Count(), 6);
    EXPECT_EQ(a[5], 60);

    a.RemoveAt(0);
    EXPECT_EQ(Contents(a, 5), "-1 -1 -1 50 60 ");

    a.Clear();
    EXPECT_EQ(a.Count(), 0);
    // Clear sets the count to zero and writes the fill value back, so the slots that held 50 and
    // 60 now read -1.
    EXPECT_EQ(Contents(a, 5), "-1 -1 -1 -1 -1 ");

    DArrayAsVector<int> copy;
    a.Set(1) = 7;
    copy.Assign(a);
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(Contents(copy, 2), "-1 7 ");
    copy.Set(3) = 9;  // the fill settings came along
    EXPECT_EQ(Contents(copy, 4), "-1 7 -1 9 ");

    DArrayAsVector<std::string> words;
    for (int i = 0; i < 100; ++i) words.Add(std::to_string(i));
    words.Add(words[0]);  // an element of its own, across a growth
    EXPECT_EQ(words.Count(), 101);
    EXPECT_EQ(words[99], "99");
    EXPECT_EQ(words[100], "0");
}

}  // namespace
