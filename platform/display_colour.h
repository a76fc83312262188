// The colour a log line is drawn in: a colour too dark to read on the black log is lifted
// for display, and no colour but the notices' own is drawn where a reader would take it for
// one of them; the number on the wire and in the log's record stays the chosen one.
#pragma once

#include <cstdint>
#include <span>

namespace chat {

// WCAG contrast ratio a drawn line keeps against the black log at least.
constexpr double kReadableContrast = 4.5;

// Two drawn colours at least this far apart (CIE 1976 delta E in CIELAB, D65) are told apart
// at a glance; 2.3 is the smallest difference anyone sees.
constexpr double kDistinctDistance = 20.0;

// The programs' own notice colours and the operator's (white, magenta, pure red, red 200,
// green 200, green 222, the host's 240/200/20), as numbers.
constexpr int32_t kReservedColours[] = {16777215, 16728319, 255, 200, 51200, 56832, 1362160};

// Readable colours that are clearly apart from each other and from every reserved colour:
// what the colour chooser offers first.
constexpr int32_t kDistinctPalette[] = {
    16752720,  // sky blue 80/160/255
    36095,     // orange 255/140/0
    14474240,  // cyan 0/220/220
    16745140,  // violet 180/130/255
    11172095,  // pink 255/120/170
    3991210,   // lime 170/230/60
    7905535,   // salmon 255/160/120
    11202660,  // mint 100/240/170
};

// The colours a participant's colour is kept apart from as it is sent, so that on every
// client, old ones included, nobody's line passes for the operator's or for a stamped notice
// read while the room chats (red 200, green 200). Pure red, told from red 200, stays: it
// marks the lag banner (no stamp) and the host's failed logins; white and magenta mark the
// start-up lines (no stamp), green 222 only the client's own goodbye as its window closes.
constexpr int32_t kNoticeLookColours[] = {1362160, 200, 51200};

// The colour the host gives a participant who chose `colour`: the chosen one, unless its low
// three bytes lie within kDistinctDistance of a kNoticeLookColours colour; then the palette
// colour nearest to it. -1, no colour chosen, stays.
int32_t ApartFromNoticeLook(int32_t colour);

// The colour (red + 256 * green + 65536 * blue; only the low three bytes count) to draw on
// black. A reserved colour is drawn as itself, lifted when dark. Any other colour reaches
// kReadableContrast (brightened keeping its hue as far as its channels allow, then mixed
// towards white) and lies at least kDistinctDistance from every drawn reserved colour
// (mixed further towards white, or else the nearest palette colour); a readable colour that
// is apart already stays exact. Always in 0 to 16777215.
int32_t ReadableOnBlack(int32_t colour);

// The contrast ratio of a colour against black, 1 to 21.
double ContrastOnBlack(int32_t colour);

// Delta E (CIE 1976) between two colours: their distance in CIELAB.
double ColourDistance(int32_t a, int32_t b);

// A palette colour no one in `taken` is drawn near, the `turn`-th of those (modulo their
// count); the `turn`-th palette colour when every one is taken.
int32_t FreePaletteColour(std::span<const int32_t> taken, uint32_t turn);

}  // namespace chat
