// The Win32 log's reader features: scroll state from the vertical scroll bar, a hint button
// over the log's lower edge, the popup menu and the UTF-8 file.
#include "platform/win32/win32_log_reader.h"

#include <commdlg.h>
#include <richedit.h>

#include <iterator>
#include <string>

namespace chat::win32 {
namespace {

std::wstring HintText(int unseen) {
  return L"Neue Nachrichten \u2193 (" + std::to_wstring(unseen) + L")";
}

// One line of the log's font, the tolerance of "at the end".
int LineHeight(HWND log) {
  HDC dc = GetDC(log);
  if (dc == nullptr) return 16;
  // A fresh DC carries the system font, so the log's own must be selected before measuring, and
  // the old one put back before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(log, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  const bool known = GetTextMetricsW(dc, &metrics) != 0;
  SelectObject(dc, old);
  ReleaseDC(log, dc);
  return known && metrics.tmHeight > 0 ? metrics.tmHeight : 16;
}

}  // namespace

// From where the last character stands in the view: the scroll bar's numbers lag while the
// log's drawing is held.
bool LogAtEnd(HWND log) {
  GETTEXTLENGTHEX count{GTL_NUMCHARS, 1200};
  const LRESULT length = SendMessageW(log, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&count), 0);
  // An empty log counts as at its end, and there would be no last character to ask about.
  if (length <= 0) return true;
  POINTL last{};
  // The position is relative to the client area and lies below its bottom when the text runs on.
  // With a view 300 high and lines of 16, a last line whose top is at 307 still counts as the end,
  // one at 308 does not.
  SendMessageW(log, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&last), length - 1);
  RECT inner{};
  GetClientRect(log, &inner);
  // The last line's top within the view, or less than a line below it.
  return last.y < inner.bottom + LineHeight(log) / 2;
}

void PlaceHint(HWND log, const LogReader& reader) {
  if (reader.hint == nullptr) return;
  RECT area{};
  GetWindowRect(log, &area);
  // The hint is a child of the log's parent, not of the log, so the log's rectangle has to be in
  // the parent's coordinates. A log from 0 to 600 across with its bottom at 400 puts the hint at
  // 205, 370.
  MapWindowPoints(HWND_DESKTOP, GetParent(log), reinterpret_cast<POINT*>(&area), 2);
  const int width = 190, height = 24;
  SetWindowPos(reader.hint, HWND_TOP, (area.left + area.right - width) / 2,
               area.bottom - height - 6, width, height, SWP_NOACTIVATE);
}

// To be called after text has gone in. While following it scrolls; otherwise it leaves the view
// alone and counts one more unseen entry per call, whatever the number of lines added.
void FollowEnd(HWND log, LogReader& reader, int hintId) {
  if (reader.following) {
    SendMessageW(log, WM_VSCROLL, SB_BOTTOM, 0);
    return;
  }
  ++reader.unseen;
  if (reader.hint == nullptr) {
    // Made on first need, hidden and without a size, so that it appears only once its text and
    // place are set. If creation fails, the count is kept and the next call tries again.
    reader.hint = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | BS_PUSHBUTTON, 0, 0, 0, 0,
                                  GetParent(log), reinterpret_cast<HMENU>(INT_PTR{hintId}),
                                  GetModuleHandleW(nullptr), nullptr);
    if (reader.hint == nullptr) return;
    SendMessageW(reader.hint, WM_SETFONT, SendMessageW(GetParent(log), WM_GETFONT, 0, 0), FALSE);
  }
  SetWindowTextW(reader.hint, HintText(reader.unseen).c_str());
  PlaceHint(log, reader);
  ShowWindow(reader.hint, SW_SHOWNOACTIVATE);
}

// Recomputes the following state from the view, so scrolling back down by hand resumes following
// just as the jump does. Away from the end, the count and the hint stay as they are.
void ViewMoved(HWND log, LogReader& reader) {
  reader.following = LogAtEnd(log);
  if (!reader.following) return;
  reader.unseen = 0;
  if (reader.hint != nullptr) ShowWindow(reader.hint, SW_HIDE);
}

void JumpToEnd(HWND log, LogReader& reader) {
  // Set before the scroll, because LogKeys reports WM_VSCROLL to the parent from inside that call,
  // and the parent then finds the new state.
  reader.following = true;
  reader.unseen = 0;
  if (reader.hint != nullptr) ShowWindow(reader.hint, SW_HIDE);
  SendMessageW(log, WM_VSCROLL, SB_BOTTOM, 0);
}

