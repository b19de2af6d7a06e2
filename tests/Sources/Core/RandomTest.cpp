/*
 * Checks that a seed fixes the sequence of numbers, and that integers and unit floats keep to
 * their ranges.
 */
#include <gtest/gtest.h>

#include "Core/Random.h"

TEST(Random, FifteenBitSequenceIsSeedable) {
  Random_Seed(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int v : expected) EXPECT_EQ(Random_Next(), v);
  Random_Seed(1);
  EXPECT_EQ(Random_Next(), 41);
}

TEST(Random, StaysWithinRange) {
  // The fixed seed makes the draws repeatable, so whether both ends turn up does not vary between
  // runs.
  Random_Seed(12345);
  int lo = RANDOM_MAX, hi = 0;
  for (int i = 0; i < 200000; ++i) {
    int v = Random_Next();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, RANDOM_MAX);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    float u = Random_Unit();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, RANDOM_MAX);
}
