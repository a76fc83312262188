// The Qt window's log offscreen: coloured runs and line breaks, following the end and the
// hint, wrapping, saving and finding, the background and the font; and the window's picture.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <cmath>

#include "platform/display_colour.h"
#include "platform/qt/log_view.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/screenshot.h"
#include "support/qt_program_window.h"
#include "support/qt_window_table.h"
#include "support/wait_until.h"

namespace chat {
namespace {

using testing::ColourRun;
using testing::kTableLog;

class QtLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::OpenTableWindow(window_));
    log_ = qobject_cast<QPlainTextEdit*>(window_.control(kTableLog));
    ASSERT_NE(log_, nullptr);
  }

  QtWindow window_;
  QPlainTextEdit* log_ = nullptr;
};

TEST_F(QtLogTest, RunsKeepTheirColoursAndLineFeedsStartLines) {
  EXPECT_TRUE(window_.LogIsEmpty(kTableLog));
  window_.AppendLogText(kTableLog, "", 255);
  EXPECT_TRUE(window_.LogIsEmpty(kTableLog)) << "an empty text adds nothing";

  window_.AppendLogText(kTableLog, "Program erfolgreich gestartet!", 16777215);
  EXPECT_FALSE(window_.LogIsEmpty(kTableLog));
  window_.AppendLogText(kTableLog, "\n[09:05:03]: ", 200);
  window_.AppendLogText(kTableLog, "bär\nzwei", 0xFF0000);
  window_.AppendLogText(kTableLog, "\r\nhigh bits", 0x12345678);

  // Drawn as the black log needs them: white stays, the darker ones are lifted; only the
  // low three bytes count.
  auto drawn = [](int32_t colour) {
    const int32_t shown = ReadableOnBlack(colour);
    return QColor(shown & 255, (shown >> 8) & 255, (shown >> 16) & 255);
  };
  const QColor white(255, 255, 255), red = drawn(200), blue = drawn(0xFF0000),
                                     masked = drawn(0x345678);
  EXPECT_NE(red, QColor(200, 0, 0));
  const std::vector<std::vector<ColourRun>> expected = {
      {{QStringLiteral("Program erfolgreich gestartet!"), white}},
      {{QStringLiteral("[09:05:03]: "), red}, {QStringLiteral(u"b\u00e4r"), blue}},
      {{QStringLiteral("zwei"), blue}},
      {{QStringLiteral("high bits"), masked}},
  };
  EXPECT_EQ(testing::LogLines(log_), expected);
  EXPECT_EQ(window_.Text(kTableLog),
            "Program erfolgreich gestartet!\n[09:05:03]: bär\nzwei\nhigh bits");
  EXPECT_FALSE(log_->document()->isUndoRedoEnabled()) << "the log keeps no undo history";
}

// The top line the reader sees.
int FirstVisibleBlock(QPlainTextEdit* log) {
  return log->cursorForPosition(QPoint(2, 2)).blockNumber();
}

void AppendLines(QtWindow& window, int count, const char* text) {
  for (int i = 0; i < count; ++i) {
    window.AppendLogText(kTableLog, std::string("\n") + text + std::to_string(i), 255);
    window.ScrollLogToEnd(kTableLog);
  }
}