void ShowLogMenu(HWND window, HWND log, LPARAM screenPoint) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  // These ids share one menu with kSaveCommand and must differ from it; 0 is what a dismissed menu
  // returns.
  constexpr UINT kCopy = 1, kAll = 2;
  CHARRANGE selected{};
  SendMessageW(log, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selected));
  AppendMenuW(menu, selected.cpMin == selected.cpMax ? MF_GRAYED : MF_STRING, kCopy,
              L"&Kopieren\tStrg+C");
  AppendMenuW(menu, MF_STRING, kAll, L"&Alles markieren\tStrg+A");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kSaveCommand, L"Protokoll &speichern...\tStrg+S");
  // Through short, because coordinates are negative on a monitor left of or above the primary one:
  // a low word of 0xFFF6 is -10, not 65526.
  POINT at{static_cast<short>(LOWORD(screenPoint)), static_cast<short>(HIWORD(screenPoint))};
  if (screenPoint == -1) GetCursorPos(&at);  // from the keyboard
  // With TPM_RETURNCMD the choice is returned here and no WM_COMMAND goes to the window.
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr));
  DestroyMenu(menu);
  if (chosen == kCopy) SendMessageW(log, WM_COPY, 0, 0);
  if (chosen == kAll) SendMessageW(log, EM_SETSEL, 0, -1);
  if (chosen == kSaveCommand) SaveLogAsked(window, log);
}

// The find dialog is modeless: it keeps using the request and the text buffer after this returns,
// so the finder must stay in place while the dialog is open. Only one is open at a time, and the
// last search text is offered again since the buffer is not cleared.
void OpenFind(HWND window, LogFinder& finder) {
  if (finder.dialog != nullptr) {
    SetFocus(finder.dialog);
    return;
  }
  finder.request = {};
  finder.request.lStructSize = sizeof finder.request;
  finder.request.hwndOwner = window;
  finder.request.lpstrFindWhat = finder.wanted;
  finder.request.wFindWhatLen = static_cast<WORD>(std::size(finder.wanted));
  finder.request.Flags = FR_DOWN;
  finder.dialog = FindTextW(&finder.request);
}

// Looks from the selection onwards in the given direction and selects the hit, which makes it the
// starting point of the next call. Upper and lower case count as equal, as FR_MATCHCASE is not
// passed.
bool FindInLog(HWND log, const wchar_t* wanted, bool down) {
  if (wanted == nullptr || *wanted == L'\0') return false;
  CHARRANGE marked{};
  SendMessageW(log, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&marked));
  const WPARAM flags = down ? FR_DOWN : 0;
  FINDTEXTEXW find{};
  find.lpstrText = wanted;
  // Starts past the marked hit on the side searched. With 10 to 15 marked, down runs from 15 to
  // the end and up from 10 back to 0.
  find.chrg = down ? CHARRANGE{marked.cpMax, -1} : CHARRANGE{marked.cpMin, 0};
  LRESULT at = SendMessageW(log, EM_FINDTEXTEXW, flags, reinterpret_cast<LPARAM>(&find));
  if (at < 0) {  // round the end (or the start) once
    GETTEXTLENGTHEX count{GTL_NUMCHARS, 1200};
    const auto length = static_cast<LONG>(
        SendMessageW(log, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&count), 0));
    // The second pass covers the whole text, so a hit that is the only one is found again and not
    // reported as missing.
    find.chrg = down ? CHARRANGE{0, -1} : CHARRANGE{length, 0};
    at = SendMessageW(log, EM_FINDTEXTEXW, flags, reinterpret_cast<LPARAM>(&find));
  }
  if (at < 0) return false;
  SendMessageW(log, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&find.chrgText));
  SendMessageW(log, EM_SCROLLCARET, 0, 0);
  return true;
}

UINT FindMessage() {
  // The find dialog reports through a registered message whose number is known only at run time,
  // so it can't be a case label in a switch.
  static const UINT message = RegisterWindowMessageW(FINDMSGSTRINGW);
  return message;
}

namespace {

void FindOrSay(HWND owner, HWND log, const wchar_t* wanted, bool down) {
  if (!FindInLog(log, wanted, down)) {
    MessageBoxW(owner, L"nicht gefunden", L"Suchen", MB_OK | MB_ICONINFORMATION);
  }
}

}  // namespace

