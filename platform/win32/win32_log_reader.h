// The reader's side of the Win32 log: the end followed only while the view is there, the
// hint for lines that came meanwhile, the context menu and saving what the log holds.
#pragma once

// clang-format off
#include <windows.h>
#include <commdlg.h>  // needs windows.h first
// clang-format on

#include <string>
#include <string_view>

namespace chat::win32 {

// What the log tells its window (wParam: the log's control number; lParam of the menu: the
// screen point as WM_CONTEXTMENU gives it).
constexpr UINT kLogViewMoved = WM_APP + 10;  // the reader scrolled, by bar, wheel or key
constexpr UINT kLogJumpAsked = WM_APP + 11;  // End
constexpr UINT kLogMenuAsked = WM_APP + 12;  // the context menu
// The menu entry and the Ctrl+S accelerator's command; Ctrl+F, F3 and Shift+F3.
constexpr WORD kSaveCommand = 0x7E01;
constexpr WORD kFindCommand = 0x7E02;
constexpr WORD kFindNextCommand = 0x7E03;
constexpr WORD kFindPreviousCommand = 0x7E04;

struct LogReader {
  bool following = true;
  int unseen = 0;       // lines since the reader left the end; 0 while the hint is hidden
  HWND hint = nullptr;  // the hint button, made with the first line it counts
};

// Whether the view is at the end, within a line.
bool LogAtEnd(HWND log);
// After the line the program appended: to the end while following, else the hint counts it.
void FollowEnd(HWND log, LogReader& reader, int hintId);
// The reader moved the view: at the end again, the hint goes and the end is followed.
void ViewMoved(HWND log, LogReader& reader);
// The hint or End: the view at the end, following it.
void JumpToEnd(HWND log, LogReader& reader);
// Keeps the hint at the log's lower edge after the log moved.
void PlaceHint(HWND log, const LogReader& reader);
// Copy, select all and "Protokoll speichern..." (which sends kSaveCommand to the window).
void ShowLogMenu(HWND window, HWND log, LPARAM screenPoint);

// The system's modeless find dialog over the log, one per window.
struct LogFinder {
  FINDREPLACEW request{};
  wchar_t wanted[256] = {};
  HWND dialog = nullptr;  // while it is open
};
// Opens the find dialog, or gives it the keyboard when it is open.
void OpenFind(HWND window, LogFinder& finder);
// Marks the next (or previous) match of `wanted` from the marked text, round the end; false
// when there is none.
bool FindInLog(HWND log, const wchar_t* wanted, bool down);
// The dialog's message (FINDMSGSTRING): the next match, "nicht gefunden" when there is none,
// or the dialog's end. `message` is the registered number.
UINT FindMessage();
void OnFindMessage(HWND window, HWND log, LogFinder& finder, LPARAM lParam);
// F3 and Shift+F3: again with the last text, or the dialog when there is none yet.
void FindAgain(HWND window, HWND log, LogFinder& finder, bool down);

// Writes what the log holds, one line per line ending in CR LF, as UTF-8. "" or the reason.
std::wstring SaveLog(HWND log, const std::wstring& path);
// The system's save dialog, then SaveLog; a box tells of a failure. Nothing is written
// unless the user chose a file.
void SaveLogAsked(HWND window, HWND log);

}  // namespace chat::win32
