// The Qt window: controls by kind, the event queue, the log's colours and scrolling, and
// the modal dialogs.
#include "platform/qt/qt_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "platform/display_colour.h"
#include "platform/net.h"
#include "platform/qt/address_field.h"
#include "platform/qt/caption_fit.h"
#include "platform/qt/cp1252.h"
#include "platform/qt/input_wait.h"

namespace chat {
namespace {

constexpr std::size_t kReadLimit = kReadTextLimit;
constexpr int kNameLimit = 10000;  // characters the name box takes
constexpr int kControlPoints = 8;  // size of the controls' font
// Between a check box's or option button's mark and its caption, as the system's controls
// have it; the desktop styles leave more, which the table's narrow buttons cannot spare.
constexpr int kMarkSpacing = 3;

QColor ColourOf(int32_t colour) {
  return QColor(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255);
}

int32_t NumberOf(const QColor& colour) {
  return colour.red() + 256 * colour.green() + 65536 * colour.blue();
}

WindowEvent Event(WindowEvent::Kind kind, int id = 0) {
  WindowEvent event;
  event.kind = kind;
  event.id = id;
  return event;
}

QScreen* ScreenOf(const QWidget* widget) {
  QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
  return screen != nullptr ? screen : QGuiApplication::primaryScreen();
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

// An option button chooses itself when clicked and stays chosen when clicked again; choosing
// it clears the others of its run. Qt's button groups would take the unchosen buttons out
// of the tab order, so the run is a chain of its own. The arrow keys click the next or
// previous usable button of the run, round its ends.
class OptionButton final : public QRadioButton {
 public:
  OptionButton(const QString& text, QWidget* parent, OptionButton* previous)
      : QRadioButton(text, parent), previous_(previous) {
    setAutoExclusive(false);
    if (previous_ != nullptr) previous_->next_ = this;
    connect(this, &QAbstractButton::toggled, this, [this](bool chosen) {
      if (chosen) ClearOthers();
    });
  }

 protected:
  void nextCheckState() override { setChecked(true); }

  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
    const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
    if ((!forward && !back) || (event->modifiers() & ~Qt::KeypadModifier) != 0) {
      QRadioButton::keyPressEvent(event);
      return;
    }
    if (OptionButton* to = Neighbour(forward)) {
      to->setFocus(Qt::TabFocusReason);
      to->click();
    }
    event->accept();
  }

 private:
  OptionButton* First() {
    OptionButton* b = this;
    while (b->previous_ != nullptr) b = b->previous_;
    return b;
  }
  OptionButton* Last() {
    OptionButton* b = this;
    while (b->next_ != nullptr) b = b->next_;
    return b;
  }
  OptionButton* Neighbour(bool forward) {
    OptionButton* b = this;
    for (;;) {
      OptionButton* step = forward ? b->next_ : b->previous_;
      b = step != nullptr ? step : (forward ? First() : Last());
      if (b == this) return nullptr;
      if (b->isEnabled() && b->isVisible()) return b;
    }
  }

  void ClearOthers() {
    for (OptionButton* b = previous_; b != nullptr; b = b->previous_) b->setChecked(false);
    for (OptionButton* b = next_; b != nullptr; b = b->next_) b->setChecked(false);
  }

  OptionButton* previous_;
  OptionButton* next_ = nullptr;
};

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
  frame_ = std::make_unique<Frame>(*this);
  frame_->setWindowTitle(FromCp1252(spec.title));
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
  if (frame_ == nullptr) return;
  frame_->hide();
  controls_.clear();
  events_.clear();
  lastTabStop_ = nullptr;
  lastOption_ = nullptr;
  returnShortcut_ = nullptr;
  enterShortcut_ = nullptr;
  frame_.reset();
}

WindowEvent QtWindow::NextEvent() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
  if (events_.empty()) return {};
  WindowEvent event = events_.front();
  events_.pop_front();
  return event;
}

void QtWindow::Queue(const WindowEvent& event) { events_.push_back(event); }

void QtWindow::WaitForInput(std::span<SocketInterest> sockets, uint32_t timeoutMs) {
  if (inputWait_ == nullptr) inputWait_ = std::make_unique<InputWait>();
  inputWait_->Wait(sockets, timeoutMs, [this] { return !events_.empty(); });
}

void QtWindow::Repaint() {
  if (frame_ == nullptr || QCoreApplication::instance() == nullptr) return;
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
    QObject::connect(shortcut, &QShortcut::activated, frame_.get(),
                     [this] { Queue(Event(WindowEvent::Kind::kShortcut, shortcutId_)); });
  }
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

