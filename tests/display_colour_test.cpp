// The lift of dark log colours: readable colours stay exact, dark ones reach the contrast
// with as small a change as the rounding allows, and only the low three bytes count.
#include "platform/display_colour.h"

#include <gtest/gtest.h>

namespace chat {
namespace {

int Red(int32_t c) { return c & 255; }
int Green(int32_t c) { return (c >> 8) & 255; }
int Blue(int32_t c) { return (c >> 16) & 255; }

TEST(DisplayColourTest, ReadableColoursStayExact) {
  static const struct {
    const char* name;
    int32_t colour;
  } kCases[] = {
      {"white", 16777215},
      {"pure red", 255},
      {"pure green", 65280},
      {"magenta of the start-up", 16728319},
      {"the host's colour", 1362160},
      {"green 200", 51200},
      {"yellow", 65535},
      {"cyan", 16776960},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ReadableOnBlack(c.colour), c.colour) << c.name;
  }
}

TEST(DisplayColourTest, DarkColoursAreLiftedJustToTheContrast) {
  static const struct {
    const char* name;
    int32_t colour;
    bool keepsHue;  // lifted by brightness alone: the channels keep their proportions
  } kCases[] = {
      {"colour number 1, the chooser's start", 1, true},
      {"black", 0, false},
      {"navy", 128 * 65536, false},
      {"pure blue", 255 * 65536, false},
      {"red 200 of the notices", 200, true},
      {"dark green", 100 * 256, true},
      {"dark brown", 0x10 + 256 * 0x20 + 65536 * 0x08, true},
  };
  for (const auto& c : kCases) {
    ASSERT_LT(ContrastOnBlack(c.colour), kReadableContrast) << c.name << ": a dark case";
    const int32_t shown = ReadableOnBlack(c.colour);
    EXPECT_GE(ContrastOnBlack(shown), kReadableContrast) << c.name;
    EXPECT_GE(shown, 0) << c.name;
    EXPECT_LE(shown, 16777215) << c.name;
    // No channel grows darker, and one step less in every channel would not do.
    EXPECT_GE(Red(shown), Red(c.colour)) << c.name;
    EXPECT_GE(Green(shown), Green(c.colour)) << c.name;
    EXPECT_GE(Blue(shown), Blue(c.colour)) << c.name;
    const int32_t less = std::max(Red(shown) - 2, Red(c.colour)) +
                         256 * std::max(Green(shown) - 2, Green(c.colour)) +
                         65536 * std::max(Blue(shown) - 2, Blue(c.colour));
    EXPECT_LT(ContrastOnBlack(less), kReadableContrast) << c.name << ": lifted too far";
    if (c.keepsHue) {
      // Zero channels stay zero: red stays red, it does not turn pink.
      for (auto channel : {Red, Green, Blue}) {
        if (channel(c.colour) == 0) {
          EXPECT_EQ(channel(shown), 0) << c.name;
        }
      }
    }
  }
  EXPECT_EQ(Red(ReadableOnBlack(0)), Blue(ReadableOnBlack(0))) << "black turns grey";
  EXPECT_EQ(Green(ReadableOnBlack(0)), Blue(ReadableOnBlack(0))) << "black turns grey";
}

TEST(DisplayColourTest, OnlyTheLowThreeBytesCount) {
  EXPECT_EQ(ReadableOnBlack(-1), 16777215) << "-1, a cancelled colour, is white";
  EXPECT_EQ(ReadableOnBlack(0x12FFFFFF), 16777215);
  EXPECT_EQ(ReadableOnBlack(0x7F000001), ReadableOnBlack(1));
  EXPECT_DOUBLE_EQ(ContrastOnBlack(16777215), 21.0);
  EXPECT_DOUBLE_EQ(ContrastOnBlack(0), 1.0);
}

}  // namespace
}  // namespace chat
