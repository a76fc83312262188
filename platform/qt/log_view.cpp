// The log view: following the end, the hint, the find row and the save.
#include "platform/qt/log_view.h"

#include <QContextMenuEvent>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextDocumentLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "platform/window.h"

namespace chat {
namespace {

constexpr char kSaveEntry[] = "Protokoll speichern...";
constexpr char kFindEntry[] = "Suchen...";

QShortcut* WindowKey(QWidget* window, const QKeySequence& keys) {
  auto* shortcut = new QShortcut(keys, window);
  shortcut->setContext(Qt::WindowShortcut);
  return shortcut;
}

bool IsReturn(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

// Qt's plain-text layout asks for the whole view to be drawn again at every added block. While
// the log appends, that ask is left out: the view draws the part the new text is in, and
// scrolling to the end moves what is there already instead of drawing it again.
class LogView::Layout final : public QPlainTextDocumentLayout {
 public:
  using QPlainTextDocumentLayout::QPlainTextDocumentLayout;
  bool appending = false;

 protected:
  void documentChanged(int from, int removed, int added) override {
    if (!appending) {
      QPlainTextDocumentLayout::documentChanged(from, removed, added);
      return;
    }
    const bool wasBlocked = blockSignals(true);
    QPlainTextDocumentLayout::documentChanged(from, removed, added);
    blockSignals(wasBlocked);
    Q_EMIT documentSizeChanged(documentSize());
  }
};

// The scroll bar draws itself again only when what it shows changes: at the end of a long
// log a new line moves the handle by less than a pixel, and a drawing of the bar costs more
// than a line's own rows (its tall fills even go to Qt's thread pool).
class LogView::Bar final : public QScrollBar {
 public:
  Bar() : QScrollBar(Qt::Vertical) {}
  // Set once the log is whole: its appends' changes go through its pace.
  LogView* log = nullptr;

 protected:
  void sliderChange(SliderChange change) override {
    if (change != SliderRangeChange && change != SliderValueChange) {
      QScrollBar::sliderChange(change);
      return;
    }
    byAppend_ = byAppend_ || (log != nullptr && log->appending_);
    if (checkAsked_) return;
    checkAsked_ = true;
    // An append moves the range, then the value: what both show is known once both moved.
    QMetaObject::invokeMethod(
        this, [this] { DrawIfChanged(); }, Qt::QueuedConnection);
  }
  void paintEvent(QPaintEvent* event) override {
    // A part drawn (an arrow under the mouse) leaves the rest as it was.
    drawn_ = (QRegion(rect()) - event->region()).isEmpty() ? LookNow() : Look{};
    QScrollBar::paintEvent(event);
  }

 private:
  struct Look {
    QRect handle;
    bool atStart = false;  // the arrows are drawn as usable or not
    bool atEnd = false;
    bool operator==(const Look&) const = default;
  };
  Look LookNow() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        value() == minimum(), value() == maximum()};
  }
  void DrawIfChanged() {
    checkAsked_ = false;
    const bool appended = std::exchange(byAppend_, false);
    if (LookNow() == drawn_) return;
    if (appended) log->barPace_.Changed();
    update();
  }

  Look drawn_;
  bool checkAsked_ = false;
  bool byAppend_ = false;
};

QScrollBar* LogView::InstallBar(LogView* log) {
  auto* bar = new Bar;
  log->setVerticalScrollBar(bar);
  // The plain-text edit pages by its wrapped lines on a click beside the handle; the bar it
  // made was told so, this one is told again (without it, the bar's own page step serves).
  if (log->metaObject()->indexOfSlot("_q_verticalScrollbarActionTriggered(int)") >= 0) {
    QObject::connect(bar, SIGNAL(actionTriggered(int)), log,
                     SLOT(_q_verticalScrollbarActionTriggered(int)));
  }
  return bar;
}

LogView::PaintPace::PaintPace(QWidget* widget, int periodMs)
    : widget_(widget), periodMs_(periodMs) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    if (!held_) return;
    Release();
    timer_.start(periodMs_);
  });
}

void LogView::PaintPace::Release() {
  if (!held_) return;
  held_ = false;
  widget_->setUpdatesEnabled(true);  // drawn once, as it is now
}

