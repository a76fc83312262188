// The lift of dark log colours: readable colours stay exact, dark ones reach the contrast
// with as small a change as the rounding allows, nothing but a notice is drawn where a reader
// would take it for one, and only the low three bytes count.
#include "platform/display_colour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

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

// The palette among itself and against the reserved colours as drawn, in delta E.
TEST(DisplayColourTest, PaletteColoursAreApartAndReadable) {
  for (std::size_t i = 0; i < std::size(kDistinctPalette); ++i) {
    const int32_t p = kDistinctPalette[i];
    EXPECT_EQ(ReadableOnBlack(p), p) << p << " is drawn as it is";
    EXPECT_GE(ContrastOnBlack(p), kReadableContrast) << p;
    for (std::size_t j = i + 1; j < std::size(kDistinctPalette); ++j) {
      EXPECT_GE(ColourDistance(p, kDistinctPalette[j]), 25.0)
          << p << " and " << kDistinctPalette[j];
    }
    for (int32_t r : kReservedColours) {
      EXPECT_GE(ColourDistance(p, ReadableOnBlack(r)), 30.0) << p << " and notice " << r;
    }
  }
}

TEST(DisplayColourTest, DistanceIsCielabDeltaE) {
  static const struct {
    int32_t a, b;
    double distance;
  } kCases[] = {
      {0, 0, 0.0},
      {0, 16777215, 100.0},        // black to white: the lightness scale
      {255, 16777215, 114.6},      // pure red to white
      {255, 235, 7.5},             // pure red to the drawn red 200: one notice colour
      {51200, 56832, 10.7},        // the two notice greens
      {16752720, 1362160, 136.2},  // sky blue to the operator
  };
  for (const auto& c : kCases) {
    EXPECT_NEAR(ColourDistance(c.a, c.b), c.distance, 0.15) << c.a << " to " << c.b;
    EXPECT_DOUBLE_EQ(ColourDistance(c.a, c.b), ColourDistance(c.b, c.a));
  }
}

// Every dark preset a chooser offers, the shades of each hue, and readable colours right
// next to a notice: none is drawn where a reader takes it for a notice or the operator.
TEST(DisplayColourTest, NoOtherColourIsDrawnLikeANotice) {
  std::vector<int32_t> cases = {1,       0,       65536,       256,       128,
                                200 + 1, 254,     16777214,    16728318,  51201,
                                56833,   1362161, 65535 - 256, 100 * 256, 0x010101};
  // The basic colours of the Qt and Windows choosers, dark and light.
  for (int r : {0, 64, 128, 192, 255}) {
    for (int g : {0, 64, 128, 192, 255}) {
      for (int b : {0, 64, 128, 192, 255}) cases.push_back(r + 256 * g + 65536 * b);
    }
  }
  for (int32_t colour : cases) {
    const bool reserved = std::find(std::begin(kReservedColours), std::end(kReservedColours),
                                    colour) != std::end(kReservedColours);
    const int32_t shown = ReadableOnBlack(colour);
    EXPECT_GE(ContrastOnBlack(shown), kReadableContrast) << colour;
    if (reserved) continue;
    for (int32_t r : kReservedColours) {
      EXPECT_GE(ColourDistance(shown, ReadableOnBlack(r)), kDistinctDistance)
          << colour << " drawn " << shown << " near notice " << r;
    }
  }
  EXPECT_NE(ReadableOnBlack(65280), 65280) << "pure green is too near the notices' green";
  EXPECT_NE(ReadableOnBlack(1), ReadableOnBlack(200)) << "the chooser's old start is no notice";
  EXPECT_EQ(ReadableOnBlack(200), ReadableOnBlack(200 + 0x1000000)) << "red 200 stays itself";
}

// What the host relays: old clients draw the number as it is, so the number itself moves.
TEST(DisplayColourTest, TheHostMovesAColourThatPassesForTheOperatorsOrANotice) {
  static const struct {
    const char* name;
    int32_t colour;
    bool moves;
  } kCases[] = {
      {"the operator's colour", 1362160, true},
      {"one step from the operator's", 1362160 + 1, true},
      {"red 200 of the notices", 200, true},
      {"a red a little darker", 190, true},
      {"red 200 with a high byte", 200 + 0x1000000, true},
      {"green 200 of the notices", 51200, true},
      {"a green next to green 200", 51200 + 20 * 65536, true},
      {"pure green, clear of green 200", 65280, false},
      {"pure red stays, as far from red 200 as can be told", 255, false},
      {"yellow, clear of the operator's", 65535, false},
      {"black", 0, false},
      {"a palette colour", kDistinctPalette[0], false},
      {"no colour chosen", -1, false},
  };
  for (const auto& c : kCases) {
    const int32_t relayed = ApartFromNoticeLook(c.colour);
    EXPECT_EQ(relayed != c.colour, c.moves) << c.name << ": " << relayed;
    if (c.colour == -1) continue;
    EXPECT_GE(relayed, 0) << c.name;
    EXPECT_LE(relayed, 16777215) << c.name;
    for (int32_t notice : kNoticeLookColours) {
      EXPECT_GE(ColourDistance(relayed, notice), kDistinctDistance) << c.name << " near " << notice;
    }
  }
}

TEST(DisplayColourTest, FreePaletteColourAvoidsTheTakenOnes) {
  const std::vector<int32_t> none;
  EXPECT_EQ(FreePaletteColour(none, 0), kDistinctPalette[0]);
  EXPECT_EQ(FreePaletteColour(none, 3), kDistinctPalette[3]);
  // A colour near sky blue takes it; the rest turn as before.
  const std::vector<int32_t> sky = {16752720 + 2};
  EXPECT_EQ(FreePaletteColour(sky, 0), kDistinctPalette[1]);
  std::vector<int32_t> all(std::begin(kDistinctPalette), std::end(kDistinctPalette));
  EXPECT_EQ(FreePaletteColour(all, 2), kDistinctPalette[2]) << "all taken: still a palette one";
  all.pop_back();
  EXPECT_EQ(FreePaletteColour(all, 5), kDistinctPalette[std::size(kDistinctPalette) - 1]);
}

}  // namespace
}  // namespace chat
