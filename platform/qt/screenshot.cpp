// Grabs the window's widget tree into a PNG file.
#include "platform/qt/screenshot.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include "platform/qt/log_view.h"

namespace chat {

bool SaveWindowPicture(const QtWindow& window, const std::string& path) {
  QWidget* widget = window.widget();
  if (widget == nullptr) return false;
  // A log's drawing held for a flood would be missing from the picture.
  for (LogView* log : widget->findChildren<LogView*>()) log->DrawHeld();
  return widget->grab().save(QString::fromStdString(path), "PNG");
}

}  // namespace chat
