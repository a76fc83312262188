// The Win32 side of each control kind: its window class and styles, the libraries that the
// rich edit and the address control need before their first creation, and the keys the edit
// fields and the address control take beyond the system's.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/window.h"

namespace chat::win32 {

struct KindClass {
  const wchar_t* className;  // null: the rich edit's, chosen when its library loads
  DWORD style;               // beyond WS_CHILD | WS_VISIBLE
  DWORD exStyle;
  bool tabStop;
};

// The class and styles that the control tables' kinds stand for.
const KindClass& ClassOf(ControlKind kind);

// Creates one control as a child of `parent` at `place` (in the window's pixels) in `font`,
// with WS_GROUP where a new group starts; null when the class is missing. Edit fields take
// Ctrl+A and a pasted number; the address control a pasted dotted address and Ctrl+A.
HWND CreateKind(HWND parent, const ControlSpec& spec, RECT place, HFONT font, bool startsGroup);

// Gives a control the font; the address control's fields the same face smaller where "255"
// would not fit in them.
void SetControlFont(HWND control, HFONT font);

// Reads a window's text as UTF-8, cut at `limit` bytes on a character's start.
std::string WindowText(HWND hwnd, std::size_t limit);
// Sets a window's text from UTF-8.
void SetWindowTextUtf8(HWND hwnd, std::string_view text);

// The dotted text of an address control, blank fields as 0, and back.
std::string AddressText(HWND address);
void SetAddressText(HWND address, std::string_view dotted);
// "a.b.c.d" with four numbers of 0 to 255 (blanks around it allowed) into the control's
// value; false for anything else.
bool ParseDotted(std::wstring_view text, DWORD& value);

}  // namespace chat::win32
