// The Qt window: controls by kind, the event queue, the log's colours and scrolling, and
// the modal dialogs.
#include "platform/qt/qt_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTextDocument>
#include <QThreadPool>
#include <cmath>
#include <utility>

#include "platform/display_colour.h"
#include "platform/net.h"
#include "platform/qt/accessibility.h"
#include "platform/qt/address_field.h"
#include "platform/qt/caption_fit.h"
#include "platform/qt/control_widgets.h"
#include "platform/qt/input_wait.h"
#include "platform/qt/log_view.h"
#include "platform/qt/qt_colours.h"
#include "platform/qt/utf8.h"

namespace chat {
namespace {

constexpr std::size_t kReadLimit = kReadTextLimit;
constexpr int kControlPoints = 8;  // size of the controls' font

WindowEvent Event(WindowEvent::Kind kind, int id = 0) {
  WindowEvent event;
  event.kind = kind;
  event.id = id;
  return event;
}

// The system's monospace face when Qt knows it as one, else the first scalable face that is;
// some desktops' monospace default mixes in glyphs of other widths.
QFont MonospaceFont() {
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontInfo(fixed).fixedPitch()) return fixed;
  for (const QString& family : QFontDatabase::families()) {
    if (!QFontDatabase::isFixedPitch(family) || !QFontDatabase::isSmoothlyScalable(family) ||
        QFontDatabase::isPrivateFamily(family)) {
      continue;
    }
    const QFont candidate(family);
    if (QFontInfo(candidate).fixedPitch()) return candidate;
  }
  return fixed;
}

// A size in points as whole pixels of the screen's vertical resolution.
int PixelsOf(int points, const QScreen* screen) {
  const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
  return static_cast<int>(std::lround(points * dpi / 72.0));
}

}  // namespace

// The top-level widget: turns size changes and close requests into queued events.
class QtWindow::Frame final : public QWidget {
 public:
  explicit Frame(QtWindow& owner) : owner_(owner) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    WindowEvent resize = Event(WindowEvent::Kind::kResize);
    resize.width = event->size().width();
    resize.height = event->size().height();
    owner_.Queue(resize);
  }
  // The program decides whether to close; the window stays until it calls Close.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    owner_.Queue(Event(WindowEvent::Kind::kClose));
  }

 private:
  QtWindow& owner_;
};

QtWindow::QtWindow() { customColours_.fill(QColor(Qt::black)); }

QtWindow::~QtWindow() { Close(); }

bool QtWindow::Open(const WindowSpec& spec) {
  if (frame_ != nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    return false;
  }
  InstallAccessibility();
  // Qt hands every tall fill (a scroll bar, a whole view) to its global pool in strips of 64
  // rows and waits for them: for our small widgets waking the pool's threads costs more than
  // the fill. One thread keeps the hand-off and drops the wake-ups.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
  frame_ = std::make_unique<Frame>(*this);
  announcer_ = std::make_unique<Announcer>(frame_.get());
  frame_->setWindowTitle(FromUtf8(spec.title));
  frame_->setBackgroundRole(QPalette::Button);
  frame_->setAutoFillBackground(true);
  // The control tables are measured for the small interface font of 8 points; the
  // desktop's larger one would clip captions such as "Port-Number:".
  QFont controls = QApplication::font();
  controls.setPixelSize(PixelsOf(kControlPoints, ScreenOf(nullptr)));
  frame_->setFont(controls);
  frame_->move(spec.x, spec.y);
  frame_->setMinimumSize(spec.minInnerWidth, spec.minInnerHeight);
  frame_->resize(spec.innerWidth, spec.innerHeight);
  frame_->show();  // delivers the first resize event
  return true;
}

void QtWindow::Close() {
  batch_.Take();
  if (frame_ == nullptr) return;
  frame_->hide();
  controls_.clear();
  events_.clear();
  lastTabStop_ = nullptr;
  lastOption_ = nullptr;
  returnShortcut_ = nullptr;
  enterShortcut_ = nullptr;
  announcer_.reset();
  frame_.reset();
}

