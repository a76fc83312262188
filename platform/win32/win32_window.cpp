// The Win32 window: its class and procedure, the Return accelerator, the message step that
// never waits, the control operations by number, and the 96-DPI layout scaled to the window's.
#include "platform/win32/win32_window.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/display_colour.h"
#include "platform/win32/win32_controls.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_dpi.h"
#include "platform/win32/win32_log.h"
#include "platform/wide_text.h"

namespace chat {
namespace {

constexpr wchar_t kClassName[] = L"ChatWindow";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
// Windows 8.1's message, missing from older headers.
constexpr UINT kDpiChanged = 0x02E0;
// The program's icon in its resources (packaging/windows).
constexpr WORD kIconResource = 1;
constexpr std::size_t kReadLimit = kReadTextLimit;
// Messages one step handles at most before it gives the loop back, so that a flood of mouse
// moves cannot hold a pass.
constexpr int kMessagesPerStep = 64;
// The accelerator's own command, out of the controls' range. The programs' shortcut number
// 0 cannot be the command: TranslateAccelerator looks the command up in the system menu
// first, and there every separator has the number 0.
constexpr WORD kReturnCommand = 0x7E00;
// A log's hint button: this plus the log's number.
constexpr int kHintBase = 0x7E10;

WindowEvent Event(WindowEvent::Kind kind, int id = 0) {
  WindowEvent event;
  event.kind = kind;
  event.id = id;
  return event;
}

bool ClassRegistered(WNDPROC procedure) {
  static const bool registered = [procedure] {
    HINSTANCE self = GetModuleHandleW(nullptr);
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = procedure;
    type.hInstance = self;
    type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A program without the icon (a test suite) gets the system's.
    type.hIcon = LoadIconW(self, MAKEINTRESOURCEW(kIconResource));
    if (type.hIcon == nullptr)
      type.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    type.lpszClassName = kClassName;
    return RegisterClassExW(&type) != 0;
  }();
  return registered;
}

bool IsButtonKind(ControlKind kind) {
  return kind == ControlKind::kPushButton || kind == ControlKind::kCheckBox ||
         kind == ControlKind::kOptionButton;
}

}  // namespace

Win32Window::Win32Window() = default;

Win32Window::~Win32Window() {
  Close();
  if (logFont_ != nullptr) DeleteObject(logFont_);
  if (controlFont_ != nullptr) DeleteObject(controlFont_);
}

RECT Win32Window::Scaled(int x, int y, int width, int height) const {
  const int left = win32::Scaled(x, dpi_);
  const int top = win32::Scaled(y, dpi_);
  // The far edges scaled too, so that controls that touch at 96 DPI still touch.
  return {left, top, win32::Scaled(x + width, dpi_), win32::Scaled(y + height, dpi_)};
}

void Win32Window::MakeFonts() {
  if (controlFont_ != nullptr) DeleteObject(controlFont_);
  controlFont_ = win32::MakeControlFont(dpi_);
  if (logPoints_ <= 0) return;
  HFONT made = win32::MakeFont(logFamily_, logPoints_, dpi_);
  if (made == nullptr) return;
  if (logFont_ != nullptr) DeleteObject(logFont_);
  logFont_ = made;
}

void Win32Window::TakeDpi(int dpi) {
  dpi_ = dpi;
  HFONT oldControlFont = controlFont_;
  HFONT oldLogFont = logFont_;
  controlFont_ = nullptr;  // MakeFonts deletes nothing that the controls still show
  logFont_ = nullptr;
  MakeFonts();
  if (logFont_ == nullptr) logFont_ = std::exchange(oldLogFont, nullptr);
  for (const Control& c : controls_) {
    const bool log = c.kind == ControlKind::kLog && logFont_ != nullptr;
    win32::SetControlFont(c.hwnd, log ? logFont_ : controlFont_);
    const RECT at = Scaled(c.place.left, c.place.top, c.place.right - c.place.left,
                           c.place.bottom - c.place.top);
    MoveWindow(c.hwnd, at.left, at.top, at.right - at.left, at.bottom - at.top, FALSE);
  }
  if (oldControlFont != nullptr) DeleteObject(oldControlFont);
  if (oldLogFont != nullptr) DeleteObject(oldLogFont);
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool Win32Window::Open(const WindowSpec& spec) {
  if (hwnd_ != nullptr || !ClassRegistered(&Win32Window::Procedure)) return false;
  // The monitor's DPI is known once the window exists; the system's stands in until then.
  dpi_ = win32::SystemDpi();
  MakeFonts();
  const RECT outer =
      win32::OuterRect(Scaled(0, 0, spec.innerWidth, spec.innerHeight), kStyle, dpi_);
  const std::wstring title = win32::FromUtf8(spec.title);
  minInner_ = {spec.minInnerWidth, spec.minInnerHeight};
  // The first size report arrives inside CreateWindowEx, before the controls: it is queued
  // like every later one.
  hwnd_ = CreateWindowExW(0, kClassName, title.c_str(), kStyle, spec.x, spec.y,
                          outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                          GetModuleHandleW(nullptr), this);
  if (hwnd_ == nullptr) return false;
  if (const int own = win32::WindowDpi(hwnd_); own != dpi_) {
    TakeDpi(own);
    const RECT resized =
        win32::OuterRect(Scaled(0, 0, spec.innerWidth, spec.innerHeight), kStyle, dpi_);
    SetWindowPos(hwnd_, nullptr, 0, 0, resized.right - resized.left, resized.bottom - resized.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(hwnd_, SW_SHOW);
  UpdateWindow(hwnd_);
  return true;
}

void Win32Window::Close() {
  batch_.Take();
  if (hwnd_ == nullptr) return;
  HWND closing = std::exchange(hwnd_, nullptr);
  access_.Release();
  SetWindowLongPtrW(closing, GWLP_USERDATA, 0);
  DestroyWindow(closing);
  if (accelerator_ != nullptr) DestroyAcceleratorTable(accelerator_);
  accelerator_ = nullptr;
  controls_.clear();
  events_.clear();
  finder_.dialog = nullptr;  // owned by the window, gone with it
  optionRuns_ = 0;
  lastWasOption_ = false;
}

void Win32Window::DrawLogs() {
  for (Control& c : controls_) {
    if (!c.drawingHeld) continue;
    win32::DrawAgain(c.hwnd);
    c.drawingHeld = false;
  }
}

void Win32Window::Pump() {
  DrawLogs();
  MSG message;
  for (int handled = 0; events_.empty() && handled < kMessagesPerStep &&
                        PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
       ++handled) {
    // The find dialog's own keys, before Return can pass for the window's shortcut.
    if (finder_.dialog != nullptr && IsDialogMessageW(finder_.dialog, &message)) continue;
    if (hwnd_ != nullptr) {
      // A focused push button takes Return as its own press.
      if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        const Control* focused = nullptr;
        for (const Control& c : controls_) {
          if (c.hwnd == message.hwnd && c.kind == ControlKind::kPushButton) focused = &c;
        }
        if (focused != nullptr && IsWindowEnabled(focused->hwnd)) {
          Queue(Event(WindowEvent::Kind::kControl, focused->id));
          continue;
        }
      }
      // Escape is the window's, but for a drop-down list that is open and closes on it.
      if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && !ListDropped() &&
          (message.hwnd == hwnd_ || IsChild(hwnd_, message.hwnd))) {
        Queue(Event(WindowEvent::Kind::kEscape));
        continue;
      }
      // Return belongs to the window, whichever control has the focus.
      if (accelerator_ != nullptr && TranslateAcceleratorW(hwnd_, accelerator_, &message)) {
        continue;
      }
      // Tab, Shift+Tab and the option buttons' arrow keys.
      if (IsDialogMessageW(hwnd_, &message)) continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

WindowEvent Win32Window::NextEvent() {
  Pump();
  if (events_.empty()) return {};
  WindowEvent event = events_.front();
  events_.pop_front();
  return event;
}

void Win32Window::WaitForInput(std::span<SocketInterest> sockets, uint32_t timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    Pump();
    // The look, after the event is reset: whatever arrives after it sets the event. An event
    // already queued ends the wait after the look, so that the sockets are answered every pass.
    set_.Sync(sockets);
    if (set_.Wait(sockets, 0) > 0 || !events_.empty()) return;
    const DWORD passed = GetTickCount() - start;
    if (passed >= timeoutMs) return;
    HANDLE wake = reinterpret_cast<HANDLE>(set_.handle());
    const DWORD woke = MsgWaitForMultipleObjectsEx(set_.usable() ? 1 : 0, &wake, timeoutMs - passed,
                                                   QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0 && set_.Collect(sockets) > 0) return;
    // A message (handled by the next turn's step), a socket event that asked for nothing
    // here, or the time: round again.
  }
}

void Win32Window::AddReturnShortcut(int id) {
  if (hwnd_ == nullptr) return;
  shortcutId_ = id;
  if (accelerator_ != nullptr) return;
  ACCEL keys[] = {{FVIRTKEY, VK_RETURN, kReturnCommand},
                  {FVIRTKEY | FCONTROL, 'S', win32::kSaveCommand},
                  {FVIRTKEY | FCONTROL, 'F', win32::kFindCommand},
                  {FVIRTKEY, VK_F3, win32::kFindNextCommand},
                  {FVIRTKEY | FSHIFT, VK_F3, win32::kFindPreviousCommand}};
  accelerator_ = CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys)));
}

void Win32Window::Repaint() {
  PutInHeld();
  if (hwnd_ == nullptr) return;
  DrawLogs();
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void Win32Window::AskForAttention() {
  if (hwnd_ == nullptr || GetForegroundWindow() == hwnd_) return;
  FLASHWINFO flash{sizeof(FLASHWINFO), hwnd_, FLASHW_TRAY | FLASHW_TIMERNOFG, 0, 0};
  FlashWindowEx(&flash);
}

LRESULT CALLBACK Win32Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  const LRESULT handled = self->Handle(message, wParam, lParam);
  return handled >= 0 ? handled : DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND Win32Window::FirstLog() const {
  for (const Control& c : controls_) {
    if (c.kind == ControlKind::kLog) return c.hwnd;
  }
  return nullptr;
}

// 0 or more: the message's result; -1: the default handling.
LRESULT Win32Window::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == win32::FindMessage() && message != 0) {
    if (HWND log = FirstLog()) win32::OnFindMessage(hwnd_, log, finder_, lParam);
    return 0;
  }
  switch (message) {
    case WM_SIZE: {
      // A minimised window has no inner area to lay out.
      if (wParam == SIZE_MINIMIZED) return 0;
      // The programs lay out in the 96-DPI sizes of their tables.
      WindowEvent resize = Event(WindowEvent::Kind::kResize);
      resize.width = win32::Unscaled(LOWORD(lParam), dpi_);
      resize.height = win32::Unscaled(HIWORD(lParam), dpi_);
      Queue(resize);
      return 0;
    }
    case WM_CLOSE:
      // The program decides whether to close; the window stays until it calls Close.
      Queue(Event(WindowEvent::Kind::kClose));
      return 0;
    case WM_COMMAND:
      OnCommand(wParam, lParam);
      return 0;
    case WM_TIMER:
      if (wParam != win32::Access::kTimer) return -1;
      access_.OnTimer(hwnd_);
      return 0;
    case win32::kLogViewMoved:
    case win32::kLogJumpAsked:
      if (Control* c = LogControl(static_cast<int>(wParam))) {
        if (message == win32::kLogJumpAsked) {
          win32::JumpToEnd(c->hwnd, c->reader);
        } else {
          win32::ViewMoved(c->hwnd, c->reader);
        }
      }
      return 0;
    case win32::kLogMenuAsked:
      if (Control* c = LogControl(static_cast<int>(wParam))) {
        win32::ShowLogMenu(hwnd_, c->hwnd, lParam);
      }
      return 0;
    case WM_GETMINMAXINFO: {
      if (minInner_.x <= 0 && minInner_.y <= 0) return 0;
      const RECT smallest = win32::OuterRect(Scaled(0, 0, minInner_.x, minInner_.y), kStyle, dpi_);
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      if (minInner_.x > 0) limits->ptMinTrackSize.x = smallest.right - smallest.left;
      if (minInner_.y > 0) limits->ptMinTrackSize.y = smallest.bottom - smallest.top;
      return 0;
    }
    case kDpiChanged: {
      // Moved to a monitor of another DPI: fonts made anew, the controls at their scaled
      // places, then the rectangle the system proposes, whose size report lays out again.
      TakeDpi(HIWORD(wParam));
      const auto* proposed = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(hwnd_, nullptr, proposed->left, proposed->top, proposed->right - proposed->left,
                   proposed->bottom - proposed->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default:
      return -1;
  }
}

void Win32Window::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == 1 && lParam == 0 && id == kReturnCommand) {
    Queue(Event(WindowEvent::Kind::kShortcut, shortcutId_));
    return;
  }
  // Ctrl+S saves the window's log, Ctrl+F and F3 search it.
  if (HIWORD(wParam) == 1 && lParam == 0 && id >= win32::kSaveCommand &&
      id <= win32::kFindPreviousCommand) {
    HWND log = FirstLog();
    if (log == nullptr) return;
    if (id == win32::kSaveCommand) return win32::SaveLogAsked(hwnd_, log);
    if (id == win32::kFindCommand) return win32::OpenFind(hwnd_, finder_);
    return win32::FindAgain(hwnd_, log, finder_, id == win32::kFindNextCommand);
  }
  if (HIWORD(wParam) == BN_CLICKED) {
    if (Control* c = LogOfHint(id)) return win32::JumpToEnd(c->hwnd, c->reader);
  }
  // The user's choice in a drop-down list; the program's own CB_SETCURSEL sends none.
  if (HIWORD(wParam) == CBN_SELCHANGE && lParam != 0) {
    const Control* c = Find(id);
    if (c != nullptr && c->kind == ControlKind::kDropDownList &&
        reinterpret_cast<HWND>(lParam) == c->hwnd) {
      Queue(Event(WindowEvent::Kind::kControl, id));
    }
    return;
  }
  // Only clicks of our buttons: IsDialogMessage also sends IDOK and IDCANCEL, which are the
  // numbers of controls 1 and 2.
  if (HIWORD(wParam) != BN_CLICKED) return;
  const Control* c = Find(id);
  if (c != nullptr && IsButtonKind(c->kind) && reinterpret_cast<HWND>(lParam) == c->hwnd) {
    Queue(Event(WindowEvent::Kind::kControl, id));
  }
}

