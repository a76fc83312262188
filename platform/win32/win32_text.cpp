// The conversions through MultiByteToWideChar and WideCharToMultiByte with code page 1252.
#include "platform/win32/win32_text.h"

#include <windows.h>

namespace chat::win32 {
namespace {

constexpr UINT kWindows1252 = 1252;

}  // namespace

std::wstring FromCp1252(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  std::wstring text(bytes.size(), L'\0');
  const int made = MultiByteToWideChar(kWindows1252, 0, bytes.data(), size, text.data(), size);
  text.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
  return text;
}

std::string ToCp1252(std::wstring_view text, std::size_t limit) {
  // One character per unit first: a pair stands for a character beyond the 16-bit range,
  // which has no byte anyway, and the conversion would give it two.
  std::wstring units;
  units.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t unit = text[i];
    if (unit == L'\0') break;
    const bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    units.push_back(pair ? L'?' : unit);
    if (pair) ++i;
  }
  if (units.size() > limit) units.resize(limit);
  if (units.empty()) return {};
  const int size = static_cast<int>(units.size());
  std::string bytes(units.size(), '\0');
  const int made = WideCharToMultiByte(kWindows1252, WC_NO_BEST_FIT_CHARS, units.data(), size,
                                       bytes.data(), size, "?", nullptr);
  bytes.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
  return bytes;
}

}  // namespace chat::win32