WindowEvent QtWindow::NextEvent() {
  // Right after a wait that ended in Qt's dispatcher, what Qt had is queued already.
  const bool handled = std::exchange(waitHandledEvents_, false);
  if (!handled && QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
  if (events_.empty()) return {};
  WindowEvent event = events_.front();
  events_.pop_front();
  return event;
}

void QtWindow::Queue(const WindowEvent& event) { events_.push_back(event); }

void QtWindow::WaitForInput(std::span<SocketInterest> sockets, uint32_t timeoutMs) {
  if (inputWait_ == nullptr) inputWait_ = std::make_unique<InputWait>();
  waitHandledEvents_ = inputWait_->Wait(sockets, timeoutMs, [this] { return !events_.empty(); });
}

void QtWindow::Repaint() {
  PutInHeld();
  if (frame_ == nullptr || QCoreApplication::instance() == nullptr) return;
  for (LogView* log : frame_->findChildren<LogView*>()) log->DrawHeld();
  // Input waits for the next pass; what Qt's signals queue meanwhile stays queued.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtWindow::AskForAttention() {
  if (frame_ == nullptr || frame_->isActiveWindow()) return;
  QApplication::alert(frame_.get());
  ++alertsRaised_;
}

void QtWindow::AddReturnShortcut(int id) {
  if (frame_ == nullptr) return;
  shortcutId_ = id;
  if (returnShortcut_ != nullptr) return;
  // The keypad's Enter carries the keypad modifier, which the shortcut map looks past.
  returnShortcut_ = new QShortcut(QKeySequence(Qt::Key_Return), frame_.get());
  enterShortcut_ = new QShortcut(QKeySequence(Qt::Key_Enter), frame_.get());
  for (QShortcut* shortcut : {returnShortcut_, enterShortcut_}) {
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, frame_.get(), [this] {
      // A focused button takes Return as a press of its own, as on Windows.
      auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
      if (button != nullptr && button->window() == frame_.get()) {
        button->click();
        return;
      }
      Queue(Event(WindowEvent::Kind::kShortcut, shortcutId_));
    });
  }
  // An open drop-down list and the find row keep their own Escape.
  escapeShortcut_ = new QShortcut(QKeySequence(Qt::Key_Escape), frame_.get());
  escapeShortcut_->setContext(Qt::WindowShortcut);
  QObject::connect(escapeShortcut_, &QShortcut::activated, frame_.get(),
                   [this] { Queue(Event(WindowEvent::Kind::kEscape)); });
}