void OnFindMessage(HWND window, HWND log, LogFinder& finder, LPARAM lParam) {
  const auto* request = reinterpret_cast<const FINDREPLACEW*>(lParam);
  // The dialog is about to be destroyed; with its handle cleared, OpenFind makes a new one instead
  // of focusing a dead window.
  if (request->Flags & FR_DIALOGTERM) {
    finder.dialog = nullptr;
    SetFocus(log);
    return;
  }
  if (request->Flags & FR_FINDNEXT) {
    // Owned by the find dialog while that is open, so that the notice comes up over it.
    FindOrSay(finder.dialog != nullptr ? finder.dialog : window, log, finder.wanted,
              (request->Flags & FR_DOWN) != 0);
  }
}

void FindAgain(HWND window, HWND log, LogFinder& finder, bool down) {
  // Nothing has been searched for yet, so the user is asked first and the direction is not used.
  if (finder.wanted[0] == L'\0') return OpenFind(window, finder);
  FindOrSay(window, log, finder.wanted, down);
}

// Gives an empty string on success and otherwise the system's message for the step that failed.
std::wstring SaveLog(HWND log, const std::wstring& path) {
  GETTEXTLENGTHEX count{GTL_NUMCHARS | GTL_PRECISE, 1200};
  const LRESULT length = SendMessageW(log, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&count), 0);
  // One more for the terminating zero, which the control writes too; the buffer's size is passed
  // in bytes, and the later resize to the returned count drops the zero.
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
  GETTEXTEX read{static_cast<DWORD>(text.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr,
                 nullptr};
  const LRESULT got = SendMessageW(log, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&read),
                                   reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  // The rich edit ends its paragraphs with a CR alone.
  std::wstring lines;
  lines.reserve(text.size() + 64);
  // Each CR, LF or CRLF becomes one CRLF. "a", CR, "b" comes out as two lines, with the closing
  // break added after the loop; an empty log stays empty and gives a file of no bytes.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r') {
      if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      lines += L"\r\n";
    } else if (text[i] == L'\n') {
      lines += L"\r\n";
    } else {
      lines += text[i];
    }
  }
  if (!text.empty()) lines += L"\r\n";
  std::string bytes;
  if (!lines.empty()) {
    // The first call only measures. The guard around it matters because a length of 0 is an error
    // for this function.
    const int size = WideCharToMultiByte(CP_UTF8, 0, lines.data(), static_cast<int>(lines.size()),
                                         nullptr, 0, nullptr, nullptr);
    bytes.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, lines.data(), static_cast<int>(lines.size()), bytes.data(),
                        size, nullptr, nullptr);
  }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // Reads GetLastError, so it must run straight after the failed call, before another one can
  // replace the code.
  auto reason = [] {
    wchar_t* message = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, GetLastError(), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::wstring said = message != nullptr ? message : L"Fehler beim Schreiben";
    LocalFree(message);
    return said;
  };
  if (file == INVALID_HANDLE_VALUE) return reason();
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0 &&
      written == bytes.size();
  std::wstring failure = ok ? std::wstring() : reason();
  // The write's error is taken before closing and wins over one from CloseHandle, which is
  // reported only when the write went well.
  if (!CloseHandle(file) && failure.empty()) failure = reason();
  return failure;
}

void SaveLogAsked(HWND window, HWND log) {
  // Holds the suggested name on the way in and the chosen path on the way out.
  wchar_t path[MAX_PATH] = L"Chat-Protokoll.txt";
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window;
  dialog.lpstrFilter = L"Textdateien (*.txt)\0*.txt\0Alle Dateien (*.*)\0*.*\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrTitle = L"Protokoll speichern";
  dialog.lpstrDefExt = L"txt";
  // The dialog asks before replacing a file, since SaveLog overwrites without a question.
  // OFN_NOCHANGEDIR keeps the program's working directory, which the dialog could otherwise move.
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&dialog)) return;
  const std::wstring failure = SaveLog(log, path);
  if (failure.empty()) return;
  const std::wstring text =
      L"Das Protokoll konnte nicht nach " + std::wstring(path) + L" geschrieben werden: " + failure;
  MessageBoxW(window, text.c_str(), L"Protokoll speichern", MB_OK | MB_ICONWARNING);
}

}  // namespace chat::win32
