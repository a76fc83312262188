// Lifting dark log colours: relative luminance as WCAG defines it, and the smallest lift,
// first along the colour's own brightness, then towards white, that reaches the target.
#include "platform/display_colour.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace chat {
namespace {

using Rgb = std::array<int, 3>;

Rgb Channels(int32_t colour) {
  const auto bits = static_cast<uint32_t>(colour);
  return {static_cast<int>(bits & 255), static_cast<int>((bits >> 8) & 255),
          static_cast<int>((bits >> 16) & 255)};
}

int32_t Number(const Rgb& c) { return c[0] + 256 * c[1] + 65536 * c[2]; }

double Linear(int channel) {
  const double s = channel / 255.0;
  return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double Contrast(const Rgb& c) {
  const double luminance = 0.2126 * Linear(c[0]) + 0.7152 * Linear(c[1]) + 0.0722 * Linear(c[2]);
  return (luminance + 0.05) / 0.05;
}

bool Readable(const Rgb& c) { return Contrast(c) >= kReadableContrast; }

// The smallest step 0..steps at which `at(step)` is readable; `at(steps)` must be. The
// contrast grows with the step, so halving finds it.
template <typename At>
Rgb SmallestReadable(int steps, At at) {
  int low = 0, high = steps;
  while (low < high) {
    const int mid = (low + high) / 2;
    if (Readable(at(mid))) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  return at(low);
}

constexpr int kSteps = 4096;

}  // namespace

double ContrastOnBlack(int32_t colour) { return Contrast(Channels(colour)); }

int32_t ReadableOnBlack(int32_t colour) {
  const Rgb chosen = Channels(colour);
  if (Readable(chosen)) return Number(chosen);
  // Brighter with the same hue and saturation: every channel scaled alike, up to the point
  // where the strongest one reaches 255.
  const int strongest = std::max({chosen[0], chosen[1], chosen[2]});
  Rgb brightest = chosen;
  if (strongest > 0) {
    auto scaled = [&](int step) {
      const double factor = 1.0 + (255.0 / strongest - 1.0) * step / kSteps;
      Rgb c;
      for (std::size_t i = 0; i < 3; ++i) {
        c[i] = std::min(255, static_cast<int>(std::lround(chosen[i] * factor)));
      }
      return c;
    };
    brightest = scaled(kSteps);
    if (Readable(brightest)) return Number(SmallestReadable(kSteps, scaled));
  }
  // Black, navy, pure blue: the colour's own brightness is not enough; mix in white.
  auto mixed = [&](int step) {
    Rgb c;
    for (std::size_t i = 0; i < 3; ++i) {
      c[i] = static_cast<int>(std::lround(brightest[i] + (255.0 - brightest[i]) * step / kSteps));
    }
    return c;
  };
  return Number(SmallestReadable(kSteps, mixed));
}

}  // namespace chat