void LogView::PaintPace::Changed() {
  if (!timer_.isActive()) {
    timer_.start(periodMs_);
    return;
  }
  if (held_) return;
  held_ = true;
  widget_->setUpdatesEnabled(false);
}

LogView::LogView(QWidget* window)
    : QPlainTextEdit(window), barPace_(InstallBar(this), 200), viewPace_(viewport(), 33) {
  auto* text = new QTextDocument(this);
  layout_ = new Layout(text);
  text->setDocumentLayout(layout_);
  setDocument(text);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Words where the line allows, a long run of letters anywhere.
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  static_cast<Bar*>(verticalScrollBar())->log = this;
  QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    if (appending_) return;
    following_ = AtEnd();
    if (following_) {
      unseen_ = 0;
      hint_->hide();
    }
  });

  hint_ = new QPushButton(this);
  hint_->setFocusPolicy(Qt::NoFocus);
  hint_->setCursor(Qt::PointingHandCursor);
  hint_->hide();
  QObject::connect(hint_, &QPushButton::clicked, this, &LogView::JumpToEnd);

  findRow_ = new QWidget(this);
  findRow_->setAutoFillBackground(true);
  findRow_->setBackgroundRole(QPalette::Window);
  auto* row = new QHBoxLayout(findRow_);
  row->setContentsMargins(2, 2, 2, 2);
  auto* label = new QLabel(QStringLiteral("Suchen:"), findRow_);
  findField_ = new QLineEdit(findRow_);
  label->setBuddy(findField_);
  findNote_ = new QLabel(findRow_);
  auto* close = new QPushButton(QStringLiteral("Schlie\u00dfen"), findRow_);
  close->setAutoDefault(false);
  row->addWidget(label);
  row->addWidget(findField_, 1);
  row->addWidget(findNote_);
  row->addWidget(close);
  findRow_->hide();
  findField_->installEventFilter(this);
  // Typing looks again from where the marked match starts, so that it grows in place.
  QObject::connect(findField_, &QLineEdit::textEdited, this, [this] {
    QTextCursor from = textCursor();
    from.setPosition(from.selectionStart());
    setTextCursor(from);
    FindNext();
  });
  QObject::connect(close, &QPushButton::clicked, this, &LogView::CloseFind);

  QObject::connect(WindowKey(window, QKeySequence::Save), &QShortcut::activated, this,
                   &LogView::SaveAsked);
  QObject::connect(WindowKey(window, QKeySequence::Find), &QShortcut::activated, this,
                   &LogView::OpenFind);
  QObject::connect(WindowKey(window, QKeySequence(Qt::Key_F3)), &QShortcut::activated, this,
                   [this] {
                     if (FindOpen() && !findField_->text().isEmpty()) {
                       FindNext();
                     } else {
                       OpenFind();
                     }
                   });
  QObject::connect(WindowKey(window, QKeySequence(Qt::SHIFT | Qt::Key_F3)), &QShortcut::activated,
                   this, [this] { FindNext(true); });
}

bool LogView::AtEnd() const {
  const QScrollBar* bar = verticalScrollBar();
  return bar->value() >= bar->maximum() - 1;  // within a line
}

void LogView::AppendRun(const QString& text, const QTextCharFormat& format) {
  AppendRuns({{text, format}});
}

int LogView::TopRowOf(const QTextBlock& wanted) const {
  QTextBlock block = firstVisibleBlock();
  if (wanted.blockNumber() < block.blockNumber()) return 0;
  const int height = viewport()->height();
  qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
  for (; block.isValid() && top < height; block = block.next()) {
    if (block == wanted) return std::max(0, qRound(top));
    top += blockBoundingRect(block).height();
  }
  return -1;
}

void LogView::DrawFrom(const QTextBlock& block) {
  if (!block.isValid()) return;
  const int top = TopRowOf(block);
  if (top >= 0) viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
}

