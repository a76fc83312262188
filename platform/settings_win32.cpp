// The user's settings on Windows: string values under HKEY_CURRENT_USER\Software\<program>,
// through the W functions, kept as UTF-16 there and given as UTF-8 at the seam, so that the
// registry editor shows them as written.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/settings.h"

namespace chat {
namespace {

// As Wide and ToUtf8, which live a layer above this library: bad bytes and lone
// surrogates become U+FFFD.
std::wstring Wide(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  std::wstring text(bytes.size(), L'\0');
  const int made = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, text.data(), size);
  text.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
  return text;
}

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int needed =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(std::max(needed, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), needed, nullptr, nullptr);
  return bytes;
}

}  // namespace

Settings UserSettings(std::string_view program) {
  const std::wstring path = L"Software\\" + Wide(program);
  Settings settings;
  settings.read = [path](std::string_view key) -> std::optional<std::string> {
    const std::wstring name = Wide(key);
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                     value.data(), &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    value.resize(size / sizeof(wchar_t));
    // The size counts the closing zero.
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return Utf8(value);
  };
  settings.write = [path](std::string_view key, std::string_view value) {
    HKEY hkey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &hkey, nullptr) != ERROR_SUCCESS) {
      return;  // nothing kept: the next run asks as a first one does
    }
    const std::wstring text = Wide(value);
    RegSetValueExW(hkey, Wide(key).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(hkey);
  };
  return settings;
}

}  // namespace chat