void QtWindow::CreateControl(const ControlSpec& spec) {
  if (frame_ == nullptr || Find(spec.id) != nullptr) return;
  QWidget* parent = frame_.get();
  const QString text = FromCp1252(spec.text);
  const int id = spec.id;
  auto queueClick = [this, id] { Queue(Event(WindowEvent::Kind::kControl, id)); };
  QWidget* widget = nullptr;
  switch (spec.kind) {
    case ControlKind::kGroupBox: {
      auto* box = new QGroupBox(text, parent);
      box->setFocusPolicy(Qt::NoFocus);
      widget = box;
      break;
    }
    case ControlKind::kPushButton: {
      auto* button = new QPushButton(text, parent);
      button->setAutoDefault(false);
      QObject::connect(button, &QPushButton::clicked, parent, queueClick);
      widget = button;
      break;
    }
    case ControlKind::kDigitsEdit:
    case ControlKind::kEdit: {
      auto* edit = new QLineEdit(text, parent);
      if (spec.kind == ControlKind::kDigitsEdit) {
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      }
      widget = edit;
      break;
    }
    case ControlKind::kStaticText: {
      auto* label = new QLabel(text, parent);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      widget = label;
      break;
    }
    case ControlKind::kLog: {
      auto* log = new QPlainTextEdit(parent);
      log->setReadOnly(true);
      log->setUndoRedoEnabled(false);  // the log only grows; an undo history would too
      log->setLineWrapMode(QPlainTextEdit::NoWrap);
      // Drops the oldest lines itself, at O(1) an append.
      log->setMaximumBlockCount(kLogLineLimit);
      log->setTabChangesFocus(true);
      // A caret while it has the focus, so that a Tab stop on the log can be seen.
      log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
      QPalette palette = log->palette();
      // The selection stays visible while the focus is elsewhere.
      palette.setColor(QPalette::Inactive, QPalette::Highlight,
                       palette.color(QPalette::Active, QPalette::Highlight));
      palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                       palette.color(QPalette::Active, QPalette::HighlightedText));
      log->setPalette(palette);
      log->setPlainText(text);
      widget = log;
      break;
    }
    case ControlKind::kListBox: {
      auto* list = new QListWidget(parent);
      list->setSelectionMode(QAbstractItemView::SingleSelection);
      list->setSortingEnabled(false);
      widget = list;
      break;
    }
    case ControlKind::kDropDownList: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(false);
      widget = combo;
      break;
    }
    case ControlKind::kCheckBox: {
      auto* box = new QCheckBox(text, parent);
      box->setStyleSheet(QStringLiteral("QCheckBox { spacing: %1px; }").arg(kMarkSpacing));
      QObject::connect(box, &QCheckBox::clicked, parent, queueClick);
      widget = box;
      break;
    }
    case ControlKind::kOptionButton: {
      auto* option = new OptionButton(text, parent, static_cast<OptionButton*>(lastOption_));
      option->setStyleSheet(QStringLiteral("QRadioButton { spacing: %1px; }").arg(kMarkSpacing));
      QObject::connect(option, &QRadioButton::clicked, parent, queueClick);
      lastOption_ = option;
      widget = option;
      break;
    }
    case ControlKind::kAddressField: {
      auto* address = new AddressField(parent);
      address->setText(text);
      widget = address;
      break;
    }
  }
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
  const QString value = FromCp1252(text);
  if (auto* box = qobject_cast<QGroupBox*>(c->widget)) box->setTitle(value);
  if (auto* button = qobject_cast<QAbstractButton*>(c->widget)) button->setText(value);
  if (auto* edit = qobject_cast<QLineEdit*>(c->widget)) edit->setText(value);
  if (auto* label = qobject_cast<QLabel*>(c->widget)) label->setText(value);
  if (auto* log = qobject_cast<QPlainTextEdit*>(c->widget)) log->setPlainText(value);
  if (auto* address = qobject_cast<AddressField*>(c->widget)) address->setText(value);
  FitCaption(c->widget);
}

std::string QtWindow::Text(int id) {
  Control* c = Find(id);
  if (c == nullptr) return "";
  QString value;
  if (auto* box = qobject_cast<QGroupBox*>(c->widget)) value = box->title();
  if (auto* button = qobject_cast<QAbstractButton*>(c->widget)) value = button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(c->widget)) value = edit->text();
  if (auto* label = qobject_cast<QLabel*>(c->widget)) value = label->text();
  if (auto* log = qobject_cast<QPlainTextEdit*>(c->widget)) value = log->toPlainText();
  if (auto* combo = qobject_cast<QComboBox*>(c->widget)) {
    if (combo->currentIndex() >= 0) value = combo->currentText();
  }
  if (auto* address = qobject_cast<AddressField*>(c->widget)) value = address->text();
  return ToCp1252(value, kReadLimit);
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
  if (auto* list = Widget<QListWidget>(id)) list->addItem(FromCp1252(text));
  if (auto* combo = Widget<QComboBox>(id)) {
    // Qt chooses the first entry of an empty combo box by itself; ours stays unchosen.
    const int chosen = combo->currentIndex();
    combo->addItem(FromCp1252(text));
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
  return log == nullptr || log->document()->isEmpty();
}

