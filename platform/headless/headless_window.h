// An in-memory window for tests: records every control, every log run and every dialog,
// takes scripted dialog answers and injected events. Thread-safe, so a test thread can
// watch and drive it while a program runs its loop on another thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/wake_signal.h"
#include "platform/log_batch.h"
#include "platform/ready_set.h"
#include "platform/window.h"

namespace chat {

// What a control holds at one moment.
struct HeadlessControl {
  int id = 0;
  ControlKind kind = ControlKind::kStaticText;
  int x = 0, y = 0, width = 0, height = 0;
  std::string text;  // as last set; Text() reads a drop-down list's selection instead
  bool enabled = true;
  bool checked = false;
  std::vector<std::string> entries;
  int selection = -1;  // -1: none selected
  bool focused = false;
  std::string accessibleName;  // as SetAccessibleName left them
  std::string accessibleDescription;
  int labelId = 0;       // the static text LinkLabel tied to it; 0 for none
  int tabStopAfter = 0;  // the control PlaceTabStopAfter put it behind; 0 for none
};

struct LogRun {
  std::string text;
  int32_t colour = 0;
  bool operatorName = false;  // drawn as the operator's mark (AppendOperatorText)
};

// What a log control holds at one moment.
struct HeadlessLog {
  std::vector<LogRun> runs;       // one per non-empty AppendLogText, in order
  std::string plainText;          // every run joined
  int lines = 0;                  // lines of plainText; the oldest go past kLogLineLimit
  int droppedLines = 0;           // dropped from the front so far
  bool scrolledToEnd = true;      // an append clears it, ScrollLogToEnd sets it while following
  bool following = true;          // the reader's view is at the end; ScrollLogAway clears it
  int unseenLines = 0;            // what the hint counts; 0 while it is hidden
  int scrollCalls = 0;            // ScrollLogToEnd calls so far
  int batches = 0;                // batches that put lines in (EndLogBatch, a dialog, Repaint)
  int lastBatchRuns = 0;          // the runs the latest of them put in
  int32_t background = 16777215;  // white until set
  std::string fontFamily;         // "" until a font was set
  int fontPoints = 0;
};

struct HeadlessDialog {
  enum class Kind { kFatalError, kName, kColour };
  Kind kind = Kind::kFatalError;
  std::string title;          // kFatalError and kName
  std::string text;           // the error text, or the name box's prompt
  std::string preset;         // kName
  int32_t initialColour = 0;  // kColour
  bool windowOpen = false;    // whether the window was open when the dialog came up
};

// One WaitForInput the program made: its time limit and how many sockets it watched.
struct HeadlessWait {
  uint32_t timeoutMs = 0;
  std::size_t sockets = 0;
  bool operator==(const HeadlessWait&) const = default;
};

// How many announcements the record keeps (it may hold a quarter more before it drops).
constexpr std::size_t kAnnouncementsKept = 1000;

struct HeadlessWindowState {
  bool open = false;  // between a successful Open and Close
  bool everOpened = false;
  bool closed = false;  // Close was called
  int openAttempts = 0;
  std::string title;
  int x = 0, y = 0;
  int innerWidth = 0, innerHeight = 0;        // as opened, then as the latest Resize
  int minInnerWidth = 0, minInnerHeight = 0;  // as opened
  int repaints = 0;                           // Repaint calls
  int attentionRequests = 0;                  // AskForAttention calls, active or not
  std::vector<std::string> announcements;     // Announce texts, in order, the latest kept
};

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow();
  ~HeadlessWindow() override;
  HeadlessWindow(const HeadlessWindow&) = delete;
  HeadlessWindow& operator=(const HeadlessWindow&) = delete;

  // Fault switches: Open gives false / SetLogFont gives false.
  std::atomic<bool> failOpen{false};
  std::atomic<bool> failFont{false};

