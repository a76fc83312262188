// Lifting dark log colours: relative luminance as WCAG defines it, and the smallest lift,
// first along the colour's own brightness, then towards white, that reaches the target;
// then away from the notices' colours, measured in CIELAB.
#include "platform/display_colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace chat {
namespace {

using Rgb = std::array<int, 3>;
using Lab = std::array<double, 3>;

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

Lab LabOf(const Rgb& c) {
  const double r = Linear(c[0]), g = Linear(c[1]), b = Linear(c[2]);
  const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) {
    constexpr double kDelta = 6.0 / 29.0;
    return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3 * kDelta * kDelta) + 4.0 / 29.0;
  };
  return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double Distance(const Rgb& a, const Rgb& b) {
  const Lab p = LabOf(a), q = LabOf(b);
  return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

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

Rgb Lifted(const Rgb& chosen) {
  if (Readable(chosen)) return chosen;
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
    if (Readable(brightest)) return SmallestReadable(kSteps, scaled);
  }
  // Black, navy, pure blue: the colour's own brightness is not enough; mix in white.
  auto mixed = [&](int step) {
    Rgb c;
    for (std::size_t i = 0; i < 3; ++i) {
      c[i] = static_cast<int>(std::lround(brightest[i] + (255.0 - brightest[i]) * step / kSteps));
    }
    return c;
  };
  return SmallestReadable(kSteps, mixed);
}

bool IsReserved(int32_t colour) {
  return std::find(std::begin(kReservedColours), std::end(kReservedColours), colour) !=
         std::end(kReservedColours);
}

// How the reserved colours are drawn, made once.
const std::vector<Rgb>& DrawnReserved() {
  static const std::vector<Rgb> drawn = [] {
    std::vector<Rgb> made;
    for (int32_t c : kReservedColours) made.push_back(Lifted(Channels(c)));
    return made;
  }();
  return drawn;
}

bool ApartFromReserved(const Rgb& c) {
  return std::all_of(DrawnReserved().begin(), DrawnReserved().end(),
                     [&](const Rgb& r) { return Distance(c, r) >= kDistinctDistance; });
}

// Mixing towards white keeps the hue and only gains contrast; white itself is reserved, so
// the first mix that is apart from all of them wins, else the palette colour nearest.
Rgb ApartFromNotices(const Rgb& lifted) {
  constexpr int kMixSteps = 64;
  for (int step = 1; step < kMixSteps; ++step) {
    Rgb c;
    for (std::size_t i = 0; i < 3; ++i) {
      c[i] = static_cast<int>(std::lround(lifted[i] + (255.0 - lifted[i]) * step / kMixSteps));
    }
    if (ApartFromReserved(c)) return c;
  }
  Rgb nearest = Channels(kDistinctPalette[0]);
  for (int32_t p : kDistinctPalette) {
    if (Distance(Channels(p), lifted) < Distance(nearest, lifted)) nearest = Channels(p);
  }
  return nearest;
}

}  // namespace

double ContrastOnBlack(int32_t colour) { return Contrast(Channels(colour)); }

double ColourDistance(int32_t a, int32_t b) { return Distance(Channels(a), Channels(b)); }

int32_t ReadableOnBlack(int32_t colour) {
  const Rgb lifted = Lifted(Channels(colour));
  if (IsReserved(colour & 0xFFFFFF) || ApartFromReserved(lifted)) return Number(lifted);
  return Number(ApartFromNotices(lifted));
}

int32_t ApartFromNoticeLook(int32_t colour) {
  if (colour == -1) return colour;
  const Rgb sent = Channels(colour);
  const bool near =
      std::any_of(std::begin(kNoticeLookColours), std::end(kNoticeLookColours),
                  [&](int32_t c) { return Distance(sent, Channels(c)) < kDistinctDistance; });
  if (!near) return colour;
  return *std::min_element(std::begin(kDistinctPalette), std::end(kDistinctPalette),
                           [&](int32_t a, int32_t b) {
                             return Distance(Channels(a), sent) < Distance(Channels(b), sent);
                           });
}

int32_t FreePaletteColour(std::span<const int32_t> taken, uint32_t turn) {
  std::vector<int32_t> free;
  for (int32_t p : kDistinctPalette) {
    const bool near = std::any_of(taken.begin(), taken.end(), [&](int32_t t) {
      return ColourDistance(ReadableOnBlack(t), p) < kDistinctDistance;
    });
    if (!near) free.push_back(p);
  }
  if (free.empty()) return kDistinctPalette[turn % std::size(kDistinctPalette)];
  return free[turn % free.size()];
}

}  // namespace chat
