// The DPI look-ups in user32 by name, each done once.
#include "platform/win32/win32_dpi.h"

namespace chat::win32 {
namespace {

template <typename Function>
Function User32Entry(const char* name) {
  // Takes no reference on the library, so there is nothing to free; a null result tells the caller
  // to use its fallback.
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

}  // namespace

int SystemDpi() {
  using Get = UINT(WINAPI*)();
  static const Get get = User32Entry<Get>("GetDpiForSystem");
  if (get != nullptr) return static_cast<int>(get());
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return kBaseDpi;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kBaseDpi;
}

int WindowDpi(HWND hwnd) {
  using Get = UINT(WINAPI*)(HWND);
  static const Get get = User32Entry<Get>("GetDpiForWindow");
  // A window without a usable DPI counts as 0 here and falls through to the system's.
  const int dpi = get != nullptr && hwnd != nullptr ? static_cast<int>(get(hwnd)) : 0;
  return dpi > 0 ? dpi : SystemDpi();
}

RECT OuterRect(RECT inner, DWORD style, int dpi) {
  using Adjust = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const Adjust adjust = User32Entry<Adjust>("AdjustWindowRectExForDpi");
  // The fallback measures the frame at the system's DPI, so on a monitor with another DPI the
  // result can be a little off. Both ways assume no menu and no extended style.
  if (adjust == nullptr || !adjust(&inner, style, FALSE, 0, static_cast<UINT>(dpi))) {
    AdjustWindowRectEx(&inner, style, FALSE, 0);
  }
  return inner;
}

HFONT MakeControlFont(int dpi) {
  // A negative height asks for the character height without the internal leading. 8 points are 11
  // pixels at 96 DPI and 16 at 144.
  return CreateFontW(-MulDiv(8, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, L"MS Shell Dlg 2");
}

}  // namespace chat::win32