void LogView::AppendRuns(const std::vector<std::pair<QString, QTextCharFormat>>& runs) {
  appending_ = true;
  viewPace_.Changed();
  // Only what follows the last block changes on the screen; the last block too when the
  // first run goes on it.
  const QTextBlock last = document()->lastBlock();
  const bool onLast = runs.empty() || !(runs.front().first.startsWith(u'\n') ||
                                        runs.front().first.startsWith(u'\r'));
  QTextCursor cursor(document());
  layout_->appending = true;
  // Moved inside the edit, the cursor does not lay out the last block to find its column.
  cursor.beginEditBlock();
  cursor.movePosition(QTextCursor::End);
  for (const auto& [text, format] : runs) {
    // Breaks as insertText reads them: CR LF, CR or LF.
    QString broken = text;
    broken.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList lines = broken.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) cursor.insertBlock(QTextBlockFormat(), format);
      InsertInPieces(cursor, lines[i], format);
    }
  }
  cursor.endEditBlock();
  layout_->appending = false;
  fresh_ = onLast ? last : last.next();
  DrawFrom(fresh_);
  // Dropping the oldest lines moves everything: that edit is drawn whole, as Qt would.
  DropOldest();
  appending_ = false;
}

bool LogView::Continues(const QTextBlock& block) {
  return block.blockFormat().boolProperty(kContinuesProperty);
}

// Text of one line: a piece too long for one cheap layout goes on in blocks of its own,
// marked as the same line. Only the pieces in view are laid out, so a long line costs what
// a screenful costs, whatever its length.
void LogView::InsertInPieces(QTextCursor& cursor, const QString& line,
                             const QTextCharFormat& format) {
  qsizetype from = 0;
  const qsizetype room = kPieceChars - cursor.block().length() + 1;
  qsizetype take = std::max<qsizetype>(room, 0);
  while (from < line.size()) {
    if (take == 0) {
      QTextBlockFormat piece;
      piece.setProperty(kContinuesProperty, true);
      cursor.insertBlock(piece, format);
      take = kPieceChars;
    }
    take = std::min(take, line.size() - from);
    cursor.insertText(line.mid(from, take), format);
    from += take;
    take = 0;
  }
}

// A flood of long lines is bounded by its size too: the oldest lines go first, a quarter of
// the bound at a time.
void LogView::DropOldest() {
  QTextDocument* document = this->document();
  if (document->characterCount() <= kLogByteLimit || document->blockCount() <= 1) return;
  QTextCursor front(document);
  front.movePosition(QTextCursor::Start);
  while (document->characterCount() - front.position() > kLogByteLimit * 3 / 4 &&
         front.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor)) {
  }
  front.removeSelectedText();
  fresh_ = QTextBlock();  // the edit is drawn whole
}

void LogView::FollowEnd(int lines) {
  // The append drew the new lines where they were; only a scroll moves them.
  const QTextBlock fresh = std::exchange(fresh_, QTextBlock());
  if (lines <= 0) return;
  if (!following_) {
    unseen_ += lines;
    ShowHint();
    return;
  }
  appending_ = true;
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  appending_ = false;
  DrawFrom(fresh);  // where the new lines are once the view has moved to them
}

void LogView::JumpToEnd() {
  following_ = true;
  unseen_ = 0;
  hint_->hide();
  FollowEnd();
}

void LogView::ShowHint() {
  hint_->setText(QStringLiteral("Neue Nachrichten \u2193 (%1)").arg(unseen_));
  hint_->adjustSize();
  PlaceRows();
  hint_->show();
  hint_->raise();
}

void LogView::PlaceRows() {
  const QRect inner = contentsRect();
  int bottom = inner.bottom() + 1;
  if (findRow_->isVisible()) {
    const int height = findRow_->sizeHint().height();
    findRow_->setGeometry(inner.left(), bottom - height, inner.width(), height);
    setViewportMargins(0, 0, 0, height);
    bottom -= height;
  } else {
    setViewportMargins(0, 0, 0, 0);
  }
  const QSize size = hint_->sizeHint();
  hint_->setGeometry(inner.left() + (viewport()->width() - size.width()) / 2,
                     bottom - size.height() - 4, size.width(), size.height());
}

void LogView::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  PlaceRows();
  // Narrower, the wrapped lines grow in number: a follower stays at the end.
  if (following_) FollowEnd();
}

