// Loading qtbase_de: Debian ships it in qt6-translations-l10n.
#include "platform/qt/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace chat {

bool SpeakGerman() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  auto* translator = new QTranslator(app);
  const QStringList folders = {
      QLibraryInfo::path(QLibraryInfo::TranslationsPath),
      QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
  for (const QString& folder : folders) {
    if (translator->load(QStringLiteral("qtbase_de"), folder)) {
      QCoreApplication::installTranslator(translator);
      // Numbers and dates in the dialogs as a German reader writes them.
      QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
      return true;
    }
  }
  delete translator;
  return false;
}

}  // namespace chat
