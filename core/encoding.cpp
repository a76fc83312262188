// The tables: the upper half of Windows-1252, the nearest letter of Latin Extended-A, the
// marks that Windows-1252 lacks, and what shows nothing.
#include "core/encoding.h"

#include <array>
#include <cstdint>

namespace chat {
namespace {

// 0x80 to 0x9F; the unassigned bytes keep their C1 control, as Windows reads them.
constexpr std::array<char32_t, 32> kHighRow = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// U+0100 to U+017F without their marks; those Windows-1252 has are found before this.
constexpr std::string_view kLatinExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(kLatinExtendedA.size() == 0x80);

struct Near {
  char32_t from;
  char32_t to;
  char mark;
};
// Marks and blanks of general punctuation that Windows-1252 lacks.
constexpr Near kNearMarks[] = {
    {0x2000, 0x200A, ' '},  {0x2010, 0x2012, '-'}, {0x2015, 0x2015, '-'},
    {0x201B, 0x201B, '\''}, {0x201F, 0x201F, '"'}, {0x2032, 0x2032, '\''},
    {0x2033, 0x2033, '"'},  {0x2212, 0x2212, '-'}, {0x202F, 0x202F, ' '},
};

// Characters without a look of their own: a name or line keeps its look without them.
constexpr Near kShowsNothing[] = {
    {0x034F, 0x034F, 0}, {0x180E, 0x180E, 0}, {0x200B, 0x200F, 0}, {0x202A, 0x202E, 0},
    {0x2060, 0x2064, 0}, {0x2066, 0x2069, 0}, {0xFE00, 0xFE0F, 0}, {0xFEFF, 0xFEFF, 0},
};

// The full-width forms of the printable ASCII characters.
constexpr char32_t kFullWidthFirst = 0xFF01;
constexpr char32_t kFullWidthLast = 0xFF5E;
constexpr char32_t kFullWidthShift = 0xFEE0;

constexpr char32_t kReplacement = 0xFFFD;

bool ShowsNothing(char32_t c) {
  for (const Near& range : kShowsNothing) {
    if (c >= range.from && c <= range.to) return true;
  }
  return false;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The next character of `text` from `at`, moving `at` past it; U+FFFD for a byte that starts
// no well-formed sequence (that byte alone is passed).
char32_t NextCharacter(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t c = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, c = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, c = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return kReplacement;
  }
  if (at + static_cast<std::size_t>(more) > text.size()) return kReplacement;
  for (int i = 0; i < more; ++i) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
    if ((next & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  at += static_cast<std::size_t>(more);
  return c;
}

// The byte of `c` in Windows-1252, or 0 when it has none.
char ExactByte(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (std::size_t i = 0; i < kHighRow.size(); ++i) {
    if (kHighRow[i] == c) return static_cast<char>(0x80 + i);
  }
  return 0;
}

char NearestByte(char32_t c) {
  if (c >= 0x100 && c < 0x180) return kLatinExtendedA[c - 0x100];
  if (c >= kFullWidthFirst && c <= kFullWidthLast) {
    const char ascii = static_cast<char>(c - kFullWidthShift);
    // A bar would split the fields of the message it stands in.
    return ascii == '|' ? '\xA6' : ascii;
  }
  for (const Near& near : kNearMarks) {
    if (c >= near.from && c <= near.to) return near.mark;
  }
  return '?';
}

}  // namespace

bool IsAscii(std::string_view text) {
  // No early way out, so that the compiler reads many bytes a step: a long line is one pass.
  unsigned char seen = 0;
  for (const char c : text) seen |= static_cast<unsigned char>(c);
  return seen < 0x80;
}

std::string Utf8FromCp1252(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kHighRow[b - 0x80] : b);
  }
  return out;
}

std::string Cp1252FromUtf8(std::string_view text, bool* changed) {
  if (IsAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = NextCharacter(text, at);
    const char exact = c == 0 ? '\0' : ExactByte(c);
    if (exact != 0 || c == 0) {
      out += exact;
      continue;
    }
    if (changed != nullptr) *changed = true;
    if (!ShowsNothing(c)) out += NearestByte(c);
  }
  return out;
}

std::string AsOldWireShows(std::string_view text) { return Utf8FromCp1252(Cp1252FromUtf8(text)); }

bool LookAlikeOnOldWire(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const auto lettered = [](std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
      const char32_t c = NextCharacter(text, at);
      if (c != 0 && ExactByte(c) == 0 && !ShowsNothing(c) && NearestByte(c) == '?') return false;
    }
    return true;
  };
  return lettered(a) && lettered(b) && Cp1252FromUtf8(a) == Cp1252FromUtf8(b);
}

bool FitsCp1252(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = NextCharacter(text, at);
    if (c != 0 && ExactByte(c) == 0) return false;
  }
  return true;
}

std::string ValidUtf8(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    const char32_t c = NextCharacter(text, at);
    if (c == kReplacement && text.substr(from, 3) != "\xEF\xBF\xBD") {
      AppendUtf8(out, kReplacement);
    } else {
      out.append(text.substr(from, at - from));
    }
  }
  return out;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  // Back to the lead byte of the character that the limit would cut.
  while (end > 0 && limit - end < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return text.substr(0, end);
}

}  // namespace chat
