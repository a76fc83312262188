// chathost's entry: the Qt application named to the desktop, the real window and the
// machine's platform.
#include <QApplication>

#include "host/host_program.h"
#include "platform/qt/desktop.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/translations.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  chat::NameProgramToDesktop("chathost");
  chat::SpeakGerman();
  chat::QtWindow window;
  return chat::RunHost(window, chat::RealPlatform());
}
