// chatclient.exe's entry: the Win32 window and the machine's platform.
#include "client/client_program.h"
#include "platform/win32/win32_window.h"

int main() {
  chat::Win32Window window;
  return chat::client::RunClient(window, chat::RealPlatform());
}