const QtWindow::Control* QtWindow::Find(int id) const {
  for (const Control& c : controls_) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

QtWindow::Control* QtWindow::Find(int id) {
  return const_cast<Control*>(std::as_const(*this).Find(id));
}

template <typename T>
T* QtWindow::Widget(int id) {
  Control* c = Find(id);
  return c != nullptr ? qobject_cast<T*>(c->widget) : nullptr;
}

QWidget* QtWindow::widget() const { return frame_.get(); }

QWidget* QtWindow::control(int id) const {
  const Control* c = Find(id);
  return c != nullptr ? c->widget : nullptr;
}

void QtWindow::AddToTabChain(QWidget* widget) {
  if (lastTabStop_ != nullptr) QWidget::setTabOrder(lastTabStop_, widget);
  lastTabStop_ = widget;
}

void QtWindow::SetAccessibleName(int id, std::string_view name, std::string_view description) {
  Control* c = Find(id);
  if (c == nullptr) return;
  c->widget->setAccessibleName(FromUtf8(name));
  c->widget->setAccessibleDescription(FromUtf8(description));
  // Qt gives a combo box its chosen entry as its name on Linux, its label by relation: a
  // hidden label carries the name there.
  if (c->kind == ControlKind::kDropDownList && !name.empty()) {
    auto* label = new QLabel(FromUtf8(name), frame_.get());
    label->hide();
    label->setBuddy(c->widget);
  }
}

void QtWindow::LinkLabel(int labelId, int controlId) {
  auto* label = Widget<QLabel>(labelId);
  Control* c = Find(controlId);
  if (label != nullptr && c != nullptr) label->setBuddy(c->widget);
}

void QtWindow::PlaceTabStopAfter(int id, int previousId) {
  Control* c = Find(id);
  Control* previous = Find(previousId);
  if (c == nullptr || previous == nullptr || c == previous) return;
  QWidget::setTabOrder(previous->widget, c->widget);
}

void QtWindow::Announce(std::string_view text) {
  if (announcer_ != nullptr && !text.empty()) announcer_->Announce(text);
}

void QtWindow::AnnounceOperator(std::string_view text) {
  if (announcer_ != nullptr && !text.empty()) announcer_->AnnounceOperator(text);
}

void QtWindow::CreateControl(const ControlSpec& spec) {
  if (frame_ == nullptr || Find(spec.id) != nullptr) return;
  const int id = spec.id;
  QWidget* widget = MakeControlWidget(
      spec, frame_.get(), [this, id] { Queue(Event(WindowEvent::Kind::kControl, id)); },
      lastOption_);
  if (spec.kind != ControlKind::kOptionButton) lastOption_ = nullptr;
  // The address field goes in as a whole, its own fields behind it, so that Tab leaves it
  // from any of them.
  if (widget->focusPolicy() != Qt::NoFocus) AddToTabChain(widget);
  widget->setGeometry(spec.x, spec.y, spec.width, spec.height);
  FitCaption(widget);
  widget->show();
  controls_.push_back({spec.id, spec.kind, widget});
}

void QtWindow::SetText(int id, std::string_view text) {
  Control* c = Find(id);
  if (c == nullptr) return;
  SetControlText(c->kind, c->widget, FromUtf8(text));
  FitCaption(c->widget);
}

std::string QtWindow::Text(int id) {
  const Control* c = Find(id);
  if (c == nullptr) return "";
  return ToUtf8(ControlText(c->kind, c->widget), kReadLimit);
}

void QtWindow::SetEnabled(int id, bool enabled) {
  if (Control* c = Find(id)) c->widget->setEnabled(enabled);
}

bool QtWindow::IsEnabled(int id) {
  Control* c = Find(id);
  return c != nullptr && c->widget->isEnabled();
}

void QtWindow::SetChecked(int id, bool checked) {
  Control* c = Find(id);
  if (c == nullptr) return;
  if (c->kind == ControlKind::kCheckBox || c->kind == ControlKind::kOptionButton) {
    qobject_cast<QAbstractButton*>(c->widget)->setChecked(checked);
  }
}

bool QtWindow::IsChecked(int id) {
  Control* c = Find(id);
  if (c == nullptr) return false;
  if (c->kind != ControlKind::kCheckBox && c->kind != ControlKind::kOptionButton) return false;
  return qobject_cast<QAbstractButton*>(c->widget)->isChecked();
}

void QtWindow::ClearEntries(int id) {
  if (auto* list = Widget<QListWidget>(id)) list->clear();
  if (auto* combo = Widget<QComboBox>(id)) combo->clear();
}

void QtWindow::AddEntry(int id, std::string_view text) {
  if (auto* list = Widget<QListWidget>(id)) list->addItem(FromUtf8(text));
  if (auto* combo = Widget<QComboBox>(id)) {
    // Qt chooses the first entry of an empty combo box by itself; ours stays unchosen.
    const int chosen = combo->currentIndex();
    combo->addItem(FromUtf8(text));
    combo->setCurrentIndex(chosen);
  }
}

void QtWindow::SelectEntry(int id, int index) {
  if (auto* list = Widget<QListWidget>(id)) {
    if (index >= 0 && index < list->count()) {
      list->setCurrentRow(index);
    } else {
      list->selectionModel()->clear();
    }
  }
  if (auto* combo = Widget<QComboBox>(id)) {
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
  }
}

int QtWindow::SelectedEntry(int id) {
  if (auto* list = Widget<QListWidget>(id)) {
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.front().row();
  }
  if (auto* combo = Widget<QComboBox>(id)) return combo->currentIndex();
  return -1;
}

void QtWindow::SetFocus(int id) {
  if (Control* c = Find(id)) c->widget->setFocus(Qt::OtherFocusReason);
}

void QtWindow::MoveControl(int id, int x, int y, int width, int height) {
  if (Control* c = Find(id)) {
    c->widget->setGeometry(x, y, width, height);
    FitCaption(c->widget);
  }
}

bool QtWindow::LogIsEmpty(int id) {
  auto* log = Widget<QPlainTextEdit>(id);
  return log == nullptr || (log->document()->isEmpty() && !batch_.HoldsText(id));
}

namespace {

QTextCharFormat LogFormat(const QColor& colour) {
  QTextCharFormat format;
  format.setForeground(colour);
  return format;
}

// The operator's name: bold, in the log's own background on a box of the colour.
QTextCharFormat MarkFormat(const LogView& log, const QColor& colour) {
  QTextCharFormat format;
  format.setFontWeight(QFont::Bold);
  format.setForeground(log.palette().color(QPalette::Base));
  format.setBackground(colour);
  return format;
}

}  // namespace

// The log is black; a colour too dark for it is drawn lighter, the number stays as chosen.
QColor QtWindow::Readable(int32_t colour) {
  if (readable_.size() >= 4096) readable_.clear();  // a room of ever new colours
  const auto [at, added] = readable_.try_emplace(colour);
  if (added) at->second = ColourOf(ReadableOnBlack(colour));
  return at->second;
}

void QtWindow::AppendLogText(int id, std::string_view text, int32_t colour) {
  auto* log = Widget<LogView>(id);
  if (log == nullptr || text.empty()) return;
  if (!batch_.Hold(id, text, colour)) log->AppendRun(FromUtf8(text), LogFormat(Readable(colour)));
}

void QtWindow::AppendOperatorText(int id, std::string_view before, std::string_view name,
                                  std::string_view after, int32_t colour) {
  auto* log = Widget<LogView>(id);
  if (log == nullptr) return;
  AppendLogText(id, before, colour);
  if (!name.empty() && !batch_.Hold(id, name, colour, true)) {
    log->AppendRun(FromUtf8(name), MarkFormat(*log, Readable(colour)));
  }
  AppendLogText(id, after, colour);
}

void QtWindow::ScrollLogToEnd(int id) {
  auto* log = Widget<LogView>(id);
  if (log != nullptr && !batch_.HoldScroll(id)) log->FollowEnd();
}

void QtWindow::BeginLogBatch() { batch_.Open(); }

void QtWindow::EndLogBatch() {
  PutInHeld();
  batch_.Take();
}

void QtWindow::PutInHeld() {
  for (const HeldLog& held : batch_.TakeKeepingOpen()) {
    auto* log = Widget<LogView>(held.id);
    if (log == nullptr) continue;
    std::vector<std::pair<QString, QTextCharFormat>> runs;
    runs.reserve(held.runs.size());
    for (const HeldRun& run : held.runs) {
      runs.emplace_back(FromUtf8(run.text), run.operatorName
                                                ? MarkFormat(*log, Readable(run.colour))
                                                : LogFormat(Readable(run.colour)));
    }
    if (!runs.empty()) log->AppendRuns(runs);
    log->FollowEnd(held.scrolls);
  }
}

void QtWindow::SetLogBackground(int id, int32_t colour) {
  auto* log = Widget<QPlainTextEdit>(id);
  if (log == nullptr) return;
  QPalette palette = log->palette();
  palette.setColor(QPalette::Base, ColourOf(colour));
  log->setPalette(palette);
}

bool QtWindow::SetLogFont(int id, const LogFont& font) {
  if (QFontDatabase::families().isEmpty()) return false;
  const int pixels = PixelsOf(font.points, ScreenOf(frame_.get()));
  if (pixels <= 0) return false;
  const QString family = FromUtf8(font.family);
  QFont made =
      !family.isEmpty() && QFontDatabase::hasFamily(family) ? QFont(family) : MonospaceFont();
  made.setStyleHint(QFont::TypeWriter);
  made.setPixelSize(pixels);
  made.setWeight(QFont::Normal);
  made.setItalic(false);
  made.setUnderline(false);
  made.setStrikeOut(false);
  // A monospace face has nothing to shape or kern: a long line is laid out by its widths.
  made.setStyleStrategy(QFont::PreferNoShaping);
  made.setKerning(false);
  if (auto* log = Widget<QPlainTextEdit>(id)) log->setFont(made);
  return true;
}

}  // namespace chat