void LogView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_End && (event->modifiers() & ~Qt::ControlModifier) == 0) {
    JumpToEnd();
    moveCursor(QTextCursor::End);
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu(event->pos());
  menu->addSeparator();
  QAction* save = menu->addAction(QString::fromLatin1(kSaveEntry), this, &LogView::SaveAsked);
  save->setShortcut(QKeySequence::Save);
  QAction* find = menu->addAction(QString::fromLatin1(kFindEntry), this, &LogView::OpenFind);
  find->setShortcut(QKeySequence::Find);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// The find field keeps Return, Enter, Escape and F3 from the window's shortcuts.
bool LogView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == findField_ &&
      (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    const bool ours =
        IsReturn(key->key()) || key->key() == Qt::Key_Escape || key->key() == Qt::Key_F3;
    if (!ours) return false;
    if (event->type() == QEvent::ShortcutOverride) {
      event->accept();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      CloseFind();
    } else {
      FindNext(key->key() == Qt::Key_F3 && shift);
    }
    return true;
  }
  return QPlainTextEdit::eventFilter(watched, event);
}

void LogView::OpenFind() {
  findRow_->show();
  findNote_->clear();
  PlaceRows();
  findField_->setFocus(Qt::ShortcutFocusReason);
  findField_->selectAll();
}

void LogView::CloseFind() {
  if (!findRow_->isVisible()) return;
  findRow_->hide();
  PlaceRows();
  setFocus(Qt::ShortcutFocusReason);
}

bool LogView::FindOpen() const { return findRow_->isVisible(); }

bool LogView::FindNext(bool backwards) {
  const QString wanted = findField_->text();
  if (wanted.isEmpty()) {
    findNote_->clear();
    return false;
  }
  const QTextDocument::FindFlags flags =
      backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  QTextCursor found = document()->find(wanted, textCursor(), flags);
  if (found.isNull()) {
    // Round the end (or the start) once.
    QTextCursor from(document());
    from.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
    found = document()->find(wanted, from, flags);
  }
  if (found.isNull()) {
    findNote_->setText(QStringLiteral("nicht gefunden"));
    return false;
  }
  findNote_->clear();
  setTextCursor(found);  // marks it and brings it into view
  following_ = AtEnd();
  return true;
}

namespace {

// Each line of the document with the blocks it goes on in, in order.
template <typename Take>
void ForEachLine(const QTextDocument* document, Take take) {
  for (QTextBlock block = document->begin(); block.isValid();) {
    QString text = block.text();
    for (block = block.next(); block.isValid() && LogView::Continues(block); block = block.next()) {
      text += block.text();
    }
    if (!take(text)) return;
  }
}

}  // namespace

QString LogView::Lines() const {
  QString lines;
  bool first = true;
  ForEachLine(document(), [&](const QString& line) {
    if (!first) lines += u'\n';
    first = false;
    lines += line;
    return true;
  });
  return lines;
}

QString LogView::SaveTo(const QString& path) const {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  bool written = true;
  ForEachLine(document(), [&](const QString& text) {
    QByteArray line = text.toUtf8();
    line += '\n';
    written = file.write(line) == line.size();
    return written;
  });
  if (!written) return file.errorString();
  if (!file.commit()) return file.errorString();
  return {};
}

void LogView::SaveAsked() {
  QString path;
  if (askPath_) {
    path = askPath_();
  } else {
    const QString proposed = QDir::home().filePath(
        QStringLiteral("Chat-Protokoll-%1.txt").arg(QDate::currentDate().toString(Qt::ISODate)));
    path = QFileDialog::getSaveFileName(window(), QStringLiteral("Protokoll speichern"), proposed,
                                        QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)"),
                                        nullptr, QFileDialog::DontUseNativeDialog);
  }
  if (path.isEmpty()) return;
  const QString failure = SaveTo(path);
  if (failure.isEmpty()) return;
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Protokoll speichern"),
                  QStringLiteral("Das Protokoll konnte nicht nach %1 geschrieben werden: %2")
                      .arg(QDir::toNativeSeparators(path), failure),
                  QMessageBox::Ok, window());
  box.setTextFormat(Qt::PlainText);
  box.setObjectName(QStringLiteral("saveFailure"));
  box.exec();
}

}  // namespace chat
