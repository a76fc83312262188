// The window's texts between UTF-8 and Qt's strings.
#include "platform/qt/utf8.h"

#include <QByteArray>
#include <algorithm>

namespace chat {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text, std::size_t limit) {
  const qsizetype zero = text.indexOf(QChar(0));
  const QByteArray bytes = (zero < 0 ? text : text.left(zero)).toUtf8();
  std::size_t end = std::min(limit, static_cast<std::size_t>(bytes.size()));
  // Back to the start of the character that the limit would cut.
  if (end < static_cast<std::size_t>(bytes.size())) {
    while (end > 0 &&
           (static_cast<unsigned char>(bytes[static_cast<qsizetype>(end)]) & 0xC0) == 0x80) {
      --end;
    }
  }
  return std::string(bytes.constData(), end);
}

}  // namespace chat