TEST_F(QtLogTest, TheEndIsFollowedOnlyWhileTheReaderIsThere) {
  auto* view = qobject_cast<LogView*>(log_);
  ASSERT_NE(view, nullptr);
  window_.AppendLogText(kTableLog, "first", 255);
  AppendLines(window_, 300, "line ");
  QScrollBar* vertical = log_->verticalScrollBar();
  ASSERT_GT(vertical->maximum(), 0);
  EXPECT_EQ(vertical->value(), vertical->maximum()) << "at the end, the end is followed";
  EXPECT_FALSE(view->Hint()->isVisible());

  // The reader scrolls up: lines keep coming, the place stays, the hint counts them.
  vertical->setValue(40);
  const int top = FirstVisibleBlock(log_);
  AppendLines(window_, 200, "while reading ");
  EXPECT_EQ(vertical->value(), 40);
  EXPECT_EQ(FirstVisibleBlock(log_), top);
  EXPECT_TRUE(view->Hint()->isVisible());
  EXPECT_EQ(view->Unseen(), 200);
  EXPECT_EQ(view->Hint()->text(), QStringLiteral(u"Neue Nachrichten \u2193 (200)"));

  // The hint takes the view to the end, and from there the end is followed again.
  view->Hint()->click();
  EXPECT_EQ(vertical->value(), vertical->maximum());
  EXPECT_FALSE(view->Hint()->isVisible());
  AppendLines(window_, 3, "after ");
  EXPECT_EQ(vertical->value(), vertical->maximum());

  // Within a line of the end counts as the end; End jumps there and hides the hint.
  vertical->setValue(vertical->maximum() - 1);
  AppendLines(window_, 2, "near ");
  EXPECT_EQ(vertical->value(), vertical->maximum());
  vertical->setValue(0);
  AppendLines(window_, 2, "away ");
  ASSERT_TRUE(view->Hint()->isVisible());
  log_->setFocus();
  testing::Press(log_, Qt::Key_End);
  EXPECT_EQ(vertical->value(), vertical->maximum());
  EXPECT_FALSE(view->Hint()->isVisible());
  // Reaching the end by scrolling hides it too.
  vertical->setValue(0);
  AppendLines(window_, 1, "again ");
  vertical->setValue(vertical->maximum());
  EXPECT_FALSE(view->Hint()->isVisible());
  EXPECT_EQ(view->Unseen(), 0);
}

// A pass's lines wait for its end and then go in as one edit, in their order, with one
// move to the end.
TEST_F(QtLogTest, ABatchPutsItsLinesInAtItsEndAsOneEdit) {
  window_.AppendLogText(kTableLog, "vorher", 255);
  int edits = 0;
  QObject::connect(log_->document(), &QTextDocument::contentsChanged, [&] { ++edits; });
  window_.BeginLogBatch();
  window_.AppendLogText(kTableLog, "\neins", 200);
  window_.ScrollLogToEnd(kTableLog);
  window_.AppendLogText(kTableLog, "\n" + std::string(5000, 'z'), 51200);
  window_.ScrollLogToEnd(kTableLog);
  EXPECT_EQ(log_->toPlainText(), QStringLiteral("vorher")) << "nothing drawn before the end";
  EXPECT_EQ(edits, 0);
  window_.EndLogBatch();
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(window_.Text(kTableLog), "vorher\neins\n" + std::string(5000, 'z'))
      << "a long line reads as one";
  QCoreApplication::processEvents();
  const QScrollBar* bar = log_->verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());

  window_.BeginLogBatch();
  window_.AppendLogText(kTableLog, "\nvor dem Dialog", 200);
  window_.Repaint();
  EXPECT_TRUE(window_.Text(kTableLog).ends_with("\nvor dem Dialog"))
      << "a paint in the middle of a pass shows what it logged so far";
  window_.EndLogBatch();
}

// What the screen shows of the log equals a drawing of the whole log.
bool ScreenShowsTheLog(QPlainTextEdit* log) {
  const QRect place(log->mapTo(log->window(), QPoint(0, 0)), log->size());
  const QImage shown =
      log->screen()
          ->grabWindow(log->window()->winId(), place.x(), place.y(), place.width(), place.height())
          .toImage()
          .convertToFormat(QImage::Format_RGB32);
  return shown == log->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the paints of the widget it watches, and what they covered.
struct PaintWatch : QObject {
  QRegion* region;
  int* count;
  PaintWatch(QRegion* r, int* c) : region(r), count(c) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      *region += static_cast<QPaintEvent*>(event)->region();
      ++*count;
    }
    return false;
  }
};

void drawPending() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  QCoreApplication::processEvents();
}

// Waits until the log holds no drawing back for a flood.
bool QuietLog(const LogView* view) {
  return testing::WaitUntil([&] {
    drawPending();
    return !view->PaintsPaced();
  });
}

