// chatclient's entry: the Qt application, the real window and the machine's platform.
#include <QApplication>

#include "client/client_program.h"
#include "platform/qt/qt_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  chat::QtWindow window;
  return chat::client::RunClient(window, chat::RealPlatform());
}
