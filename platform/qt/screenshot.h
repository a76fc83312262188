// A picture of the window as it shows on the screen, for tests and reports.
#pragma once

#include <string>

#include "platform/qt/qt_window.h"

namespace chat {

// Saves the open window's contents as a PNG file at `path`; false when the window is not
// open or the file cannot be written.
bool SaveWindowPicture(const QtWindow& window, const std::string& path);

}  // namespace chat
