// chatclient's entry: the Qt application named to the desktop, the real window and the
// machine's platform with the user's settings file.
#include <QApplication>
#include <utility>

#include "client/client_program.h"
#include "platform/qt/desktop.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/translations.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  chat::NameProgramToDesktop("chatclient");
  chat::SpeakGerman();
  chat::QtWindow window;
  chat::Platform platform = chat::RealPlatform();
  platform.settings = chat::UserSettings("chatclient");
  return chat::client::RunClient(window, std::move(platform));
}
