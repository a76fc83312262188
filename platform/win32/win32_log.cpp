// The rich edit log: colour runs through the selection's character format, text put in as
// code page 1252 whatever the system's code page.
#include "platform/win32/win32_log.h"

#include <richedit.h>

#include <string>

namespace chat::win32 {
namespace {

constexpr UINT kWindows1252 = 1252;

// Rich edit wants its paragraph breaks as CR; a lone LF would come out as one too, but a
// CRLF pair is the form every rich edit version takes the same way.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

void PrepareLog(HWND log) {
  // The default limit of 32,767 characters would make the log stop taking lines.
  SendMessageA(log, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  SendMessageA(log, EM_SETTARGETDEVICE, 0, 1);  // no word wrap
  SendMessageA(log, EM_SETREADONLY, TRUE, 0);
}

bool LogEmpty(HWND log) {
  GETTEXTLENGTHEX length{GTL_NUMCHARS, 1200};
  return SendMessageA(log, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0) <= 0;
}

void AppendColoured(HWND log, std::string_view text, COLORREF colour) {
  if (text.empty()) return;
  // The insertion point at the end would drag the view along to the end of a long line.
  POINT view{};
  SendMessageA(log, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
  CHARRANGE kept{};
  SendMessageA(log, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
  CHARRANGE end{-1, -1};
  SendMessageA(log, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
  CHARFORMAT2A format{};
  format.cbSize = sizeof format;
  format.dwMask = CFM_COLOR;
  format.crTextColor = colour;
  SendMessageA(log, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  const std::string crlf = WithCrLf(text);
  SETTEXTEX insert{ST_SELECTION, kWindows1252};
  SendMessageA(log, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&insert),
               reinterpret_cast<LPARAM>(crlf.c_str()));
  SendMessageA(log, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
  SendMessageA(log, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
}

void ScrollToEnd(HWND log) {
  POINT view{};
  SendMessageA(log, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
  SendMessageA(log, WM_VSCROLL, SB_BOTTOM, 0);
  POINT bottom{};
  SendMessageA(log, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&bottom));
  bottom.x = view.x;  // the horizontal position stays
  SendMessageA(log, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&bottom));
}

void SetBackground(HWND log, COLORREF colour) {
  SendMessageA(log, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(colour));
}

HFONT MakeFont(std::string_view family, int points) {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return nullptr;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const int height = MulDiv(points, dpi, 72);
  if (height <= 0) return nullptr;
  const std::string face(family.substr(0, LF_FACESIZE - 1));
  return CreateFontA(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

void SetFont(HWND log, HFONT font) {
  SendMessageA(log, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

}  // namespace chat::win32
