// The real host window in the Qt window, offscreen: start-up and its first pass, every
// control in place, tab order, the Return shortcut, the layout rule, the start-up lines and
// the log's font, the operator's work by keyboard alone, and a picture of the window.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/host_program.h"
#include "host/host_state.h"
#include "host/host_window.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/headless/headless_window.h"
#include "platform/qt/desktop.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/screenshot.h"
#include "support/qt_program_window.h"
#include "support/qt_window_table.h"

namespace chat {
namespace {

using testing::ColourRun;
using testing::Drain;
using testing::LastLogLine;
using testing::Press;
using testing::Tab;
using testing::TabWalk;
using Kind = WindowEvent::Kind;

constexpr int kAllIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

class QtHostWindowTest : public ::testing::Test {
 protected:
  QtHostWindowTest() {
    net.computerName = "deskbox";
    net.ownAddress = AddressFromBytes(192, 168, 0, 7);
    // The window as the program asks for it once the first pass has laid it out.
    OpenHostWindow(asked);
    LayOutHostWindow(asked, kHostInnerWidth, kHostInnerHeight);
  }

  void SetUp() override {
    ASSERT_TRUE(StartUp(state.frame, program));
    ASSERT_TRUE(RunPass(state.frame, program));  // takes the first resize event
    window.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.widget()));
  }
  void TearDown() override { ShutDown(state.frame, program); }

  // The server on a port the kernel chooses, so that no test run takes a fixed one.
  void OpenServer() {
    window.SetText(kPortField, "0");
    ASSERT_TRUE(OpenHostServer(state));
  }
  int Focused() const { return testing::FocusedControl(window, kAllIds); }
  QWidget* FocusWidget() const { return QApplication::focusWidget(); }
  QPlainTextEdit* Log() const { return qobject_cast<QPlainTextEdit*>(window.control(kChatLogId)); }
  bool Pass() { return RunPass(state.frame, program); }

  HeadlessWindow asked;
  QtWindow window;
  FakeClock clock{1000, {9, 5, 3}};
  FakeNetStack net;
  HostState state{window, Platform{clock.AsClock(), net.AsNetStack()}};
  Program program = MakeHostProgram(state);
};

TEST_F(QtHostWindowTest, StartedWindowIsAsTheTableSays) {
  QWidget* frame = window.widget();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Chat-Server"));
  EXPECT_EQ(frame->frameGeometry().topLeft(), QPoint(0, 0));
  EXPECT_EQ(frame->size(), QSize(640, 700));
  // The controls, the hidden notification that screen readers speak and the hidden label
  // that names the recipients for them.
  EXPECT_EQ(frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 18);
  testing::ExpectStandingControls(window, asked, kChatLogId);
  EXPECT_EQ(Focused(), kServerButton) << "the first tab stop has the focus at start";
}

TEST_F(QtHostWindowTest, TabVisitsEnabledControlsInCreationOrder) {
  static const struct {
    const char* name;
    bool serverOpen;
    std::vector<int> order;
  } kCases[] = {
      {"at start", false, {1, 2, 4, 15, 1}},
      {"server open", true, {1, 4, 5, 6, 8, 9, 11, 12, 13, 14, 15, 1}},
  };
  for (const auto& c : kCases) {
    if (c.serverOpen) OpenServer();
    window.SetFocus(c.order.front());
    EXPECT_EQ(TabWalk(window, kAllIds, c.order.size()), c.order) << c.name;
    EXPECT_EQ(TabWalk(window, kAllIds, c.order.size(), true),
              std::vector<int>(c.order.rbegin(), c.order.rend()))
        << c.name;
  }
}