bool Win32Window::ListDropped() const {
  for (const Control& c : controls_) {
    if (c.kind == ControlKind::kDropDownList && SendMessageW(c.hwnd, CB_GETDROPPEDSTATE, 0, 0)) {
      return true;
    }
  }
  return false;
}

const Win32Window::Control* Win32Window::Find(int id) const {
  for (const Control& c : controls_) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

Win32Window::Control* Win32Window::Find(int id) {
  return const_cast<Control*>(std::as_const(*this).Find(id));
}

HWND Win32Window::control(int id) const {
  const Control* c = Find(id);
  return c != nullptr ? c->hwnd : nullptr;
}

Win32Window::Control* Win32Window::LogControl(int id) {
  Control* c = Find(id);
  return c != nullptr && c->kind == ControlKind::kLog ? c : nullptr;
}

Win32Window::Control* Win32Window::LogOfHint(int id) {
  Control* c = LogControl(id - kHintBase);
  return c != nullptr && c->reader.hint != nullptr ? c : nullptr;
}

HWND Win32Window::LogOf(int id) const {
  const Control* c = Find(id);
  return c != nullptr && c->kind == ControlKind::kLog ? c->hwnd : nullptr;
}

void Win32Window::SetAccessibleName(int id, std::string_view name, std::string_view description) {
  if (Control* c = Find(id)) access_.Name(c->hwnd, name, description);
}

void Win32Window::PlaceTabStopAfter(int id, int previousId) {
  Control* c = Find(id);
  Control* previous = Find(previousId);
  if (c == nullptr || previous == nullptr || c == previous) return;
  SetWindowPos(c->hwnd, previous->hwnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Window::Announce(std::string_view text) {
  if (hwnd_ != nullptr) access_.Announce(hwnd_, text);
}

void Win32Window::AnnounceOperator(std::string_view text) {
  if (hwnd_ != nullptr) access_.AnnounceOperator(hwnd_, text);
}

void Win32Window::CreateControl(const ControlSpec& spec) {
  if (hwnd_ == nullptr || Find(spec.id) != nullptr) return;
  const bool option = spec.kind == ControlKind::kOptionButton;
  // Every control starts a group but an option button after another: the run of option
  // buttons is one group, which the auto radio buttons and the arrow keys go by.
  const bool startsGroup = !(option && lastWasOption_);
  HWND hwnd = win32::CreateKind(hwnd_, spec, Scaled(spec.x, spec.y, spec.width, spec.height),
                                controlFont_, startsGroup);
  if (option && startsGroup) ++optionRuns_;
  lastWasOption_ = option;
  if (hwnd == nullptr) return;
  if (spec.kind == ControlKind::kLog) {
    win32::PrepareLog(hwnd);
    if (logFont_ != nullptr) win32::SetFont(hwnd, logFont_);
  }
  if (spec.kind == ControlKind::kAddressField) win32::SetAddressText(hwnd, spec.text);
  controls_.push_back({spec.id,
                       spec.kind,
                       hwnd,
                       option ? optionRuns_ : -1,
                       {},
                       {},
                       false,
                       {spec.x, spec.y, spec.x + spec.width, spec.y + spec.height}});
  if (spec.kind == ControlKind::kLog && !spec.text.empty()) {
    win32::AppendColoured(hwnd, spec.text, 0, controls_.back().logSize);
  }
}

void Win32Window::SetText(int id, std::string_view text) {
  Control* c = Find(id);
  if (c == nullptr) return;
  if (c->kind == ControlKind::kAddressField) {
    win32::SetAddressText(c->hwnd, text);
    return;
  }
  if (c->kind == ControlKind::kDropDownList || c->kind == ControlKind::kListBox) return;
  if (c->kind == ControlKind::kLog) {
    SetWindowTextW(c->hwnd, L"");
    c->logSize = {};
    win32::AppendColoured(c->hwnd, text, 0, c->logSize);
    return;
  }
  win32::SetWindowTextUtf8(c->hwnd, text);
}

std::string Win32Window::Text(int id) {
  Control* c = Find(id);
  if (c == nullptr) return "";
  switch (c->kind) {
    case ControlKind::kAddressField:
      return win32::AddressText(c->hwnd);
    case ControlKind::kDropDownList: {
      const LRESULT chosen = SendMessageW(c->hwnd, CB_GETCURSEL, 0, 0);
      if (chosen == CB_ERR) return "";
      const LRESULT length = SendMessageW(c->hwnd, CB_GETLBTEXTLEN, chosen, 0);
      if (length <= 0) return "";
      std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
      SendMessageW(c->hwnd, CB_GETLBTEXT, chosen, reinterpret_cast<LPARAM>(text.data()));
      text.resize(static_cast<std::size_t>(length));
      return win32::ToUtf8(text, kReadLimit);
    }
    case ControlKind::kListBox:
      return "";
    default:
      return win32::WindowText(c->hwnd, kReadLimit);
  }
}

void Win32Window::SetEnabled(int id, bool enabled) {
  if (Control* c = Find(id)) EnableWindow(c->hwnd, enabled ? TRUE : FALSE);
}

bool Win32Window::IsEnabled(int id) {
  Control* c = Find(id);
  return c != nullptr && IsWindowEnabled(c->hwnd) != FALSE;
}

void Win32Window::SetChecked(int id, bool checked) {
  Control* c = Find(id);
  if (c == nullptr) return;
  if (c->kind != ControlKind::kCheckBox && c->kind != ControlKind::kOptionButton) return;
  SendMessageW(c->hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (c->kind != ControlKind::kOptionButton || !checked) return;
  // Checking one button by program does not clear the others of its run by itself.
  const int run = c->optionRun;
  for (const Control& other : controls_) {
    if (other.optionRun == run && other.id != id) {
      SendMessageW(other.hwnd, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

bool Win32Window::IsChecked(int id) {
  Control* c = Find(id);
  if (c == nullptr) return false;
  if (c->kind != ControlKind::kCheckBox && c->kind != ControlKind::kOptionButton) return false;
  return SendMessageW(c->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32Window::ClearEntries(int id) {
  Control* c = Find(id);
  if (c == nullptr) return;
  if (c->kind == ControlKind::kListBox) SendMessageW(c->hwnd, LB_RESETCONTENT, 0, 0);
  if (c->kind == ControlKind::kDropDownList) SendMessageW(c->hwnd, CB_RESETCONTENT, 0, 0);
}

void Win32Window::AddEntry(int id, std::string_view text) {
  Control* c = Find(id);
  if (c == nullptr) return;
  const std::wstring entry = win32::FromUtf8(text);
  const auto value = reinterpret_cast<LPARAM>(entry.c_str());
  if (c->kind == ControlKind::kListBox) SendMessageW(c->hwnd, LB_ADDSTRING, 0, value);
  if (c->kind == ControlKind::kDropDownList) SendMessageW(c->hwnd, CB_ADDSTRING, 0, value);
}

void Win32Window::SelectEntry(int id, int index) {
  Control* c = Find(id);
  if (c == nullptr) return;
  // An index past the entries selects none: -1 clears in both controls.
  if (c->kind == ControlKind::kListBox) {
    const LRESULT count = SendMessageW(c->hwnd, LB_GETCOUNT, 0, 0);
    SendMessageW(c->hwnd, LB_SETCURSEL, index >= 0 && index < count ? index : -1, 0);
  }
  if (c->kind == ControlKind::kDropDownList) {
    const LRESULT count = SendMessageW(c->hwnd, CB_GETCOUNT, 0, 0);
    SendMessageW(c->hwnd, CB_SETCURSEL, index >= 0 && index < count ? index : -1, 0);
  }
}

int Win32Window::SelectedEntry(int id) {
  Control* c = Find(id);
  if (c == nullptr) return -1;
  LRESULT chosen = -1;
  if (c->kind == ControlKind::kListBox) chosen = SendMessageW(c->hwnd, LB_GETCURSEL, 0, 0);
  if (c->kind == ControlKind::kDropDownList) chosen = SendMessageW(c->hwnd, CB_GETCURSEL, 0, 0);
  return chosen < 0 ? -1 : static_cast<int>(chosen);
}

void Win32Window::SetFocus(int id) {
  if (Control* c = Find(id)) ::SetFocus(c->hwnd);
}

void Win32Window::MoveControl(int id, int x, int y, int width, int height) {
  Control* c = Find(id);
  if (c == nullptr) return;
  c->place = {x, y, x + width, y + height};
  const RECT at = Scaled(x, y, width, height);
  MoveWindow(c->hwnd, at.left, at.top, at.right - at.left, at.bottom - at.top, TRUE);
  if (c->kind == ControlKind::kLog) {
    win32::PlaceHint(c->hwnd, c->reader);
    // Narrower, the wrapped lines grow in number: a follower stays at the end.
    if (c->reader.following) win32::ScrollToEnd(c->hwnd);
  }
  // Siblings that the move uncovered paint again; Wine leaves the rich edit's old frame on
  // them otherwise.
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool Win32Window::LogIsEmpty(int id) {
  HWND log = LogOf(id);
  return log == nullptr || (win32::LogEmpty(log) && !batch_.HoldsText(id));
}

void Win32Window::AppendLogText(int id, std::string_view text, int32_t colour) {
  AppendRun(id, text, colour, false);
}

void Win32Window::AppendOperatorText(int id, std::string_view before, std::string_view name,
                                     std::string_view after, int32_t colour) {
  AppendRun(id, before, colour, false);
  AppendRun(id, name, colour, true);
  AppendRun(id, after, colour, false);
}

void Win32Window::AppendRun(int id, std::string_view text, int32_t colour, bool operatorName) {
  Control* c = Find(id);
  if (c == nullptr || c->kind != ControlKind::kLog || text.empty()) return;
  if (batch_.Hold(id, text, colour, operatorName)) return;
  if (!c->drawingHeld) win32::HoldDrawing(c->hwnd);
  c->drawingHeld = true;
  // Drawn readable on the black log, as on the other sides; the number itself is unchanged.
  win32::AppendColoured(c->hwnd, text, static_cast<COLORREF>(ReadableOnBlack(colour)), c->logSize,
                        operatorName);
}

void Win32Window::ScrollLogToEnd(int id) {
  Control* c = LogControl(id);
  if (c != nullptr && !batch_.HoldScroll(id)) win32::FollowEnd(c->hwnd, c->reader, kHintBase + id);
}

void Win32Window::BeginLogBatch() { batch_.Open(); }

void Win32Window::EndLogBatch() {
  PutInHeld();
  batch_.Take();
}

void Win32Window::PutInHeld() {
  for (const HeldLog& held : batch_.TakeKeepingOpen()) {
    Control* c = LogControl(held.id);
    if (c == nullptr) continue;
    if (!held.runs.empty()) {
      if (!c->drawingHeld) win32::HoldDrawing(c->hwnd);
      c->drawingHeld = true;
      std::vector<win32::ColouredRun> runs;
      runs.reserve(held.runs.size());
      for (const HeldRun& run : held.runs) {
        runs.push_back(
            {run.text, static_cast<COLORREF>(ReadableOnBlack(run.colour)), run.operatorName});
      }
      win32::AppendColouredRuns(c->hwnd, runs, c->logSize);
    }
    for (int i = 0; i < held.scrolls; ++i) {
      win32::FollowEnd(c->hwnd, c->reader, kHintBase + held.id);
    }
  }
}

void Win32Window::SetLogBackground(int id, int32_t colour) {
  if (HWND log = LogOf(id)) win32::SetBackground(log, static_cast<COLORREF>(colour));
}

bool Win32Window::SetLogFont(int id, const LogFont& font) {
  HFONT made = win32::MakeFont(font.family, font.points, dpi_);
  if (made == nullptr) return false;
  logFamily_ = std::string(font.family);
  logPoints_ = font.points;
  if (HWND log = LogOf(id)) win32::SetFont(log, made);
  if (logFont_ != nullptr) DeleteObject(logFont_);
  logFont_ = made;
  return true;
}

void Win32Window::ShowFatalError(std::string_view title, std::string_view text) {
  PutInHeld();
  DrawLogs();  // the dialog runs its own message loop
  win32::FatalErrorBox(title, text);
}

std::string Win32Window::AskName(std::string_view title, std::string_view prompt,
                                 std::string_view preset) {
  PutInHeld();
  DrawLogs();  // the dialog runs its own message loop
  return win32::NameBox(hwnd_, title, prompt, preset);
}

int32_t Win32Window::ChooseColour(int32_t initial) {
  PutInHeld();
  DrawLogs();  // the dialog runs its own message loop
  return win32::ColourBox(hwnd_, initial, customColours_);
}

}  // namespace chat