// A line put in at the end after a quiet spell draws the rows it takes and scrolls what is
// there; a flood draws once a period. Either way the screen then shows a drawing of the
// whole log.
TEST_F(QtLogTest, LinesAtTheEndDrawTheirRowsAndTheScreenMatchesAWholeDrawing) {
  auto* view = qobject_cast<LogView*>(log_);
  ASSERT_NE(view, nullptr);
  AppendLines(window_, 300, "line ");
  QWidget* viewport = log_->viewport();
  QRegion painted;
  int paints = 0;
  PaintWatch watch(&painted, &paints);
  viewport->installEventFilter(&watch);
  const auto quiet = [&] { return QuietLog(view); };
  const QScrollBar* bar = log_->verticalScrollBar();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(quiet());
    painted = QRegion();
    window_.BeginLogBatch();
    window_.AppendLogText(kTableLog, "\nneu " + std::to_string(i), 200);
    window_.ScrollLogToEnd(kTableLog);
    window_.EndLogBatch();
    drawPending();
    EXPECT_EQ(bar->value(), bar->maximum());
    ASSERT_FALSE(painted.isEmpty()) << i;
    EXPECT_LT(painted.boundingRect().height(), viewport->height() / 4) << i;
  }
  // A line that goes on the last one draws that one too.
  ASSERT_TRUE(quiet());
  painted = QRegion();
  window_.AppendLogText(kTableLog, " und weiter", 0xFF0000);
  drawPending();
  EXPECT_FALSE(painted.isEmpty());
  ASSERT_TRUE(quiet());
  EXPECT_TRUE(ScreenShowsTheLog(log_));

  // A flood: the first line is drawn at once, the rest at most once a period of 33 ms.
  paints = 0;
  QElapsedTimer flood;
  flood.start();
  for (int i = 0; i < 40; ++i) {
    window_.BeginLogBatch();
    window_.AppendLogText(kTableLog, "\nFlut " + std::to_string(i), 200);
    window_.ScrollLogToEnd(kTableLog);
    window_.EndLogBatch();
    drawPending();
  }
  const qint64 floodMs = flood.elapsed();
  ASSERT_TRUE(quiet());
  EXPECT_LE(paints, 2 + floodMs / 33 + 1) << floodMs << " ms";
  viewport->removeEventFilter(&watch);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_TRUE(ScreenShowsTheLog(log_)) << "the screen shows what a whole drawing shows";
}

// The scroll bar is drawn again when a line moves its handle, not when it stays where it is
// (the end of a long log); the screen shows the bar as a whole drawing would.
TEST_F(QtLogTest, TheScrollBarIsDrawnAgainOnlyWhenItsHandleMoves) {
  auto* view = qobject_cast<LogView*>(log_);
  ASSERT_NE(view, nullptr);
  QScrollBar* bar = log_->verticalScrollBar();
  QRegion painted;
  int paints = 0;
  PaintWatch watch(&painted, &paints);
  bar->installEventFilter(&watch);
  const auto appendQuietly = [&](int count) {
    int drawn = 0;
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(QuietLog(view));
      paints = 0;
      AppendLines(window_, 1, "Zeile ");
      drawPending();
      drawn += paints > 0 ? 1 : 0;
    }
    return drawn;
  };
  AppendLines(window_, 40, "line ");
  EXPECT_EQ(appendQuietly(5), 5) << "a short log: every line shrinks the handle";
  ASSERT_TRUE(QuietLog(view));
  EXPECT_TRUE(ScreenShowsTheLog(log_));

  AppendLines(window_, 3000, "line ");
  ASSERT_TRUE(QuietLog(view));
  EXPECT_LE(appendQuietly(10), 1) << "a long log: the handle stays at the end";
  ASSERT_TRUE(QuietLog(view));
  EXPECT_TRUE(ScreenShowsTheLog(log_));

  paints = 0;
  bar->setValue(bar->maximum() / 2);  // the reader scrolls up
  drawPending();
  EXPECT_GT(paints, 0);
  bar->removeEventFilter(&watch);
  EXPECT_TRUE(ScreenShowsTheLog(log_));
}

