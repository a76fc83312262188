// The in-memory window: every call works on records under one mutex.
#include "platform/headless/headless_window.h"

#include <algorithm>
#include <utility>

#include "platform/announce_pacer.h"
#include "platform/net.h"

namespace chat {
namespace {

// Plays a whole window in memory: the program creates controls, appends log text and takes events,
// while the test clicks, types and reads back what happened. Test actions change a control's
// record and queue an event, which raises a wake signal so that a program blocked in WaitForInput
// comes back and fetches it with NextEvent. Log text goes either straight into the log or into
// batch_, which is emptied at the batch's end and before a repaint, a close or a dialog. Public
// calls take the mutex; the private helpers expect it to be held already.
constexpr std::size_t kReadLimit = kReadTextLimit;
constexpr std::size_t kJournalLimit = 50000;  // notes kept; the older half goes past it
constexpr std::size_t kWaitLimit = 1000;      // waits kept, the same way

// The address field's reading: four numbers 0 to 255, blank or missing parts read as 0.
std::string DottedAddress(std::string_view text) {
  std::string result;
  for (int part = 0; part < 4; ++part) {
    std::size_t dot = text.find('.');
    std::string_view field = text.substr(0, dot);
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    int value = 0;
    for (char c : field) {
      if (c < '0' || c > '9') break;
      value = std::min(255, value * 10 + (c - '0'));
    }
    if (part > 0) result += '.';
    result += std::to_string(value);
  }
  return result;
}

}  // namespace

HeadlessWindow::HeadlessWindow() {
  // Without a wake signal there is nothing to keep in the set, and WaitForInput falls back to
  // waiting on the sockets alone.
  if (wake_.watched() != 0) set_.Keep(wake_.watched());
}

HeadlessWindow::~HeadlessWindow() = default;

void HeadlessWindow::Enqueue(const WindowEvent& event) {
  events_.push_back(event);
  // One raised signal covers all events queued until WaitForInput clears it, so a burst of events
  // raises it once. If raising fails the flag stays false and the next event tries again.
  if (!signalled_) signalled_ = wake_.Raise();
}

// The pointer leads into entries_, so it holds only while the mutex is held and no control is
// added; a new one may move the whole array.
HeadlessWindow::Entry* HeadlessWindow::Find(int id) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [id](const Entry& e) { return e.control.id == id; });
  return it == entries_.end() ? nullptr : &*it;
}

const HeadlessWindow::Entry* HeadlessWindow::Find(int id) const {
  // Casting const away is harmless here because the other overload changes nothing; it saves a
  // second copy of the search.
  return const_cast<HeadlessWindow*>(this)->Find(id);
}

// Gives null for a control of another kind as well as for an unknown number, so the log calls need
// just one check.
HeadlessWindow::Entry* HeadlessWindow::FindLog(int id) {
  Entry* e = Find(id);
  return e != nullptr && e->control.kind == ControlKind::kLog ? e : nullptr;
}

const HeadlessWindow::Entry* HeadlessWindow::FindLog(int id) const {
  return const_cast<HeadlessWindow*>(this)->FindLog(id);
}

void HeadlessWindow::Note(std::string line) {
  if (journal_.size() >= kJournalLimit) {
    // Dropping 25000 notes at once keeps the cost low; erasing one from the front for each new
    // note would shift the whole journal every time.
    journal_.erase(journal_.begin(), journal_.begin() + kJournalLimit / 2);
  }
  journal_.push_back(std::move(line));
}

