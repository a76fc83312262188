// The conversions through MultiByteToWideChar and WideCharToMultiByte with CP_UTF8.
#include <windows.h>

#include "platform/wide_text.h"

namespace chat::win32 {
namespace {

bool IsHigh(wchar_t unit) { return unit >= 0xD800 && unit < 0xDC00; }
bool IsLow(wchar_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

}  // namespace

std::wstring FromUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  // Without MB_ERR_INVALID_CHARS each bad byte comes out as U+FFFD; never more units than
  // bytes.
  std::wstring text(bytes.size(), L'\0');
  const int made = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, text.data(), size);
  text.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
  return text;
}

std::string ToUtf8(std::wstring_view text, std::size_t limit) {
  // Lone surrogates are mended first: not every system's conversion does it the same way.
  std::wstring units;
  units.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t unit = text[i];
    if (unit == L'\0') break;
    if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
      units.push_back(unit);
      units.push_back(text[++i]);
    } else {
      units.push_back(IsHigh(unit) || IsLow(unit) ? L'\xFFFD' : unit);
    }
  }
  if (units.empty() || limit == 0) return {};
  const int size = static_cast<int>(units.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, units.data(), size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, units.data(), size, bytes.data(), needed, nullptr, nullptr);
  if (bytes.size() > limit) {
    // Back to the start of the character that the limit cuts.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    bytes.resize(cut);
  }
  return bytes;
}

}  // namespace chat::win32
