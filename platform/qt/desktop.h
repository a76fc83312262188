// How a program names itself to the desktop, so that the desktop matches its windows to the
// program's menu entry and shows the program's icon.
#pragma once

#include <string_view>

namespace chat {

// Names the running program `name` to the desktop: its menu entry "name.desktop" and, for
// every window it opens, the icon "name" of the icon theme, or else the one the build
// rendered beside the program in its build folder, or else none. Needs the QApplication.
void NameProgramToDesktop(std::string_view name);

}  // namespace chat