namespace {

// Drops the oldest lines once the log is a quarter past a limit, so trimming costs O(1) a
// line on average.
void TrimLog(HeadlessLog& log) {
  // The slack sets when trimming starts, not where it ends: with a limit of 1000 lines it would
  // start at 1251 and cut back to 1000.
  const bool tooManyLines = log.lines > kLogLineLimit + kLogLineLimit / 4;
  const bool tooLarge = log.plainText.size() > kLogByteLimit + kLogByteLimit / 4;
  if (!tooManyLines && !tooLarge) return;
  std::size_t cut = 0;
  int dropped = 0;
  // Cuts only just after a line feed, so the log still starts with a whole line. A last line
  // without a feed is kept even if it alone is over the byte limit.
  while (log.lines - dropped > kLogLineLimit || log.plainText.size() - cut > kLogByteLimit) {
    const std::size_t feed = log.plainText.find('\n', cut);
    if (feed == std::string::npos) break;
    cut = feed + 1;
    ++dropped;
  }
  log.plainText.erase(0, cut);
  log.lines -= dropped;
  log.droppedLines += dropped;
  // Takes the same bytes off the runs, so that joined together they still equal plainText. With
  // runs of 4, 3 and 6 bytes and a cut of 5, the first run goes, 1 byte is left to cut, and the
  // second run loses its first byte.
  std::size_t run = 0;
  while (run < log.runs.size() && cut >= log.runs[run].text.size()) {
    cut -= log.runs[run].text.size();
    ++run;
  }
  log.runs.erase(log.runs.begin(), log.runs.begin() + static_cast<std::ptrdiff_t>(run));
  if (!log.runs.empty()) log.runs.front().text.erase(0, cut);
}

}  // namespace

// A group is an unbroken row of option buttons in order of creation; any other control ends it.
// With label, option, option, check box, option, choosing index 2 clears index 1 and leaves index
// 4 alone. The index must be that of an option button.
void HeadlessWindow::ChooseOption(std::size_t index) {
  auto isOption = [this](std::size_t i) {
    return entries_[i].control.kind == ControlKind::kOptionButton;
  };
  std::size_t first = index;
  while (first > 0 && isOption(first - 1)) --first;
  for (std::size_t i = first; i < entries_.size() && isOption(i); ++i) {
    entries_[i].control.checked = i == index;
  }
}

bool HeadlessWindow::Open(const WindowSpec& spec) {
  std::lock_guard lock(mutex_);
  // Counted before the failure check, so that refused attempts show up too.
  ++state_.openAttempts;
  if (failOpen) return false;
  state_.open = true;
  state_.everOpened = true;
  state_.title = spec.title;
  state_.x = spec.x;
  state_.y = spec.y;
  state_.innerWidth = spec.innerWidth;
  state_.innerHeight = spec.innerHeight;
  state_.minInnerWidth = spec.minInnerWidth;
  state_.minInnerHeight = spec.minInnerHeight;
  // The opening size is also sent as an event, so the program can lay out its controls by the same
  // path as for a later resize.
  WindowEvent resize;
  resize.kind = WindowEvent::Kind::kResize;
  resize.width = spec.innerWidth;
  resize.height = spec.innerHeight;
  Enqueue(resize);
  Note("open " + state_.title);
  return true;
}

void HeadlessWindow::Close() {
  std::lock_guard lock(mutex_);
  // Text still held by a batch goes into its log before the window is marked closed, so a test
  // finds the last lines there.
  PutInHeld(batch_.TakeKeepingOpen());
  state_.open = false;
  state_.closed = true;
  Note("close");
}

WindowEvent HeadlessWindow::NextEvent() {
  std::lock_guard lock(mutex_);
  // An empty queue gives a default event and is not counted. The wake signal is left alone here;
  // WaitForInput clears it once the queue is empty.
  if (events_.empty()) return {};
  WindowEvent event = events_.front();
  events_.pop_front();
  ++eventsTaken_;
  return event;
}

void HeadlessWindow::WaitForInput(std::span<SocketInterest> sockets, uint32_t timeoutMs) {
  bool eventQueued = false;
  {
    // The lock covers only the records and the signal. It must be released before the wait below,
    // or no other thread could queue the event that ends it.
    std::lock_guard lock(mutex_);
    if (waits_.size() >= kWaitLimit) waits_.erase(waits_.begin(), waits_.begin() + kWaitLimit / 2);
    waits_.push_back({timeoutMs, sockets.size()});
    eventQueued = !events_.empty();
    // The signal of events already taken; one queued from now on signals afresh.
    if (!eventQueued && signalled_) {
      wake_.Clear();
      signalled_ = false;
    }
  }
  // With an event queued the sockets are only looked at, so that a stream of events cannot
  // keep their answer from the program.
  const int limit = eventQueued ? 0 : static_cast<int>(timeoutMs);
  if (wake_.watched() == 0 || !set_.usable()) {
    NetWaitReady(sockets, limit);
    return;
  }
  // The set has to match this call's sockets before it is waited on, as the list may differ from
  // one call to the next.
  set_.Sync(sockets);
  set_.Wait(sockets, limit);
}

