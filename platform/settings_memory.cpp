// The in-memory settings: a map shared by the copies of one record.
#include <map>

#include "platform/settings.h"

namespace chat {

Settings MemorySettings() {
  auto values = std::make_shared<std::map<std::string, std::string, std::less<>>>();
  Settings settings;
  settings.read = [values](std::string_view key) -> std::optional<std::string> {
    const auto found = values->find(key);
    if (found == values->end()) return std::nullopt;
    return found->second;
  };
  settings.write = [values](std::string_view key, std::string_view value) {
    (*values)[std::string(key)] = std::string(value);
  };
  return settings;
}

}  // namespace chat
