// The colour a log line is drawn in: a colour too dark to read on the black log is lifted
// for display; the number on the wire and in the log's record stays the chosen one.
#pragma once

#include <cstdint>

namespace chat {

// WCAG contrast ratio a drawn line keeps against the black log at least.
constexpr double kReadableContrast = 4.5;

// The colour (red + 256 * green + 65536 * blue; only the low three bytes count) to draw on
// black: unchanged when it already reaches kReadableContrast, else brightened keeping its hue
// as far as its channels allow, then mixed towards white; always in 0 to 16777215.
int32_t ReadableOnBlack(int32_t colour);

// The contrast ratio of a colour against black, 1 to 21.
double ContrastOnBlack(int32_t colour);

}  // namespace chat
