// The modal dialogs on Win32: the fatal error box, the name box and the colour chooser.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace chat::win32 {

// A message box with the error icon and OK over the thread's disabled windows; the owner is
// the foreground window when it belongs to this process.
void FatalErrorBox(std::string_view title, std::string_view text);
// A small modal box with a prompt, one edit holding the preset fully selected and an "Ok"
// button; "" on Escape or closing.
std::string NameBox(HWND owner, std::string_view title, std::string_view prompt,
                    std::string_view preset);
// The system's colour dialog opened on `initial`; -1 when cancelled.
int32_t ColourBox(HWND owner, int32_t initial, std::array<COLORREF, 16>& custom);

}  // namespace chat::win32