void HeadlessWindow::AddReturnShortcut(int id) {
  std::lock_guard lock(mutex_);
  shortcuts_.push_back(id);
  Note("shortcut " + std::to_string(id));
}

void HeadlessWindow::Repaint() {
  std::lock_guard lock(mutex_);
  PutInHeld(batch_.TakeKeepingOpen());
  ++state_.repaints;
  Note("repaint");
}

void HeadlessWindow::AskForAttention() {
  std::lock_guard lock(mutex_);
  ++state_.attentionRequests;
  Note("attention");
}

void HeadlessWindow::SetAccessibleName(int id, std::string_view name,
                                       std::string_view description) {
  std::lock_guard lock(mutex_);
  if (Entry* e = Find(id)) {
    e->control.accessibleName = name;
    e->control.accessibleDescription = description;
  }
}

void HeadlessWindow::LinkLabel(int labelId, int controlId) {
  std::lock_guard lock(mutex_);
  // The link is made only if both controls exist and the label is static text; otherwise the call
  // changes nothing.
  const Entry* label = Find(labelId);
  Entry* e = Find(controlId);
  if (label != nullptr && label->control.kind == ControlKind::kStaticText && e != nullptr) {
    e->control.labelId = labelId;
  }
}

void HeadlessWindow::PlaceTabStopAfter(int id, int previousId) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(id);
  // Both controls must exist and differ, so none can follow itself. Only the wish is recorded;
  // entries_ keeps its order, on which the option groups depend.
  if (e != nullptr && id != previousId && Find(previousId) != nullptr) {
    e->control.tabStopAfter = previousId;
  }
}

void HeadlessWindow::Announce(std::string_view text) {
  std::lock_guard lock(mutex_);
  // Nothing is recorded while the window is not open.
  if (!state_.open || text.empty()) return;
  // The latest ones only, as the log keeps its latest lines: a host run by a load tool would
  // otherwise keep every line of a flood here.
  std::vector<std::string>& said = state_.announcements;
  said.emplace_back(text);
  // Lets the list run a quarter over before cutting it back to the latest kAnnouncementsKept, so
  // that most calls erase nothing.
  if (said.size() > kAnnouncementsKept + kAnnouncementsKept / 4) {
    said.erase(said.begin(), said.end() - kAnnouncementsKept);
  }
}

void HeadlessWindow::AnnounceOperator(std::string_view text) {
  // The empty check comes before the wording is added, since Announce would see only the finished
  // text. No lock is taken here because Announce takes it.
  if (!text.empty()) Announce(OperatorAnnouncement(text));
}

void HeadlessWindow::CreateControl(const ControlSpec& spec) {
  std::lock_guard lock(mutex_);
  // A number already taken keeps the control made first, as on every side of the seam.
  if (Find(spec.id) != nullptr) return;
  Entry entry;
  entry.control.id = spec.id;
  entry.control.kind = spec.kind;
  entry.control.x = spec.x;
  entry.control.y = spec.y;
  entry.control.width = spec.width;
  entry.control.height = spec.height;
  entry.control.text = spec.text;
  entries_.push_back(std::move(entry));
  Note("create " + std::to_string(spec.id));
}

void HeadlessWindow::SetText(int id, std::string_view text) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(id);
  if (e == nullptr) return;
  // For a log or a drop-down list this is not what Text() returns: that comes from the log's own
  // text or from the chosen entry.
  e->control.text = text;
  Note("text " + std::to_string(id) + " " + std::string(text));
}

