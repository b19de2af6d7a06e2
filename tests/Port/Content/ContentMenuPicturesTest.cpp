// The page arrow and page dot pictures the hunt menu draws itself, and the
// outline distance they are drawn from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "Port/Content/Content.h"

namespace {

std::uint8_t AlphaAt(const std::vector<std::uint8_t>& image, int size, int column, int row) {
  return image[static_cast<std::size_t>((row * size + column) * 4 + 3)];
}

TEST(MenuPictures, OutlineDistanceIsNegativeInsideAndMeasuredToTheNearestEdge) {
  const std::vector<std::pair<float, float>> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_FLOAT_EQ(Content::ArrowOutlineDistance(square, 5, 5), -5);
  EXPECT_FLOAT_EQ(Content::ArrowOutlineDistance(square, 5, 12), 2);
  EXPECT_FLOAT_EQ(Content::ArrowOutlineDistance(square, 13, 14), 5);  // to the corner
  EXPECT_FLOAT_EQ(Content::ArrowOutlineDistance(square, 1, 9), -1);
}

TEST(MenuPictures, ArrowsAreOpaqueInsideClearInTheCornersAndMirrored) {
  const std::vector<std::uint8_t> right = Content::ArrowImage(false);
  const std::vector<std::uint8_t> left = Content::ArrowImage(true);
  ASSERT_EQ(right.size(), 128u * 128u * 4u);
  ASSERT_EQ(left.size(), right.size());
  for (const auto& image : {right, left}) {
    EXPECT_EQ(AlphaAt(image, 128, 0, 0), 0);
    EXPECT_EQ(AlphaAt(image, 128, 127, 0), 0);
    EXPECT_EQ(AlphaAt(image, 128, 0, 127), 0);
  }
  // The shaft's middle (x 0.3, y 0.5) and the head's (x 0.7): inside, and
  // on the mirrored side for the left arrow; the right arrow's tail end is
  // the left arrow's clear space beyond its tip.
  EXPECT_EQ(AlphaAt(right, 128, 38, 64), 255);
  EXPECT_EQ(AlphaAt(right, 128, 90, 64), 255);
  EXPECT_EQ(AlphaAt(left, 128, 127 - 38, 64), 255);
  EXPECT_EQ(AlphaAt(left, 128, 127 - 90, 64), 255);
  EXPECT_EQ(AlphaAt(right, 128, 122, 30), 0);
  EXPECT_EQ(AlphaAt(left, 128, 5, 30), 0);
  // The body is coloured, not black.
  EXPECT_GT(right[static_cast<std::size_t>((64 * 128 + 38) * 4)], 100);
}

TEST(MenuPictures, DotsAreClearBeyondTheirRimAndTheLitOneRed) {
  for (bool on : {false, true}) {
    const std::vector<std::uint8_t> dot = Content::DotImage(on);
    ASSERT_EQ(dot.size(), 32u * 32u * 4u);
    for (int r = 0; r < 32; ++r) {
      for (int c = 0; c < 32; ++c) {
        const float x = static_cast<float>(c) + 0.5f - 16, y = static_cast<float>(r) + 0.5f - 16;
        if (std::sqrt(x * x + y * y) > 13.5f) {
          EXPECT_EQ(AlphaAt(dot, 32, c, r), 0) << c << "," << r << " " << on;
        }
      }
    }
    EXPECT_EQ(AlphaAt(dot, 32, 16, 16), 255);
  }
  const std::vector<std::uint8_t> on = Content::DotImage(true);
  const std::vector<std::uint8_t> off = Content::DotImage(false);
  const std::size_t centre = (20 * 32 + 20) * 4;
  EXPECT_GT(on[centre], off[centre] + 80);
  EXPECT_GT(on[centre], on[centre + 1]);
}

}  // namespace