TEST_F(QtLogTest, LinesWrapAtTheLogsWidth) {
  EXPECT_EQ(log_->horizontalScrollBar()->maximum(), 0);
  window_.AppendLogText(kTableLog, "kurz", 255);
  window_.AppendLogText(kTableLog, "\n" + std::string(6300, 'x'), 255);  // one long run
  std::string words;
  for (int i = 0; i < 60; ++i) words += "Wort" + std::to_string(i) + " ";
  window_.AppendLogText(kTableLog, "\n" + words, 255);
  QCoreApplication::processEvents();
  // The first block of a line: a long one goes on in blocks of its own.
  auto lineStart = [&](int line) {
    QTextBlock b = log_->document()->begin();
    for (int seen = 0; seen < line;) {
      b = b.next();
      if (!LogView::Continues(b)) ++seen;
    }
    return b;
  };
  auto rows = [&](int line) {
    int count = 0;
    QTextBlock b = lineStart(line);
    do {
      log_->document()->documentLayout()->blockBoundingRect(b);  // lays it out
      count += b.layout()->lineCount();
      b = b.next();
    } while (b.isValid() && LogView::Continues(b));
    return count;
  };
  int wide = 0;
  for (const int width : {430, 215}) {
    window_.MoveControl(kTableLog, 200, 10, width, 430);
    QCoreApplication::processEvents();
    EXPECT_EQ(log_->horizontalScrollBar()->maximum(), 0) << width << ": no sideways scrolling";
    EXPECT_EQ(rows(0), 1) << width;
    EXPECT_GT(rows(1), 10) << width << ": the long run is cut anywhere";
    EXPECT_GT(rows(2), 1) << width;
    // Between words: no row of the sentence starts inside one.
    const QTextBlock sentence = lineStart(2);
    rows(2);
    for (int r = 1; r < sentence.layout()->lineCount(); ++r) {
      const int start = sentence.layout()->lineAt(r).textStart();
      EXPECT_EQ(sentence.text().at(start - 1), u' ') << width << " row " << r;
    }
    if (width == 430) {
      wide = rows(1);
    } else {
      EXPECT_GT(rows(1), wide) << "narrower, more rows";
    }
  }
}

TEST_F(QtLogTest, SaveWritesEveryLineAsUtf8) {
  auto* view = qobject_cast<LogView*>(log_);
  window_.AppendLogText(kTableLog, "[09:05:03]: Anna: bär", 255);
  window_.AppendLogText(kTableLog, "\n[09:05:04]: ", 200);
  window_.AppendLogText(kTableLog, "Bob: € und " + std::string(3000, 'y'), 65280);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("protokoll.txt"));
  // Ctrl+S asks for the place; a cancel writes nothing.
  view->SetPathAsker([] { return QString(); });
  log_->setFocus();
  testing::Press(log_, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(QFileInfo::exists(path));
  view->SetPathAsker([&] { return path; });
  testing::Press(log_, Qt::Key_S, Qt::ControlModifier);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray expected =
      QStringLiteral(u"[09:05:03]: Anna: b\u00e4r\n[09:05:04]: Bob: \u20ac und ").toUtf8() +
      QByteArray(3000, 'y') + "\n";
  EXPECT_EQ(file.readAll(), expected);
  EXPECT_EQ(view->SaveTo(dir.filePath(QStringLiteral("kein/ordner/da.txt"))).isEmpty(), false)
      << "a folder that is not there fails with a reason";
}

// The context menu offers saving and finding beside Qt's own entries.
TEST_F(QtLogTest, ContextMenuOffersSaveAndFind) {
  auto* view = qobject_cast<LogView*>(log_);
  window_.AppendLogText(kTableLog, "eine Zeile", 255);
  QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(20, 20),
                              log_->mapToGlobal(QPoint(20, 20)));
  QCoreApplication::sendEvent(log_->viewport(), &menuAsked);
  QMenu* menu = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* m = qobject_cast<QMenu*>(top); m != nullptr && m->isVisible()) menu = m;
  }
  ASSERT_NE(menu, nullptr);
  QStringList entries;
  for (QAction* action : menu->actions()) entries << action->text();
  ASSERT_TRUE(entries.contains(QStringLiteral("Protokoll speichern...")))
      << entries.join(u',').toStdString();
  ASSERT_TRUE(entries.contains(QStringLiteral("Suchen...")));
  for (QAction* action : menu->actions()) {
    if (action->text() == QStringLiteral("Suchen...")) action->trigger();
  }
  EXPECT_TRUE(view->FindOpen());
  menu->close();
}