std::string HeadlessWindow::Text(int id) {
  std::lock_guard lock(mutex_);
  const Entry* e = Find(id);
  if (e == nullptr) return "";
  const HeadlessControl& c = e->control;
  std::string text;
  switch (c.kind) {
    case ControlKind::kDropDownList:
      // The index needs no upper check: SelectEntry and Choose store only existing ones,
      // ClearEntries resets it to -1, and AddEntry only adds at the end.
      if (c.selection >= 0) text = c.entries[static_cast<std::size_t>(c.selection)];
      break;
    case ControlKind::kAddressField:
      text = DottedAddress(c.text);
      break;
    case ControlKind::kLog:
      text = e->log.plainText;
      break;
    default:
      text = c.text;
  }
  if (text.size() > kReadLimit) {
    // Cut between two characters, as the real windows do.
    std::size_t end = kReadLimit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    // If the limit falls on the second byte of a two-byte character, the loop steps back one byte
    // and the whole character is left out.
    text.resize(end);
  }
  return text;
}

void HeadlessWindow::SetEnabled(int id, bool enabled) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(id);
  if (e == nullptr) return;
  e->control.enabled = enabled;
  Note("enable " + std::to_string(id) + (enabled ? " 1" : " 0"));
}

bool HeadlessWindow::IsEnabled(int id) {
  std::lock_guard lock(mutex_);
  const Entry* e = Find(id);
  return e != nullptr && e->control.enabled;
}

void HeadlessWindow::SetChecked(int id, bool checked) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(id);
  if (e == nullptr) return;
  // Checking an option button clears the rest of its group. Unchecking one touches that button
  // alone, so a group can end up with none chosen. Unlike Click, this queues no event.
  if (checked && e->control.kind == ControlKind::kOptionButton) {
    ChooseOption(static_cast<std::size_t>(e - entries_.data()));
  } else {
    e->control.checked = checked;
  }
  Note("check " + std::to_string(id) + (checked ? " 1" : " 0"));
}

bool HeadlessWindow::IsChecked(int id) {
  std::lock_guard lock(mutex_);
  const Entry* e = Find(id);
  return e != nullptr && e->control.checked;
}

void HeadlessWindow::ClearEntries(int id) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(id);
  if (e == nullptr) return;
  e->control.entries.clear();
  // The old index would point past the end of the emptied list.
  e->control.selection = -1;
  Note("clear " + std::to_string(id));
}

void HeadlessWindow::AddEntry(int id, std::string_view text) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(id);
  if (e == nullptr) return;
  e->control.entries.emplace_back(text);
  Note("add " + std::to_string(id) + " " + std::string(text));
}

void HeadlessWindow::SelectEntry(int id, int index) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(id);
  if (e == nullptr) return;
  const bool inside = index >= 0 && static_cast<std::size_t>(index) < e->control.entries.size();
  // An index outside the list clears the selection: with 3 entries, index 3 gives -1, while the
  // journal still notes the 3 that was asked for.
  e->control.selection = inside ? index : -1;
  Note("select " + std::to_string(id) + " " + std::to_string(index));
}

int HeadlessWindow::SelectedEntry(int id) {
  std::lock_guard lock(mutex_);
  const Entry* e = Find(id);
  return e == nullptr ? -1 : e->control.selection;
}

void HeadlessWindow::SetFocus(int id) {
  std::lock_guard lock(mutex_);
  // An unknown number leaves the focus where it was; a known one takes it from every other
  // control.
  if (Find(id) == nullptr) return;
  for (Entry& e : entries_) e.control.focused = e.control.id == id;
  Note("focus " + std::to_string(id));
}

void HeadlessWindow::MoveControl(int id, int x, int y, int width, int height) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(id);
  if (e == nullptr) return;
  e->control.x = x;
  e->control.y = y;
  e->control.width = width;
  e->control.height = height;
  Note("move " + std::to_string(id) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
       std::to_string(width) + " " + std::to_string(height));
}

bool HeadlessWindow::LogIsEmpty(int id) {
  std::lock_guard lock(mutex_);
  const Entry* e = FindLog(id);
  // Text waiting in a batch counts as present although the log doesn't show it yet, so a caller in
  // mid-batch gets the same answer as without one. A missing log counts as empty.
  return e == nullptr || (e->log.plainText.empty() && !batch_.HoldsText(id));
}

