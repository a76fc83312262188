// The window seam: one top-level window of numbered controls, the events it yields and its
// modal dialogs. The only class hierarchy of the project: a Qt and a headless implementation.
// Every text crossing this interface is UTF-8; colours are ColourNumbers
// (red + 256 * green + 65536 * blue).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/socket_id.h"

namespace chat {

// Every log keeps at most this many of its newest lines and about this many bytes of text,
// dropping the oldest, so that no flood can grow a program without end.
constexpr int kLogLineLimit = 20000;
constexpr int kLogByteLimit = 8 * 1024 * 1024;
// Texts read from controls are cut at this many bytes, between two characters.
constexpr int kReadTextLimit = 31999;

enum class ControlKind {
  kGroupBox,      // frame with a caption; no focus
  kPushButton,    // activation gives a control event
  kDigitsEdit,    // one-line edit that takes digits only
  kEdit,          // one-line edit
  kStaticText,    // left-aligned label; no focus
  kLog,           // read-only coloured text log, wrapped at its width
  kListBox,       // single selection, insertion order
  kDropDownList,  // combo box without typing, insertion order; the user's choice is an event
  kCheckBox,      // ticks itself when clicked
  kOptionButton,  // consecutive option buttons form one group: choosing one clears the others
  kAddressField,  // IPv4 address: four fields 0 to 255; text is dotted, blank reads 0
};

// One row of a control table. Geometry in pixels of the window's inner area.
struct ControlSpec {
  int id = 0;
  ControlKind kind = ControlKind::kStaticText;
  int x = 0, y = 0, width = 0, height = 0;
  std::string_view text;
};

struct WindowSpec {
  std::string_view title;
  int x = 0, y = 0;                     // outer top-left corner on the screen
  int innerWidth = 0, innerHeight = 0;  // the client area
  // The smallest inner size the user can drag the window to, where no control lies over
  // another; 0 for none.
  int minInnerWidth = 0, minInnerHeight = 0;
};

struct WindowEvent {
  // kEscape: the Escape key in the window (a dialog or an open list takes its own).
  enum class Kind { kNone, kControl, kShortcut, kResize, kClose, kEscape };
  Kind kind = Kind::kNone;
  int id = 0;                 // control number (kControl) or shortcut identifier (kShortcut)
  int width = 0, height = 0;  // new inner size (kResize)
};

struct LogFont {
  std::string_view family;  // asked for; a monospace face stands in where it is missing
  int points = 0;           // converted to pixels with the screen's vertical dots per inch
};

class Window {
 public:
  virtual ~Window() = default;

  // Creates and shows the window; it then queues one resize event with its inner size.
  // False when the window cannot be made.
  virtual bool Open(const WindowSpec& spec) = 0;
  // Hides and frees the window; harmless when it was never opened.
  virtual void Close() = 0;
  // Lets the toolkit handle what is pending, then takes at most one event; never waits.
  virtual WindowEvent NextEvent() = 0;
  // Waits at most `timeoutMs` until the window has an event to give or one of the sockets
  // is ready as it asks; returns at once when either is so already. Fills each entry's
  // `readable` and `writable` from the kernel's one answer of the wait (false for what it
  // did not name, so all false when the window or the time ended it). Handles toolkit work
  // meanwhile but takes no event.
  virtual void WaitForInput(std::span<SocketInterest> sockets, uint32_t timeoutMs) = 0;
  // Return and the keypad's Enter, without Shift, Ctrl or Alt, from any control of the window
  // but a focused push button, which takes them as its own press.
  virtual void AddReturnShortcut(int id) = 0;
  // Draws what has changed at once, taking no event: a line logged right before a blocking
  // step is seen during it.
  virtual void Repaint() {}
  // Asks the desktop to draw the user's eye to the window (its taskbar entry flashes) when it
  // is not the active window; nothing while it is.
  virtual void AskForAttention() {}

