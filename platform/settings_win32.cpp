// The user's settings on Windows: string values under HKEY_CURRENT_USER\Software\<program>,
// through the A functions, so the bytes stay Windows-1252.
#include <windows.h>

#include <string>

#include "platform/settings.h"

namespace chat {

Settings UserSettings(std::string_view program) {
  const std::string path = "Software\\" + std::string(program);
  Settings settings;
  settings.read = [path](std::string_view key) -> std::optional<std::string> {
    const std::string name(key);
    DWORD size = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    std::string value(size, '\0');
    if (RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                     value.data(), &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    value.resize(size > 0 ? size - 1 : 0);  // the size counts the closing zero
    return value;
  };
  settings.write = [path](std::string_view key, std::string_view value) {
    HKEY hkey = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &hkey, nullptr) != ERROR_SUCCESS) {
      return;  // nothing kept: the next run asks as a first one does
    }
    const std::string text(value);
    RegSetValueExA(hkey, std::string(key).c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(hkey);
  };
  return settings;
}

}  // namespace chat