TEST_F(QtLogTest, FindMarksMatchesRoundTheLogAndSaysWhenThereIsNone) {
  auto* view = qobject_cast<LogView*>(log_);
  window_.AppendLogText(kTableLog, "eins Apfel", 255);
  window_.AppendLogText(kTableLog, "\nzwei Birne", 255);
  window_.AppendLogText(kTableLog, "\ndrei apfel", 255);
  window_.widget()->activateWindow();
  while (window_.NextEvent().kind != WindowEvent::Kind::kNone) {
  }
  log_->setFocus();
  testing::Press(log_, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(view->FindOpen());
  QLineEdit* field = view->FindField();
  EXPECT_TRUE(field->hasFocus());
  auto marked = [&] { return log_->textCursor().blockNumber(); };
  QTest::keyClicks(field, QStringLiteral("apf"));
  EXPECT_EQ(log_->textCursor().selectedText(), QStringLiteral("Apf"));
  EXPECT_EQ(marked(), 0);
  testing::Press(field, Qt::Key_Return);
  EXPECT_EQ(marked(), 2) << "Return: the next";
  testing::Press(field, Qt::Key_F3);
  EXPECT_EQ(marked(), 0) << "round the end";
  testing::Press(field, Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(marked(), 2) << "Shift+F3: the previous";
  EXPECT_TRUE(view->FindNote()->text().isEmpty());
  QTest::keyClicks(field, QStringLiteral("xyz"));
  EXPECT_EQ(view->FindNote()->text(), QStringLiteral("nicht gefunden"));
  EXPECT_TRUE(window_.NextEvent().kind == WindowEvent::Kind::kNone)
      << "Return in the find field is no send";
  testing::Press(field, Qt::Key_Escape);
  EXPECT_FALSE(view->FindOpen());
  EXPECT_TRUE(log_->hasFocus());
}

TEST_F(QtLogTest, BackgroundAndFont) {
  window_.SetLogBackground(kTableLog, 0);
  EXPECT_EQ(log_->palette().color(QPalette::Base), QColor(0, 0, 0));
  window_.SetLogBackground(kTableLog, 0x4080FF);
  EXPECT_EQ(log_->palette().color(QPalette::Base), QColor(0xFF, 0x80, 0x40));

  const double dpi = window_.widget()->screen()->logicalDotsPerInchY();
  static const struct {
    const char* name;
    const char* family;
    int points;
    bool made;
  } kCases[] = {
      {"the asked-for face or its stand-in", "Fixedsys", 12, true},
      {"a face nobody has", "No Such Face 42", 9, true},
      {"no face named", "", 12, true},
      {"no size", "Fixedsys", 0, false},
  };
  for (const auto& c : kCases) {
    const QFont before = log_->font();
    EXPECT_EQ(window_.SetLogFont(kTableLog, {c.family, c.points}), c.made) << c.name;
    if (!c.made) {
      EXPECT_EQ(log_->font(), before) << c.name;
      continue;
    }
    EXPECT_EQ(log_->font().pixelSize(), std::lround(c.points * dpi / 72.0)) << c.name;
    const QFontMetrics metrics(log_->font());
    EXPECT_EQ(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W')) << c.name;
    EXPECT_FALSE(log_->font().bold()) << c.name;
    EXPECT_FALSE(log_->font().italic()) << c.name;
  }
  EXPECT_TRUE(window_.SetLogFont(99, {"Fixedsys", 12})) << "the font is made all the same";
}

TEST_F(QtLogTest, PictureOfTheWindowIsSaved) {
  window_.SetLogBackground(kTableLog, 0);
  window_.SetLogFont(kTableLog, {"Fixedsys", 12});
  window_.AppendLogText(kTableLog, "Program erfolgreich gestartet!", 16777215);
  window_.AppendLogText(kTableLog, "\nEigene IP-Adresse: 127.0.0.1", 16728319);
  window_.AppendLogText(kTableLog, "\nHostname: offscreen", 16728319);
  const std::string path = "qt_window.png";
  ASSERT_TRUE(SaveWindowPicture(window_, path));
  const QImage picture(QString::fromStdString(path));
  EXPECT_EQ(picture.size(), QSize(640, 700) * window_.widget()->devicePixelRatio());

  window_.Close();
  EXPECT_FALSE(SaveWindowPicture(window_, path));
}

}  // namespace
}  // namespace chat
