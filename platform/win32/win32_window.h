// The real window on Windows: one top-level window of Win32 controls named by their numbers,
// a queue that the window procedure fills and NextEvent empties, and the modal dialogs.
// Texts go through the W functions, converted from and to UTF-8 at this boundary.
// Places and sizes, in the seam and in the size reports, are those of the 96-DPI layout;
// the window scales them to its monitor's DPI.
#pragma once

#include <windows.h>

#include <array>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/log_batch.h"
#include "platform/ready_set.h"
#include "platform/win32/win32_access.h"
#include "platform/win32/win32_log.h"
#include "platform/win32/win32_log_reader.h"
#include "platform/window.h"

namespace chat {

class Win32Window final : public Window {
 public:
  Win32Window();
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // False when the window is already open or cannot be made.
  bool Open(const WindowSpec& spec) override;
  void Close() override;
  WindowEvent NextEvent() override;
  // MsgWaitForMultipleObjects over the window's messages and the ready set's event, which
  // WSAEventSelect ties to the sockets; the answer is the set's look, or after its event the
  // network events recorded.
  void WaitForInput(std::span<SocketInterest> sockets, uint32_t timeoutMs) override;
  // A later call only changes the identifier the shortcut reports.
  void AddReturnShortcut(int id) override;
  void Repaint() override;
  // FlashWindowEx on the taskbar entry until the window comes to the front.
  void AskForAttention() override;

  // Through the accessibility property services (platform/win32/win32_access.h); a label
  // names nothing more there, the name being set; the tab stop moves in the z-order.
  void SetAccessibleName(int id, std::string_view name, std::string_view description) override;
  void PlaceTabStopAfter(int id, int previousId) override;
  // Through a hidden live region.
  void Announce(std::string_view text) override;
  void AnnounceOperator(std::string_view text) override;

  // Does nothing while the window is not open or when the number is taken.
  void CreateControl(const ControlSpec& spec) override;
  void SetText(int id, std::string_view text) override;
  std::string Text(int id) override;
  void SetEnabled(int id, bool enabled) override;
  bool IsEnabled(int id) override;
  void SetChecked(int id, bool checked) override;
  bool IsChecked(int id) override;
  void ClearEntries(int id) override;
  void AddEntry(int id, std::string_view text) override;
  void SelectEntry(int id, int index) override;
  int SelectedEntry(int id) override;
  void SetFocus(int id) override;
  void MoveControl(int id, int x, int y, int width, int height) override;

  bool LogIsEmpty(int id) override;
  void AppendLogText(int id, std::string_view text, int32_t colour) override;
  void AppendOperatorText(int id, std::string_view before, std::string_view name,
                          std::string_view after, int32_t colour) override;
  void ScrollLogToEnd(int id) override;
  // The held lines go in with drawing held, the view and selection kept once.
  void BeginLogBatch() override;
  void EndLogBatch() override;
  void SetLogBackground(int id, int32_t colour) override;
  // Makes the font whether or not the control exists; false when the system cannot.
  bool SetLogFont(int id, const LogFont& font) override;

  // Without an open window the box has no owner.
  void ShowFatalError(std::string_view title, std::string_view text) override;
  std::string AskName(std::string_view title, std::string_view prompt,
                      std::string_view preset) override;
  int32_t ChooseColour(int32_t initial) override;

  // The top-level window, or null while it is not open.
  HWND handle() const { return hwnd_; }
  // The window of a control, or null.
  HWND control(int id) const;

 private:
  struct Control {
    int id = 0;
    ControlKind kind = ControlKind::kStaticText;
    HWND hwnd = nullptr;
    int optionRun = -1;  // option buttons: the number of the run they belong to
    win32::LogSize logSize;
    win32::LogReader reader;
    bool drawingHeld = false;  // the log took lines since the last message step
    RECT place{};              // in the 96-DPI layout
  };

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(WPARAM wParam, LPARAM lParam);
  // Handles pending messages until one yields an event; never waits.
  void Pump();
  // Lets the logs that took lines draw them at their next paint.
  void DrawLogs();
  void AppendRun(int id, std::string_view text, int32_t colour, bool operatorName);
  // What the batch holds so far goes into the logs; the batch stays as it was.
  void PutInHeld();
  void Queue(const WindowEvent& event) { events_.push_back(event); }
  Control* Find(int id);
  const Control* Find(int id) const;
  // True while a drop-down list of the window shows its entries.
  bool ListDropped() const;
  HWND LogOf(int id) const;
  Control* LogControl(int id);
  HWND FirstLog() const;
  // The log whose hint has this command number, or null.
  Control* LogOfHint(int id);
  // A rectangle of the 96-DPI layout at the window's DPI.
  RECT Scaled(int x, int y, int width, int height) const;
  // The controls' font and, once the program asked for one, the log's, at dpi_.
  void MakeFonts();
  // A new DPI: new fonts for every control, each at its scaled place.
  void TakeDpi(int dpi);

  HWND hwnd_ = nullptr;
  LogBatch batch_;  // the lines of the pass in progress
  HACCEL accelerator_ = nullptr;
  int shortcutId_ = 0;
  HFONT logFont_ = nullptr;
  win32::LogFinder finder_;
  HFONT controlFont_ = nullptr;
  std::string logFamily_;  // what the program asked for, to make the log font anew
  int logPoints_ = 0;
  int dpi_ = 96;
  ReadySet set_;                   // the sockets a wait watches, tied to its event between waits
  POINT minInner_{0, 0};           // the smallest inner size, in the 96-DPI layout
  std::vector<Control> controls_;  // in creation order
  std::deque<WindowEvent> events_;
  int optionRuns_ = 0;
  bool lastWasOption_ = false;
  std::array<COLORREF, 16> customColours_{};
  win32::Access access_;  // the colour chooser's slots, black at first
};

}  // namespace chat
