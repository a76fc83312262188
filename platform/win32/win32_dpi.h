// Dots per inch per window: the control tables are laid out for 96 DPI and scaled to the
// window's own. The newer calls (Windows 10's) are looked up at run time; where they are
// missing (older systems, some Wine versions) the system's DPI stands in.
#pragma once

#include <windows.h>

namespace chat::win32 {

constexpr int kBaseDpi = 96;

int SystemDpi();
// The DPI of the monitor the window is on, for a per-monitor aware program.
int WindowDpi(HWND hwnd);
// The outer rectangle of a window whose inner one is `inner`, at `dpi`.
RECT OuterRect(RECT inner, DWORD style, int dpi);
// A length of the 96-DPI layout at `dpi`, and back.
inline int Scaled(int length, int dpi) { return MulDiv(length, dpi, kBaseDpi); }
inline int Unscaled(int length, int dpi) { return MulDiv(length, kBaseDpi, dpi); }
// The controls' font, the dialog face at 8 points, at `dpi`; the caller deletes it.
HFONT MakeControlFont(int dpi);

}  // namespace chat::win32
