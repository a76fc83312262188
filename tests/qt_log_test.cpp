// The Qt window's log offscreen: coloured runs and line breaks, the scroll to the end, the
// background and the font; and the window's picture.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <cmath>

#include "platform/display_colour.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/screenshot.h"
#include "support/qt_program_window.h"
#include "support/qt_window_table.h"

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
  window_.AppendLogText(kTableLog, "b\xE4r\nzwei", 0xFF0000);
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
            "Program erfolgreich gestartet!\n[09:05:03]: b\xE4r\nzwei\nhigh bits");
  EXPECT_FALSE(log_->document()->isUndoRedoEnabled()) << "the log keeps no undo history";
}

TEST_F(QtLogTest, ScrollToEndBringsTheLastLineBackAndKeepsTheColumn) {
  window_.AppendLogText(kTableLog, std::string(300, 'w'), 255);
  for (int i = 0; i < 300; ++i) window_.AppendLogText(kTableLog, "\nline", 255);
  QScrollBar* vertical = log_->verticalScrollBar();
  QScrollBar* horizontal = log_->horizontalScrollBar();
  ASSERT_GT(vertical->maximum(), 0);
  ASSERT_GT(horizontal->maximum(), 40);
  vertical->setValue(0);  // the user scrolls to the top and a bit to the right
  horizontal->setValue(40);

  window_.AppendLogText(kTableLog, "\nlast", 51200);
  window_.ScrollLogToEnd(kTableLog);
  EXPECT_EQ(vertical->value(), vertical->maximum());
  EXPECT_EQ(horizontal->value(), 40);
  QTextCursor end(log_->document());
  end.movePosition(QTextCursor::End);
  const QRect lastLine = log_->cursorRect(end);
  EXPECT_GE(lastLine.top(), 0);
  EXPECT_LE(lastLine.bottom(), log_->viewport()->height()) << "the last line is in sight";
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
