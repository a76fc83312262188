// Grabs the window's widget tree into a PNG file.
#include "platform/qt/screenshot.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace chat {

bool SaveWindowPicture(const QtWindow& window, const std::string& path) {
  QWidget* widget = window.widget();
  if (widget == nullptr) return false;
  return widget->grab().save(QString::fromStdString(path), "PNG");
}

}  // namespace chat
