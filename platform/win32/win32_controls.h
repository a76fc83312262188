// The Win32 side of each control kind: its window class and styles, and the libraries that
// the rich edit and the address control need before their first creation.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/window.h"

namespace chat::win32 {

struct KindClass {
  const char* className;  // null: the rich edit's, chosen when its library loads
  DWORD style;            // beyond WS_CHILD | WS_VISIBLE
  DWORD exStyle;
  bool tabStop;
};

// The class and styles that the control tables' kinds stand for.
const KindClass& ClassOf(ControlKind kind);

// Creates one control as a child of `parent`, with WS_GROUP where a new group starts;
// null when the class is missing.
HWND CreateKind(HWND parent, const ControlSpec& spec, bool startsGroup);

// Reads a window's text, cut at `limit` bytes.
std::string WindowText(HWND hwnd, std::size_t limit);

// The dotted text of an address control, blank fields as 0, and back.
std::string AddressText(HWND address);
void SetAddressText(HWND address, std::string_view dotted);

}  // namespace chat::win32