TEST_F(QtHostWindowTest, ReturnAndKeypadEnterSendFromEveryControl) {
  static const struct {
    bool serverOpen;
    std::vector<int> ids;
  } kCases[] = {
      {false, {2, 4}},                    // the input field is disabled and still sends
      {true, {4, 5, 8, 11, 12, 13, 14}},  // the buttons take Return as their own press
  };
  for (const auto& c : kCases) {
    if (c.serverOpen) OpenServer();
    for (int id : c.ids) {
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        const std::string line = "from " + std::to_string(id);
        window.SetText(kInputField, line);
        window.SetFocus(id);
        ASSERT_EQ(Focused(), id);
        Drain(window);
        Press(FocusWidget(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        const std::vector<WindowEvent> events = Drain(window);
        ASSERT_EQ(events.size(), 1u) << id;
        EXPECT_EQ(events[0].kind, Kind::kShortcut) << id;
        EXPECT_EQ(events[0].id, 0) << id;
        // The same key stroke once more, now taken by the program's pass.
        window.SetFocus(id);
        Press(FocusWidget(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        ASSERT_TRUE(Pass());
        EXPECT_EQ(LastLogLine(window, kChatLogId), "[09:05:03]: Host: " + line) << id;
        EXPECT_EQ(window.Text(kInputField), "") << id;
      }
    }
  }
  EXPECT_FALSE(window.IsChecked(kCrazySpeechBox)) << "Return never reaches the focused control";
  EXPECT_TRUE(window.IsChecked(kToAllOption));
}

TEST_F(QtHostWindowTest, LayoutRuleFollowsTheWindowSize) {
  static const testing::ResizeCase kCases[] = {
      {"wider and taller", 1000, 900, 1000, 900},
      {"the smallest", 400, 440, 400, 440},
      {"below the smallest: the input row would lie over Sendeoptionen", 400, 400, 400, 440},
      {"far below", 100, 100, 400, 440},
      {"maximised", 0, 0, 0, 0},
      {"back", 640, 700, 640, 700},
  };
  testing::ExpectLayoutFollowsEachSize(window, state.frame, program, asked, kInputRow, kCases);
}

TEST_F(QtHostWindowTest, StartUpLinesInTheirColoursOnBlackInAMonospaceFont) {
  const QColor white(255, 255, 255), magenta(255, 64, 255);
  const std::vector<std::vector<ColourRun>> expected = {
      {{QStringLiteral("Program erfolgreich gestartet!"), white}},
      {{QStringLiteral("Eigene IP-Adresse: 192.168.0.7"), magenta}},
      {{QStringLiteral("Hostname: deskbox"), magenta}},
  };
  EXPECT_EQ(testing::LogLines(Log()), expected);
  EXPECT_EQ(Log()->palette().color(QPalette::Base), QColor(0, 0, 0));

  const QFont font = Log()->font();
  const double dpi = window.widget()->screen()->logicalDotsPerInchY();
  EXPECT_EQ(font.pixelSize(), std::lround(12 * dpi / 72.0));
  const QFontInfo used(font);
  EXPECT_TRUE(used.fixedPitch()) << used.family().toStdString();
  const QFontInfo system(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  if (!QFontDatabase::hasFamily(QStringLiteral("Fixedsys")) && system.fixedPitch()) {
    EXPECT_EQ(used.family(), system.family()) << "the system's monospace face stands in";
  }
  const QFontMetrics metrics(font);
  EXPECT_EQ(metrics.horizontalAdvance(u'i'), metrics.horizontalAdvance(u'W'));
  EXPECT_EQ(used.weight(), QFont::Normal);
  EXPECT_FALSE(used.italic());
}

// Every action of the operator by keyboard: the port, the server, a line, the send options,
// a participant in the list and the recipient, and closing the server again.
TEST_F(QtHostWindowTest, OperatorWorksWithTheKeyboardAlone) {
  ASSERT_EQ(Focused(), kServerButton);
  Tab();
  ASSERT_EQ(Focused(), kPortField);
  QTest::keyClick(FocusWidget(), Qt::Key_A, Qt::ControlModifier);
  testing::Type(QStringLiteral("0"));  // any free port
  EXPECT_EQ(window.Text(kPortField), "0");
  Tab(true);
  QTest::keyClick(FocusWidget(), Qt::Key_Space);
  ASSERT_TRUE(Pass());
  ASSERT_TRUE(state.serverOpen);
  EXPECT_EQ(window.Text(kServerButton), "Close Server");
  EXPECT_EQ(LastLogLine(window, kChatLogId), "[09:05:03]: Server Port-0 opened");

  Tab();
  Tab();
  ASSERT_EQ(Focused(), kInputField);
  testing::Type(QStringLiteral(u"Gr\u00fc\u00dfe"));
  Press(FocusWidget(), Qt::Key_Return);
  ASSERT_TRUE(Pass());
  EXPECT_EQ(LastLogLine(window, kChatLogId),
            "[09:05:03]: Host: Grüß"
            "e");
  EXPECT_EQ(Focused(), kInputField) << "the focus stays for the next line";

  // Send, list, kick, check box.
  Tab();
  Tab();
  ASSERT_EQ(Focused(), kClientListBox);
  window.AddEntry(kClientListBox, "Eva - 10.0.0.2");
  window.AddEntry(kClientListBox, "Max - 10.0.0.3");
  QTest::keyClick(FocusWidget(), Qt::Key_Down);
  QTest::keyClick(FocusWidget(), Qt::Key_Down);
  EXPECT_EQ(window.SelectedEntry(kClientListBox), 1) << "the arrows choose a participant";
  Tab();
  Tab();
  ASSERT_EQ(Focused(), kCrazySpeechBox);
  QTest::keyClick(FocusWidget(), Qt::Key_Space);
  EXPECT_TRUE(window.IsChecked(kCrazySpeechBox));
  QTest::keyClick(FocusWidget(), Qt::Key_Space);
  EXPECT_FALSE(window.IsChecked(kCrazySpeechBox));

  // The options: the arrows move the choice within the group and round its end.
  Tab();
  ASSERT_EQ(Focused(), kToAllOption);
  static const struct {
    Qt::Key key;
    int chosen;
  } kMoves[] = {{Qt::Key_Down, kToOneOption},
                {Qt::Key_Down, kToAllOption},
                {Qt::Key_Up, kToOneOption},
                {Qt::Key_Left, kToAllOption},
                {Qt::Key_Right, kToOneOption}};
  for (const auto& m : kMoves) {
    QTest::keyClick(FocusWidget(), m.key);
    EXPECT_EQ(Focused(), m.chosen) << m.key;
    EXPECT_TRUE(window.IsChecked(m.chosen)) << m.key;
    EXPECT_FALSE(window.IsChecked(m.chosen == kToAllOption ? kToOneOption : kToAllOption)) << m.key;
  }
  Tab();
  ASSERT_EQ(Focused(), kRecipientCombo);
  window.AddEntry(kRecipientCombo, "Eva - 10.0.0.2");
  window.AddEntry(kRecipientCombo, "Max - 10.0.0.3");
  QTest::keyClick(FocusWidget(), Qt::Key_Down);
  EXPECT_EQ(window.SelectedEntry(kRecipientCombo), 0) << "the arrows choose a recipient";
  Tab(true);
  QTest::keyClick(FocusWidget(), Qt::Key_Up);
  QTest::keyClick(FocusWidget(), Qt::Key_Space);
  EXPECT_TRUE(window.IsChecked(kToAllOption)) << "Space chooses an option";

  // Tab round the end to the server button and close the server.
  while (Focused() != kServerButton) Tab();
  QTest::keyClick(FocusWidget(), Qt::Key_Space);
  // The options' clicks are queued before it and change nothing.
  ASSERT_TRUE(testing::PassUntil(state.frame, program, [&] { return !state.serverOpen; }));
  EXPECT_EQ(window.Text(kServerButton), "Host");
  EXPECT_TRUE(window.IsEnabled(kPortField));
}

TEST_F(QtHostWindowTest, SpaceOnEveryButtonGivesItsControlEvent) {
  OpenServer();
  static const struct {
    int id;
    bool ticks;
  } kCases[] = {{kServerButton, false},
                {kSendButton, false},
                {kKickButton, false},
                {kCrazySpeechBox, true},
                {kToOneOption, true}};
  for (const auto& c : kCases) {
    window.SetFocus(c.id);
    Drain(window);
    QTest::keyClick(FocusWidget(), Qt::Key_Space);
    const std::vector<WindowEvent> events = Drain(window);
    ASSERT_EQ(events.size(), 1u) << c.id;
    EXPECT_EQ(events[0].kind, Kind::kControl) << c.id;
    EXPECT_EQ(events[0].id, c.id) << c.id;
    EXPECT_EQ(window.IsChecked(c.id), c.ticks) << c.id;
  }
}

// The desktop matches the windows to the menu entry by the desktop file name and shows the
// icon from the theme or, in the build folder, the one the build rendered.
TEST(QtDesktopTest, ProgramsNameThemselvesToTheDesktop) {
  for (const char* name : {"chatclient", "chathost"}) {
    NameProgramToDesktop(name);
    EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromLatin1(name));
    const QIcon icon = QGuiApplication::windowIcon();
    ASSERT_FALSE(icon.isNull()) << name;
    if (icon.name().isEmpty()) {
      const QImage rendered(QStringLiteral(CHAT_PICTURE_DIR "/packaging/icons/48x48/") +
                            QString::fromLatin1(name) + QStringLiteral(".png"));
      ASSERT_FALSE(rendered.isNull()) << name;
      const auto format = QImage::Format_ARGB32_Premultiplied;
      EXPECT_EQ(icon.pixmap(48).toImage().convertToFormat(format), rendered.convertToFormat(format))
          << name;
    } else {
      EXPECT_EQ(icon.name(), QString::fromLatin1(name)) << "from the theme";
    }
  }
  QtWindow window;
  ASSERT_TRUE(window.Open({"Chat-Server", 0, 0, 100, 100}));
  EXPECT_EQ(window.widget()->windowIcon().cacheKey(), QGuiApplication::windowIcon().cacheKey());
}

TEST_F(QtHostWindowTest, PictureOfTheStartedWindow) {
  const std::string path = std::string(CHAT_PICTURE_DIR) + "/host-window.png";
  ASSERT_TRUE(SaveWindowPicture(window, path)) << path;
  const QImage picture(QString::fromStdString(path));
  const qreal ratio = window.widget()->devicePixelRatio();
  ASSERT_EQ(picture.size(), QSize(640, 700) * ratio);
  EXPECT_EQ(picture.pixelColor(QPoint(400, 500) * ratio), QColor(0, 0, 0)) << "the log is black";
  EXPECT_EQ(picture.pixelColor(QPoint(195, 500) * ratio),
            window.widget()->palette().color(QPalette::Button))
      << "button face between the columns";
}

}  // namespace
}  // namespace chat