void HeadlessWindow::PutIn(Entry& e, std::string_view text, int32_t colour, bool operatorName) {
  e.log.runs.push_back({std::string(text), colour, operatorName});
  // The count is the number of line feeds plus one: "a\nb\n" put into an empty log gives 3. It has
  // to be up to date before TrimLog, which goes by it.
  if (e.log.plainText.empty()) e.log.lines = 1;
  e.log.lines += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  e.log.plainText += text;
  TrimLog(e.log);
  // New text lies below the view until the scroll that follows, so a test can tell an append
  // without a scroll.
  e.log.scrolledToEnd = false;
  Note((operatorName ? "mark " : "append ") + std::to_string(e.control.id));
}

void HeadlessWindow::ScrollIn(Entry& e) {
  // Mimics a reader who has scrolled up: the view stays put and each scroll call adds one to the
  // unseen count, however many line feeds the text had.
  if (e.log.following) {
    e.log.scrolledToEnd = true;
  } else {
    ++e.log.unseenLines;
  }
  ++e.log.scrollCalls;
  Note("scroll " + std::to_string(e.control.id));
}

void HeadlessWindow::AppendLogText(int id, std::string_view text, int32_t colour) {
  std::lock_guard lock(mutex_);
  Entry* e = FindLog(id);
  if (e == nullptr || text.empty()) return;
  // Hold says whether the batch took the text; if it didn't, the text goes in at once.
  if (!batch_.Hold(id, text, colour)) PutIn(*e, text, colour);
}

void HeadlessWindow::AppendOperatorText(int id, std::string_view before, std::string_view name,
                                        std::string_view after, int32_t colour) {
  std::lock_guard lock(mutex_);
  Entry* e = FindLog(id);
  if (e == nullptr) return;
  // The line goes in as up to three runs of one colour, only the name being marked as the
  // operator's. Empty parts are left out, so a line with nothing before the name gives a "mark"
  // note and then an "append".
  for (const LogRun& run :
       {LogRun{std::string(before), colour}, LogRun{std::string(name), colour, true},
        LogRun{std::string(after), colour}}) {
    if (run.text.empty()) continue;
    if (!batch_.Hold(id, run.text, colour, run.operatorName)) {
      PutIn(*e, run.text, colour, run.operatorName);
    }
  }
}

void HeadlessWindow::ScrollLogToEnd(int id) {
  std::lock_guard lock(mutex_);
  Entry* e = FindLog(id);
  if (e == nullptr) return;
  // The scroll is held along with the text, or it would run ahead of lines still waiting in the
  // batch.
  if (!batch_.HoldScroll(id)) ScrollIn(*e);
}

void HeadlessWindow::BeginLogBatch() {
  std::lock_guard lock(mutex_);
  batch_.Open();
}

void HeadlessWindow::EndLogBatch() {
  std::lock_guard lock(mutex_);
  PutInHeld(batch_.Take());
}

// Puts each log's runs in first and then repeats its scrolls. Three runs and two scrolls give
// three text notes, two scroll notes and one batch note ending in 3; if the reader has scrolled
// away, the unseen count rises by 2.
void HeadlessWindow::PutInHeld(const std::vector<HeldLog>& held) {
  for (const HeldLog& log : held) {
    Entry* e = FindLog(log.id);
    if (e == nullptr) continue;
    for (const HeldRun& run : log.runs) PutIn(*e, run.text, run.colour, run.operatorName);
    for (int i = 0; i < log.scrolls; ++i) ScrollIn(*e);
    // Scrolls alone don't count as a batch.
    if (log.runs.empty()) continue;
    ++e->log.batches;
    e->log.lastBatchRuns = static_cast<int>(log.runs.size());
    Note("batch " + std::to_string(log.id) + " " + std::to_string(log.runs.size()));
  }
}

void HeadlessWindow::SetLogBackground(int id, int32_t colour) {
  std::lock_guard lock(mutex_);
  Entry* e = FindLog(id);
  if (e == nullptr) return;
  e->log.background = colour;
  Note("background " + std::to_string(id) + " " + std::to_string(colour));
}

bool HeadlessWindow::SetLogFont(int id, const LogFont& font) {
  std::lock_guard lock(mutex_);
  // Noted before the failure check, so a refused font shows in the journal too.
  Note("font " + std::to_string(id) + " " + std::string(font.family) + " " +
       std::to_string(font.points));
  if (failFont) return false;
  if (Entry* e = FindLog(id)) {
    e->log.fontFamily = font.family;
    e->log.fontPoints = font.points;
  }
  return true;
}

