// The settings seam: a few named texts a program keeps from one run to the next, passed in as
// a record so that the program logic never sees where they are kept.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace chat {

// Values are UTF-8, as every text of the programs.
struct Settings {
  std::function<std::optional<std::string>(std::string_view key)> read;  // nullopt: never kept
  std::function<void(std::string_view key, std::string_view value)> write;
};

// Kept in memory only, gone with the last copy of the record: the tests' store, and the
// default of a program that is given none.
Settings MemorySettings();

// The user's own store for `program`: on Linux the user's settings file through Qt
// (platform/qt/user_settings.cpp), on Windows the user's registry hive under
// HKEY_CURRENT_USER\Software\<program> (settings_win32.cpp).
Settings UserSettings(std::string_view program);

}  // namespace chat
