// The dialogs: MessageBoxW, a name box from an in-memory template whose controls are placed
// in 96-DPI pixels scaled to the owner's DPI once it opens, and ChooseColorW.
#include "platform/win32/win32_dialogs.h"

#include <commdlg.h>

#include <vector>

#include "platform/win32/win32_controls.h"
#include "platform/win32/win32_dpi.h"
#include "platform/wide_text.h"

namespace chat::win32 {
namespace {

// In characters, for EM_LIMITTEXT, which bounds what the user types or pastes but not a preset
// already in the edit.
constexpr int kNameLimit = 10000;
// Must differ from IDOK and IDCANCEL: the edit's own notifications also arrive as WM_COMMAND with
// this id in the low word.
constexpr int kNameEdit = 100;
// The outer size, caption and frame included, so the room left for the controls is measured once
// the box has this size.
constexpr int kBoxWidth = 300;
constexpr int kBoxHeight = 130;

// Takes only windows that are enabled now, so that a window already disabled before the box stays
// disabled after it.
BOOL CALLBACK DisableShown(HWND hwnd, LPARAM list) {
  if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  }
  return TRUE;
}

// Lives on NameBox's stack for the length of the modal call. The views point at the caller's text,
// which must outlast the box; the answer is a copy, since the edit is gone when NameBox reads it.
struct NameRequest {
  std::string_view title;
  std::string_view prompt;
  std::string_view preset;
  std::string answer;
  int dpi = win32::kBaseDpi;
  HFONT font = nullptr;
};

// x, y, w and h in the 96-DPI layout.
HWND Child(HWND parent, const NameRequest& request, const wchar_t* className, std::string_view text,
           DWORD style, int x, int y, int w, int h, int id) {
  const int dpi = request.dpi;
  // Of the three classes used here only "EDIT" begins with E, so only the edit gets the sunken
  // border.
  HWND hwnd = CreateWindowExW(className[0] == L'E' ? WS_EX_CLIENTEDGE : 0, className,
                              FromUtf8(text).c_str(), WS_CHILD | WS_VISIBLE | style, Scaled(x, dpi),
                              Scaled(y, dpi), Scaled(w, dpi), Scaled(h, dpi), parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(request.font), FALSE);
  return hwnd;
}

void LayOutNameBox(HWND box, const NameRequest& request) {
  SetWindowTextW(box, FromUtf8(request.title).c_str());
  const int dpi = request.dpi;
  // Centred on the primary screen. At 144 DPI the box is 450 pixels wide, so on a screen of 1920
  // its left edge is at 735.
  const int left = (GetSystemMetrics(SM_CXSCREEN) - Scaled(kBoxWidth, dpi)) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - Scaled(kBoxHeight, dpi)) / 2;
  SetWindowPos(box, nullptr, left, top, Scaled(kBoxWidth, dpi), Scaled(kBoxHeight, dpi),
               SWP_NOZORDER);
  RECT inner{};
  GetClientRect(box, &inner);
  // The client area is turned back into layout units because Child scales whatever it is given. An
  // inner width of 284 gives a text width of 264 and puts the button at 102.
  const int innerWidth = Unscaled(inner.right, dpi);
  const int innerHeight = Unscaled(inner.bottom, dpi);
  const int width = innerWidth - 20;
  Child(box, request, L"STATIC", request.prompt, SS_LEFT, 10, 8, width, 30, -1);
  HWND edit = Child(box, request, L"EDIT", request.preset, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP,
                    10, 40, width, 22, kNameEdit);
  Child(box, request, L"BUTTON", "Ok", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
        (innerWidth - 80) / 2, innerHeight - 32, 80, 24, IDOK);
  SendMessageW(edit, EM_LIMITTEXT, kNameLimit, 0);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
}

INT_PTR CALLBACK NameBoxProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer; messages that come earlier must not use it.
  auto* request = reinterpret_cast<NameRequest*>(GetWindowLongPtrW(box, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(box, DWLP_USER, lParam);
      LayOutNameBox(box, *reinterpret_cast<NameRequest*>(lParam));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      // Comes from a click on the button and also from Enter, as it is the default button. The
      // text has to be read before the box ends and its edit is destroyed.
      if (LOWORD(wParam) == IDOK) {
        request->answer = WindowText(GetDlgItem(box, kNameEdit), std::string::npos);
        EndDialog(box, IDOK);
        return TRUE;
      }
      // The dialog manager sends this id for Escape and for the caption's close button, though the
      // box has no such control.
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(box, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// A dialog template without items: the box makes its controls itself, in pixels.
std::vector<WORD> EmptyTemplate() {
  // The header takes 18 bytes, that is 9 words, and the 3 zero words after it are the menu, class
  // and title, 12 in all.
  std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD) + 3, 0);
  auto* head = reinterpret_cast<DLGTEMPLATE*>(words.data());
  head->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
  head->cdit = 0;
  // In dialog units and only provisional: LayOutNameBox sets the real size in pixels before the
  // box is shown.
  head->cx = 200;
  head->cy = 80;
  return words;  // then no menu, the default class and an empty title
}

}  // namespace

void FatalErrorBox(std::string_view title, std::string_view text) {
  std::vector<HWND> disabled;
  // MessageBoxW disables its owner alone while it runs a message loop, so the thread's other
  // windows would still take input behind the error.
  EnumThreadWindows(GetCurrentThreadId(), DisableShown, reinterpret_cast<LPARAM>(&disabled));
  for (HWND hwnd : disabled) EnableWindow(hwnd, FALSE);
  HWND owner = GetForegroundWindow();
  DWORD process = 0;
  if (owner != nullptr) GetWindowThreadProcessId(owner, &process);
  // With no foreground window the process stays 0, which matches no program, and the box opens
  // without an owner.
  if (process != GetCurrentProcessId()) owner = nullptr;
  MessageBoxW(owner, FromUtf8(text).c_str(), FromUtf8(title).c_str(), MB_OK | MB_ICONERROR);
  for (HWND hwnd : disabled) EnableWindow(hwnd, TRUE);
}

std::string NameBox(HWND owner, std::string_view title, std::string_view prompt,
                    std::string_view preset) {
  NameRequest request{title, prompt, preset, {}, WindowDpi(owner), nullptr};
  request.font = MakeControlFont(request.dpi);
  std::vector<WORD> form = EmptyTemplate();
  const INT_PTR result = DialogBoxIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(form.data()), owner,
      NameBoxProcedure, reinterpret_cast<LPARAM>(&request));
  // Only after the modal call has returned, since the box's controls draw with this font until
  // they are destroyed.
  if (request.font != nullptr) DeleteObject(request.font);
  // A box that could not be opened gives "" as well, and so does Ok on an empty edit; the caller
  // can't tell these from a cancel.
  return result == IDOK ? request.answer : std::string();
}

int32_t ColourBox(HWND owner, int32_t initial, std::array<COLORREF, 16>& custom) {
  CHOOSECOLORW choose{};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = owner;
  // A COLORREF keeps its colour in the low 24 bits. Masked here and in the result, the answer is 0
  // to 0xFFFFFF and can't be mistaken for -1.
  choose.rgbResult = static_cast<COLORREF>(initial) & 0xFFFFFF;
  // The dialog writes the user's own colours back into this array, so they last as long as the
  // caller keeps it.
  choose.lpCustColors = custom.data();
  choose.Flags = CC_RGBINIT | CC_ANYCOLOR;
  if (!ChooseColorW(&choose)) return -1;
  return static_cast<int32_t>(choose.rgbResult & 0xFFFFFF);
}

}  // namespace chat::win32
