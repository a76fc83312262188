// The user's settings on Windows: string values under HKEY_CURRENT_USER\Software\<program>,
// through the W functions, kept as UTF-16 there and given as UTF-8 at the seam, so that the
// registry editor shows them as written.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/settings.h"
#include "platform/wide_text.h"

namespace chat {
Settings UserSettings(std::string_view program) {
  const std::wstring path = L"Software\\" + win32::FromUtf8(program);
  Settings settings;
  settings.read = [path](std::string_view key) -> std::optional<std::string> {
    const std::wstring name = win32::FromUtf8(key);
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
    return win32::ToUtf8(value);
  };
  settings.write = [path](std::string_view key, std::string_view value) {
    HKEY hkey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &hkey, nullptr) != ERROR_SUCCESS) {
      return;  // nothing kept: the next run asks as a first one does
    }
    const std::wstring text = win32::FromUtf8(value);
    RegSetValueExW(hkey, win32::FromUtf8(key).c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(hkey);
  };
  return settings;
}

}  // namespace chat
