// The Windows-1252 table and the conversions both ways.
#include "platform/qt/cp1252.h"

#include <algorithm>
#include <array>

namespace chat {
namespace {

// Code points of the bytes 0x80 to 0x9F; the undefined ones keep their own number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

char ByteOf(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  auto it = std::find(kHighControls.begin(), kHighControls.end(), code);
  if (it == kHighControls.end()) return '?';
  return static_cast<char>(0x80 + (it - kHighControls.begin()));
}

}  // namespace

QString FromCp1252(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text.append(QChar(byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte));
  }
  return text;
}

std::string ToCp1252(const QString& text, std::size_t limit) {
  std::string bytes;
  bytes.reserve(std::min(limit, static_cast<std::size_t>(text.size())));
  for (qsizetype i = 0; i < text.size() && bytes.size() < limit; ++i) {
    char32_t code = text[i].unicode();
    if (code == 0) break;
    // A pair stands for one character beyond the 16-bit range, which has no byte anyway.
    if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      ++i;
      code = 0x10000;
    }
    bytes.push_back(ByteOf(code));
  }
  return bytes;
}

}  // namespace chat
