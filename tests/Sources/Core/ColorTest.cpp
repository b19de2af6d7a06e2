/*
 * Checks color::convert in both directions: a byte becomes value / 255, a floating-point channel
 * becomes value * 255 cut to a whole number, and a destination's alpha keeps what it held. One
 * test pins chosen values, the other takes the 256 byte values to float and back.
 */
#include <gtest/gtest.h>

#include "Core/Color.h"

namespace {

TEST(ColorTest, ChannelConversionsRescaleAndTruncate) {
  struct Case {
    float in;
    unsigned char out;
  };
  // 0.5 * 255 is 127.5 and 0.999 * 255 is 254.745; rounding would give 128 and 255, so these
  // inputs tell truncation from rounding.
  for (Case c : {Case{1.0f, 255}, Case{0.5f, 127}, Case{0.999f, 254}, Case{0.0f, 0}}) {
    color::rgb<float> f{c.in, c.in, c.in};
    color::rgb<unsigned char> b;
    color::convert(b, f);
    EXPECT_EQ(b.r, c.out) << c.in;
    EXPECT_EQ(b.g, c.out);
    EXPECT_EQ(b.b, c.out);
  }
  color::rgb<unsigned char> bytes{255, 0, 128};
  color::rgb<float> floats;
  color::convert(floats, bytes);
  EXPECT_EQ(floats.r, 1.0f);
  EXPECT_EQ(floats.g, 0.0f);
  EXPECT_FLOAT_EQ(floats.b, 0.50196081f);

  color::rgb<double> white{1.0, 1.0, 1.0};
  color::rgba<unsigned char> whiteBytes{0, 0, 0, 17};
  color::convert(whiteBytes, white);
  EXPECT_EQ(whiteBytes.r, 255);
  EXPECT_EQ(whiteBytes.b, 255);
  EXPECT_EQ(whiteBytes.a, 17);  // alpha is the caller's
}

TEST(ColorTest, EveryByteSurvivesTheRoundTripThroughFloat) {
  for (int v = 0; v < 256; ++v) {
    color::rgb<unsigned char> in{static_cast<unsigned char>(v), static_cast<unsigned char>(v), 0};
    color::rgba<float> f{0, 0, 0, 0.25f};
    color::convert(f, in);
    EXPECT_EQ(f.a, 0.25f);
    color::rgb<unsigned char> back;
    // Truncation makes this strict: a product just below v would come back as v - 1.
    color::convert(back, f);
    EXPECT_EQ(back.r, v);
    color::rgb<unsigned char> same;
    color::convert(same, in);
    EXPECT_EQ(same.r, v);
  }
}

}  // namespace