  // The program's side.
  bool Open(const WindowSpec& spec) override;
  void Close() override;
  WindowEvent NextEvent() override;
  void AddReturnShortcut(int id) override;
  void Repaint() override;
  void AskForAttention() override;
  void SetAccessibleName(int id, std::string_view name, std::string_view description) override;
  void LinkLabel(int labelId, int controlId) override;
  void PlaceTabStopAfter(int id, int previousId) override;
  void Announce(std::string_view text) override;
  // Records the text as a reader would hear it (OperatorAnnouncement).
  void AnnounceOperator(std::string_view text) override;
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
  // Waits on the sockets together with an eventfd that every queued event signals.
  void WaitForInput(std::span<SocketInterest> sockets, uint32_t timeoutMs) override;
  bool LogIsEmpty(int id) override;
  void AppendLogText(int id, std::string_view text, int32_t colour) override;
  // Three runs at once, the name's marked; the empty ones left out.
  void AppendOperatorText(int id, std::string_view before, std::string_view name,
                          std::string_view after, int32_t colour) override;
  void ScrollLogToEnd(int id) override;
  void SetLogBackground(int id, int32_t colour) override;
  // Holds the lines and scrolls until EndLogBatch, which notes "batch ID RUNS" after them.
  void BeginLogBatch() override;
  void EndLogBatch() override;
  // Gives false only while failFont is set, whether or not the control exists.
  bool SetLogFont(int id, const LogFont& font) override;
  void ShowFatalError(std::string_view title, std::string_view text) override;
  // The next scripted name, or "" when none is left.
  std::string AskName(std::string_view title, std::string_view prompt,
                      std::string_view preset) override;
  // The next scripted colour, or -1 when none is left.
  int32_t ChooseColour(int32_t initial) override;

  // The test's side: events as a user would cause them.
  void PushEvent(const WindowEvent& event);
  // A click on an enabled control: ticks a check box over, chooses an option button, then
  // queues the control event. False (nothing queued) when the control is missing or disabled.
  bool Click(int id);
  // The user's choice of a drop-down list's entry: selects it and queues the control event.
  // False (nothing queued) when the control is missing or disabled, or has no such entry.
  bool Choose(int id, int index);
  // Return: the control event of a focused enabled push button, else the first registered
  // Return shortcut; false when there is neither.
  bool PressReturn();
  // Records the new inner size and queues its resize event.
  void Resize(int width, int height);
  void RequestClose();
  // The user scrolls the log away from its end.
  void ScrollLogAway(int id);
  // The user clicks the hint or presses End: the view is at the end again and follows it.
  void JumpLogToEnd(int id);
  void QueueName(std::string name);
  void QueueColour(int32_t colour);

  // The test's side: what the window holds.
  HeadlessWindowState State() const;
  std::optional<HeadlessControl> Control(int id) const;
  std::vector<int> ControlIds() const;  // in creation order
  HeadlessLog Log(int id) const;        // an empty record when there is no such log
  // Whether the log's text ends in `text`: a look that costs no copy of a long log.
  bool LogEndsWith(int id, std::string_view text) const;
  std::vector<int> Shortcuts() const;
  std::vector<HeadlessDialog> Dialogs() const;
  int PendingEvents() const;
  int EventsTaken() const;                  // events NextEvent has handed out, kNone not counted
  std::vector<HeadlessWait> Waits() const;  // the latest WaitForInput calls, in order
  // Every change the program made, in order, as short lines: "open Chat-Server",
  // "close", "create 4", "text 1 Host", "enable 5 0", "check 12 1", "clear 8",
  // "add 8 name", "select 8 0", "focus 5", "move 4 200 10 430 650", "append 4",
  // "mark 4" (an operator's name), "scroll 4", "background 4 0", "font 4 Fixedsys 12",
  // "shortcut 0", "dialog error", "dialog name", "dialog colour", "repaint", "attention",
  // "batch 4 3" (after its lines).
  std::vector<std::string> Journal() const;

 private:
  struct Entry {
    HeadlessControl control;
    HeadlessLog log;
  };
  Entry* Find(int id);
  const Entry* Find(int id) const;
  Entry* FindLog(int id);  // only a control of the log kind
  const Entry* FindLog(int id) const;
  void Note(std::string line);
  // Under the lock: the log's part of an append and of a scroll, and what a batch held.
  void PutIn(Entry& e, std::string_view text, int32_t colour, bool operatorName = false);
  void ScrollIn(Entry& e);
  void PutInHeld(const std::vector<HeldLog>& held);
  // Under the lock: queues the event and ends a wait in progress.
  void Enqueue(const WindowEvent& event);
  void ChooseOption(std::size_t index);

  mutable std::mutex mutex_;
  HeadlessWindowState state_;
  std::vector<Entry> entries_;  // in creation order
  std::deque<WindowEvent> events_;
  std::vector<int> shortcuts_;
  std::deque<std::string> names_;
  std::deque<int32_t> colours_;
  std::vector<HeadlessDialog> dialogs_;
  std::vector<std::string> journal_;
  int eventsTaken_ = 0;
  std::vector<HeadlessWait> waits_;
  WakeSignal wake_;         // raised by each event queued
  bool signalled_ = false;  // wake_ holds a signal not yet read
  LogBatch batch_;          // the lines of the pass in progress
  ReadySet set_;            // the program thread's: what its waits watch, the eventfd among them
};

}  // namespace chat
