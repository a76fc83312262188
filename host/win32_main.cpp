// chathost.exe's entry: the Win32 window and the machine's platform.
#include "host/host_program.h"
#include "platform/win32/win32_window.h"

int main() {
  chat::Win32Window window;
  return chat::RunHost(window, chat::RealPlatform());
}
