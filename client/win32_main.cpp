// chatclient.exe's entry: the Win32 window, the machine's platform and the user's registry
// settings.
#include <utility>

#include "client/client_program.h"
#include "platform/win32/win32_window.h"

int main() {
  chat::Win32Window window;
  chat::Platform platform = chat::RealPlatform();
  platform.settings = chat::UserSettings("chatclient");
  return chat::client::RunClient(window, std::move(platform));
}
