// The real window over Qt 6 Widgets: one top-level widget with controls placed in pixels,
// a queue that Qt's signals fill and NextEvent empties, and the three modal dialogs.
// Runs on the thread that owns the QApplication, which must exist first.
#pragma once

#include <QColor>
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/log_batch.h"
#include "platform/window.h"

class QDialog;
class QRadioButton;
class QWidget;
class QShortcut;

namespace chat {

class Announcer;
class InputWait;

class QtWindow final : public Window {
 public:
  QtWindow();
  ~QtWindow() override;
  QtWindow(const QtWindow&) = delete;
  QtWindow& operator=(const QtWindow&) = delete;

  // False when there is no QApplication or the window is already open.
  bool Open(const WindowSpec& spec) override;
  void Close() override;
  WindowEvent NextEvent() override;
  // Waits in Qt's dispatcher (platform/qt/input_wait.h).
  void WaitForInput(std::span<SocketInterest> sockets, uint32_t timeoutMs) override;
  // A later call only changes the identifier the shortcut reports.
  void AddReturnShortcut(int id) override;
  // Handles pending paint and layout work, but no user input.
  void Repaint() override;
  // QApplication::alert while the window is not the active one.
  void AskForAttention() override;
  // The alerts raised so far (for tests: the desktop shows them its own way).
  int AlertsRaised() const { return alertsRaised_; }

  // Qt's accessible name and description; a label becomes the control's buddy.
  void SetAccessibleName(int id, std::string_view name, std::string_view description) override;
  void LinkLabel(int labelId, int controlId) override;
  void PlaceTabStopAfter(int id, int previousId) override;
  // Through a hidden notification (platform/qt/accessibility.h); nothing while not open.
  void Announce(std::string_view text) override;
  void AnnounceOperator(std::string_view text) override;
  // The window's announcer, or null while it is not open (for tests).
  const Announcer* announcer() const { return announcer_.get(); }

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
  // The name bold, in the log's background colour on the colour: a filled box around it.
  void AppendOperatorText(int id, std::string_view before, std::string_view name,
                          std::string_view after, int32_t colour) override;
  void ScrollLogToEnd(int id) override;
  void SetLogBackground(int id, int32_t colour) override;
  // The held lines go in as one edit of each log, so one layout and one paint.
  void BeginLogBatch() override;
  void EndLogBatch() override;
  // Makes the font whether or not the control exists; false only when Qt has no font or
  // the size comes to no pixel.
  bool SetLogFont(int id, const LogFont& font) override;

  // Without an open window the box has no owner.
  void ShowFatalError(std::string_view title, std::string_view text) override;
  std::string AskName(std::string_view title, std::string_view prompt,
                      std::string_view preset) override;
  int32_t ChooseColour(int32_t initial) override;

  // The top-level window, or null while it is not open.
  QWidget* widget() const;
  // The widget of a control, or null.
  QWidget* control(int id) const;

 private:
  class Frame;
  struct Control {
    int id = 0;
    ControlKind kind = ControlKind::kStaticText;
    QWidget* widget = nullptr;  // owned by the frame
  };

  Control* Find(int id);
  const Control* Find(int id) const;
  template <typename T>
  T* Widget(int id);  // the control's widget when it is a T
  void Queue(const WindowEvent& event);
  void AddToTabChain(QWidget* widget);
  // What the batch holds so far goes into the logs; the batch stays as it was.
  void PutInHeld();
  // The colour a log line of `colour` is drawn in on the black log, worked out once a colour.
  QColor Readable(int32_t colour);
  // Runs a dialog modally over the open window.
  int RunModal(QDialog& dialog);

  std::unique_ptr<Frame> frame_;
  std::unique_ptr<Announcer> announcer_;
  std::unique_ptr<InputWait> inputWait_;  // made at the first wait
  bool waitHandledEvents_ = false;        // the latest wait handled Qt's events; no NextEvent since
  std::vector<Control> controls_;         // in creation order
  LogBatch batch_;                        // the lines of the pass in progress
  std::deque<WindowEvent> events_;
  QWidget* lastTabStop_ = nullptr;
  QRadioButton* lastOption_ = nullptr;  // the run a next option button joins
  QShortcut* returnShortcut_ = nullptr;
  QShortcut* enterShortcut_ = nullptr;
  QShortcut* escapeShortcut_ = nullptr;
  int shortcutId_ = 0;
  int alertsRaised_ = 0;
  std::array<QColor, 16> customColours_;  // the colour chooser's slots, black at first
  std::unordered_map<int32_t, QColor> readable_;
};

}  // namespace chat
