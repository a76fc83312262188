// The user's settings on Linux: QSettings' native store, the file
// ~/.config/<program>/<program>.conf (or under $XDG_CONFIG_HOME).
#include <QSettings>
#include <QString>
#include <memory>

#include "platform/qt/utf8.h"
#include "platform/settings.h"

namespace chat {

Settings UserSettings(std::string_view program) {
  const QString name = FromUtf8(program);
  auto store = std::make_shared<QSettings>(name, name);
  Settings settings;
  settings.read = [store](std::string_view key) -> std::optional<std::string> {
    const QVariant value = store->value(FromUtf8(key));
    if (!value.isValid()) return std::nullopt;
    return ToUtf8(value.toString());
  };
  settings.write = [store](std::string_view key, std::string_view value) {
    store->setValue(FromUtf8(key), FromUtf8(value));
    // At once: a program that ends by a signal or a fatal error keeps what it had.
    store->sync();
  };
  return settings;
}

}  // namespace chat