void HeadlessWindow::ShowFatalError(std::string_view title, std::string_view text) {
  std::lock_guard lock(mutex_);
  // Held lines are put in first, so that the log is complete at the moment the dialog appears. The
  // same step opens the other two dialogs.
  PutInHeld(batch_.TakeKeepingOpen());
  HeadlessDialog dialog;
  dialog.kind = HeadlessDialog::Kind::kFatalError;
  dialog.title = title;
  dialog.text = text;
  // Tells a dialog shown while the window was open from one shown before or after.
  dialog.windowOpen = state_.open;
  dialogs_.push_back(std::move(dialog));
  Note("dialog error");
}

std::string HeadlessWindow::AskName(std::string_view title, std::string_view prompt,
                                    std::string_view preset) {
  std::lock_guard lock(mutex_);
  PutInHeld(batch_.TakeKeepingOpen());
  HeadlessDialog dialog;
  dialog.kind = HeadlessDialog::Kind::kName;
  dialog.title = title;
  dialog.text = prompt;
  dialog.preset = preset;
  dialog.windowOpen = state_.open;
  dialogs_.push_back(std::move(dialog));
  Note("dialog name");
  // The call never waits for an answer, so a test must queue names beforehand. They are used up in
  // order, and with none left the answer is empty.
  if (names_.empty()) return "";
  std::string name = std::move(names_.front());
  names_.pop_front();
  return name;
}

int32_t HeadlessWindow::ChooseColour(int32_t initial) {
  std::lock_guard lock(mutex_);
  PutInHeld(batch_.TakeKeepingOpen());
  HeadlessDialog dialog;
  dialog.kind = HeadlessDialog::Kind::kColour;
  dialog.initialColour = initial;
  dialog.windowOpen = state_.open;
  dialogs_.push_back(std::move(dialog));
  Note("dialog colour");
  // With no colour queued the answer is -1, which stands for no colour chosen.
  if (colours_.empty()) return -1;
  int32_t colour = colours_.front();
  colours_.pop_front();
  return colour;
}

// Queues the event as given and leaves the controls as they are; Click, Choose and Resize also
// update the records that go with theirs.
void HeadlessWindow::PushEvent(const WindowEvent& event) {
  std::lock_guard lock(mutex_);
  Enqueue(event);
}

bool HeadlessWindow::Click(int id) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(id);
  // A missing or disabled control swallows the click: no state changes, no event is queued, and
  // the caller gets false.
  if (e == nullptr || !e->control.enabled) return false;
  if (e->control.kind == ControlKind::kCheckBox) e->control.checked = !e->control.checked;
  if (e->control.kind == ControlKind::kOptionButton) {
    // Choosing the button that is already chosen changes nothing, but the event below is still
    // queued.
    ChooseOption(static_cast<std::size_t>(e - entries_.data()));
  }
  WindowEvent event;
  event.kind = WindowEvent::Kind::kControl;
  event.id = id;
  Enqueue(event);
  return true;
}

bool HeadlessWindow::Choose(int id, int index) {
  std::lock_guard lock(mutex_);
  Entry* e = Find(id);
  // Stricter than SelectEntry: a bad index is refused and the old selection stays, since a user
  // can't pick an entry that isn't there.
  if (e == nullptr || !e->control.enabled || e->control.kind != ControlKind::kDropDownList ||
      index < 0 || static_cast<std::size_t>(index) >= e->control.entries.size()) {
    return false;
  }
  e->control.selection = index;
  WindowEvent event;
  event.kind = WindowEvent::Kind::kControl;
  event.id = id;
  Enqueue(event);
  return true;
}

