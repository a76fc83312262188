// The program's desktop file name and its window icon, from the theme or the build folder.
#include "platform/qt/desktop.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QString>

namespace chat {
namespace {

// A program run from its build folder (host/chathost) finds the icons that the build
// rendered in packaging/icons/<size>/ beside its own folder; installed, it finds none there.
QIcon BuildFolderIcon(const QString& name) {
  const QDir icons(QCoreApplication::applicationDirPath() + QStringLiteral("/../packaging/icons"));
  QIcon icon;
  for (const QString& size : icons.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString file = icons.filePath(size + u'/' + name + QStringLiteral(".png"));
    if (QFileInfo::exists(file)) icon.addFile(file);
  }
  return icon;
}

}  // namespace

void NameProgramToDesktop(std::string_view name) {
  const QString id = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  QGuiApplication::setDesktopFileName(id);
  QIcon icon = QIcon::fromTheme(id);
  if (icon.isNull()) icon = BuildFolderIcon(id);
  if (!icon.isNull()) QGuiApplication::setWindowIcon(icon);
}

}  // namespace chat