void QtWindow::AppendLogText(int id, std::string_view text, int32_t colour) {
  auto* log = Widget<QPlainTextEdit>(id);
  if (log == nullptr || text.empty()) return;
  QTextDocument* document = log->document();
  QTextCursor cursor(document);
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat format;
  // The log is black; a colour too dark for it is drawn lighter, the number stays as chosen.
  format.setForeground(ColourOf(ReadableOnBlack(colour)));
  cursor.insertText(FromCp1252(text), format);
  // A flood of long lines is bounded by its size too: the oldest lines go first, a quarter
  // of the bound at a time.
  if (document->characterCount() > kLogByteLimit && document->blockCount() > 1) {
    QTextCursor front(document);
    front.movePosition(QTextCursor::Start);
    while (document->characterCount() - front.position() > kLogByteLimit * 3 / 4 &&
           front.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor)) {
    }
    front.removeSelectedText();
  }
}

void QtWindow::ScrollLogToEnd(int id) {
  auto* log = Widget<QPlainTextEdit>(id);
  if (log == nullptr) return;
  QScrollBar* bar = log->verticalScrollBar();
  bar->setValue(bar->maximum());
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
  const QString family = FromCp1252(font.family);
  QFont made =
      !family.isEmpty() && QFontDatabase::hasFamily(family) ? QFont(family) : MonospaceFont();
  made.setStyleHint(QFont::TypeWriter);
  made.setPixelSize(pixels);
  made.setWeight(QFont::Normal);
  made.setItalic(false);
  made.setUnderline(false);
  made.setStrikeOut(false);
  if (auto* log = Widget<QPlainTextEdit>(id)) log->setFont(made);
  return true;
}

int QtWindow::RunModal(QDialog& dialog) {
  // Application modality keeps every input away from the window while the dialog is up.
  dialog.setWindowModality(Qt::ApplicationModal);
  const int result = dialog.exec();
  // The user was just in the dialog: the keyboard goes back to the window, as to the owner
  // of a box on Windows, also where the platform does not hand the activation back itself.
  if (frame_ != nullptr) frame_->activateWindow();
  return result;
}

void QtWindow::ShowFatalError(std::string_view title, std::string_view text) {
  QString body = FromCp1252(text);
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  body.replace(u'\r', u'\n');
  QMessageBox box(QMessageBox::Critical, FromCp1252(title), body, QMessageBox::Ok, frame_.get());
  box.setTextFormat(Qt::PlainText);
  RunModal(box);
}

std::string QtWindow::AskName(std::string_view title, std::string_view prompt,
                              std::string_view preset) {
  QDialog dialog(frame_.get());
  dialog.setWindowTitle(FromCp1252(title));
  auto* label = new QLabel(FromCp1252(prompt), &dialog);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  auto* edit = new QLineEdit(&dialog);
  edit->setMaxLength(kNameLimit);
  edit->setText(FromCp1252(preset));
  edit->selectAll();
  auto* ok = new QPushButton(QStringLiteral("Ok"), &dialog);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto* column = new QVBoxLayout(&dialog);
  column->addWidget(label);
  column->addWidget(edit);
  column->addStretch();
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addStretch();
  column->addLayout(row);
  QRect place(QPoint(0, 0), QSize(300, 130));
  if (const QScreen* screen = ScreenOf(frame_.get())) {
    place.moveCenter(screen->availableGeometry().center());
  }
  dialog.setGeometry(place);
  edit->setFocus(Qt::OtherFocusReason);
  if (RunModal(dialog) != QDialog::Accepted) return "";
  return ToCp1252(edit->text(), kNameLimit);
}

int32_t QtWindow::ChooseColour(int32_t initial) {
  QColorDialog dialog(ColourOf(initial), frame_.get());
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  // Qt keeps the custom slots for the whole process; ours belong to this window.
  for (int i = 0; i < static_cast<int>(customColours_.size()); ++i) {
    QColorDialog::setCustomColor(i, customColours_[static_cast<std::size_t>(i)]);
  }
  const int result = RunModal(dialog);
  for (int i = 0; i < static_cast<int>(customColours_.size()); ++i) {
    customColours_[static_cast<std::size_t>(i)] = QColorDialog::customColor(i);
  }
  return result == QDialog::Accepted ? NumberOf(dialog.selectedColor()) : -1;
}

}  // namespace chat