bool HeadlessWindow::PressReturn() {
  std::lock_guard lock(mutex_);
  WindowEvent event;
  // A focused button takes Return as its own press, as the real windows do.
  for (const Entry& e : entries_) {
    // A focused button that is disabled is passed over, and Return goes to the shortcut instead.
    if (e.control.focused && e.control.enabled && e.control.kind == ControlKind::kPushButton) {
      event.kind = WindowEvent::Kind::kControl;
      event.id = e.control.id;
      Enqueue(event);
      return true;
    }
  }
  if (shortcuts_.empty()) return false;
  event.kind = WindowEvent::Kind::kShortcut;
  // With several shortcuts the one added first gets the key.
  event.id = shortcuts_.front();
  Enqueue(event);
  return true;
}

void HeadlessWindow::Resize(int width, int height) {
  std::lock_guard lock(mutex_);
  // The new size is stored as given; the minimum size in state_ is not applied.
  state_.innerWidth = width;
  state_.innerHeight = height;
  WindowEvent event;
  event.kind = WindowEvent::Kind::kResize;
  event.width = width;
  event.height = height;
  Enqueue(event);
}

// Only asks: the window stays open in the records until the program takes the event and calls
// Close.
void HeadlessWindow::RequestClose() {
  std::lock_guard lock(mutex_);
  WindowEvent event;
  event.kind = WindowEvent::Kind::kClose;
  Enqueue(event);
}

void HeadlessWindow::ScrollLogAway(int id) {
  std::lock_guard lock(mutex_);
  if (Entry* e = FindLog(id)) {
    e->log.scrolledToEnd = false;
    // From here on scroll calls add to the unseen count instead of moving the view, until
    // JumpLogToEnd.
    e->log.following = false;
  }
}

void HeadlessWindow::JumpLogToEnd(int id) {
  std::lock_guard lock(mutex_);
  if (Entry* e = FindLog(id)) {
    e->log.scrolledToEnd = true;
    e->log.following = true;
    e->log.unseenLines = 0;
  }
}

void HeadlessWindow::QueueName(std::string name) {
  std::lock_guard lock(mutex_);
  names_.push_back(std::move(name));
}

void HeadlessWindow::QueueColour(int32_t colour) {
  std::lock_guard lock(mutex_);
  colours_.push_back(colour);
}

// Like the other getters below, returns a copy made under the lock, so the test can examine it
// while the program carries on.
HeadlessWindowState HeadlessWindow::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::optional<HeadlessControl> HeadlessWindow::Control(int id) const {
  std::lock_guard lock(mutex_);
  const Entry* e = Find(id);
  if (e == nullptr) return std::nullopt;
  return e->control;
}

std::vector<int> HeadlessWindow::ControlIds() const {
  std::lock_guard lock(mutex_);
  std::vector<int> ids;
  for (const Entry& e : entries_) ids.push_back(e.control.id);
  return ids;
}

HeadlessLog HeadlessWindow::Log(int id) const {
  std::lock_guard lock(mutex_);
  const Entry* e = FindLog(id);
  // An unknown number, or a control that isn't a log, gives a default log rather than an error.
  return e == nullptr ? HeadlessLog{} : e->log;
}

bool HeadlessWindow::LogEndsWith(int id, std::string_view text) const {
  std::lock_guard lock(mutex_);
  const Entry* e = FindLog(id);
  // Compares in place under the lock, which spares a test that polls for a line from copying the
  // whole log each time. Text still held in a batch is not seen.
  return e != nullptr && std::string_view(e->log.plainText).ends_with(text);
}

std::vector<int> HeadlessWindow::Shortcuts() const {
  std::lock_guard lock(mutex_);
  return shortcuts_;
}

std::vector<HeadlessDialog> HeadlessWindow::Dialogs() const {
  std::lock_guard lock(mutex_);
  return dialogs_;
}

int HeadlessWindow::PendingEvents() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(events_.size());
}

std::vector<HeadlessWait> HeadlessWindow::Waits() const {
  std::lock_guard lock(mutex_);
  // Holds the latest waits only: when 1000 are kept, the next wait first drops the older 500.
  return waits_;
}

int HeadlessWindow::EventsTaken() const {
  std::lock_guard lock(mutex_);
  return eventsTaken_;
}

std::vector<std::string> HeadlessWindow::Journal() const {
  std::lock_guard lock(mutex_);
  // A long run loses its oldest notes, so positions in the journal shift once the limit has been
  // reached.
  return journal_;
}

}  // namespace chat