  // What assistive technology (a screen reader) is told. Names and descriptions are German;
  // a side without such technology ignores them.
  // The name and the description a reader gives the control.
  virtual void SetAccessibleName(int /*id*/, std::string_view /*name*/,
                                 std::string_view /*description*/) {}
  // The static text that names the control: pressing its underlined letter or the reader's
  // label relation leads to the control.
  virtual void LinkLabel(int /*labelId*/, int /*controlId*/) {}
  // Moves the control's tab stop right behind another's; numbers and creation order stay.
  virtual void PlaceTabStopAfter(int /*id*/, int /*previousId*/) {}
  // Speaks a line that arrived while the focus stays where it is; lines coming faster than a
  // reader can speak them are told by their number.
  virtual void Announce(std::string_view /*text*/) {}
  // As Announce, for a line of the operator: the reader says first that it is the operator's.
  virtual void AnnounceOperator(std::string_view text) { Announce(text); }

  // Controls, created in tab order; a number already taken keeps the control made first.
  // Calls naming a control that does not exist do nothing and read as empty, disabled,
  // unticked, -1.
  virtual void CreateControl(const ControlSpec& spec) = 0;
  // Caption of buttons, boxes and texts; contents of edits; dotted address of an address field.
  virtual void SetText(int id, std::string_view text) = 0;
  // As SetText; a drop-down list gives its selected entry or "" when none is selected.
  // Read texts are cut at 31,999 bytes, between two characters.
  virtual std::string Text(int id) = 0;
  virtual void SetEnabled(int id, bool enabled) = 0;
  virtual bool IsEnabled(int id) = 0;
  // Check boxes and option buttons; choosing an option button clears the others of its group.
  virtual void SetChecked(int id, bool checked) = 0;
  virtual bool IsChecked(int id) = 0;
  // List boxes and drop-down lists.
  virtual void ClearEntries(int id) = 0;
  virtual void AddEntry(int id, std::string_view text) = 0;
  // An index outside the entries leaves none selected.
  virtual void SelectEntry(int id, int index) = 0;
  virtual int SelectedEntry(int id) = 0;  // -1 when none is selected
  virtual void SetFocus(int id) = 0;
  virtual void MoveControl(int id, int x, int y, int width, int height) = 0;

  // The log control.
  virtual bool LogIsEmpty(int id) = 0;
  // Inserts the text at the end in one colour; earlier text keeps its colours. Line feeds
  // inside the text start new lines. Past kLogLineLimit lines or kLogByteLimit bytes (a side
  // may hold up to a quarter more first) the oldest lines are dropped.
  virtual void AppendLogText(int id, std::string_view text, int32_t colour) = 0;
  // As AppendLogText of `before`, `name` and `after` in one colour, for a line of the
  // operator: its name drawn as no other run is (bold, in the log's background colour on a box
  // filled with `colour`), so that no name or colour a participant chooses can look like it.
  virtual void AppendOperatorText(int id, std::string_view before, std::string_view name,
                                  std::string_view after, int32_t colour) {
    AppendLogText(id, std::string(before) + std::string(name) + std::string(after), colour);
  }
  // Brings the last line into view while the reader follows the end (the view was at the end,
  // within a line). A reader who scrolled up keeps the view; a hint at the log's lower edge
  // counts the lines since, and takes the view to the end when clicked or on End.
  virtual void ScrollLogToEnd(int id) = 0;
  virtual void SetLogBackground(int id, int32_t colour) = 0;
  // The log lines and scrolls from BeginLogBatch to EndLogBatch go in at its end, all at
  // once: a pass relays its lines first and lays out and paints its log once, after. The
  // order of the lines stays as they came; a dialog or a Repaint puts in what is held first.
  virtual void BeginLogBatch() {}
  virtual void EndLogBatch() {}
  // False when no font can be made.
  virtual bool SetLogFont(int id, const LogFont& font) = 0;

  // Modal dialogs: each blocks the caller until the user answers; the window is disabled
  // meanwhile.
  virtual void ShowFatalError(std::string_view title, std::string_view text) = 0;
  // The name box: preset fully selected; confirm gives the text (at most 10,000
  // characters), Escape or closing gives "".
  virtual std::string AskName(std::string_view title, std::string_view prompt,
                              std::string_view preset) = 0;
  // The colour chooser, opened on `initial`; its 16 custom slots start black and are kept
  // for the life of the window. Gives the chosen colour, or -1 when cancelled.
  virtual int32_t ChooseColour(int32_t initial) = 0;
};

}  // namespace chat
