// The real client window in the Qt window, offscreen, beside a fake host: start-up and its
// first pass, every control in place, tab order, the Return shortcut, the layout rule, the
// start-up lines and the log's font, joining and chatting by keyboard alone, and a picture.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QInputMethodEvent>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <cmath>
#include <string>
#include <vector>

#include "client/client_program.h"
#include "client/client_state.h"
#include "client/client_window.h"
#include "client/join.h"
#include "client/room.h"
#include "core/dialect.h"
#include "core/protocol.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/headless/headless_window.h"
#include "platform/net.h"
#include "platform/qt/accessibility.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/screenshot.h"
#include "support/fake_host.h"
#include "support/qt_program_window.h"
#include "support/qt_window_table.h"
#include "support/wait_until.h"

namespace chat::client {
namespace {

using chat::testing::ColourRun;
using chat::testing::Drain;
using chat::testing::FakeHost;
using chat::testing::FocusWithin;
using chat::testing::ModalSequence;
using chat::testing::Press;
using chat::testing::Tab;
using chat::testing::TabWalk;
using chat::testing::Type;
using Kind = WindowEvent::Kind;

constexpr int kAllIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 21};

// What the host receives as the login reply of "Eva" in green 200.
constexpr std::string_view kEvaReply = "Eva|51200|deskbox|192.168.0.7";

class QtClientWindowTest : public ::testing::Test {
 protected:
  QtClientWindowTest() {
    net.computerName = "deskbox";
    net.ownAddress = AddressFromBytes(192, 168, 0, 7);
    // The window as the program asks for it once the first pass has laid it out.
    OpenClientWindow(asked);
    LayOutClientWindow(asked, kClientInnerWidth, kClientInnerHeight);
    // The host takes the connection and asks for the login before each pass of the join.
    clock.SetSleepHook([this](uint32_t) {
      if (!Joining(state) || host.fd() >= 0 || !host.HasPendingConnection()) return;
      ASSERT_TRUE(host.Accept());
      ASSERT_TRUE(host.Send("DATA?"));
      ASSERT_TRUE(
          chat::testing::WaitUntil([&] { return NetPendingBytes(state.connection.id) >= 5; }));
    });
  }

  void SetUp() override {
    ASSERT_TRUE(StartUp(state.frame, program));
    ASSERT_TRUE(RunPass(state.frame, program));  // takes the first resize event
    window.widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.widget()));
  }
  void TearDown() override { ShutDown(state.frame, program); }

  // Joins the fake host as "Eva", answering the two boxes as a keyboard user would.
  void Join() {
    window.SetText(kPortField, std::to_string(host.port()));
    ModalSequence answers({TypeName("Eva"), TypeColour("#00c800")});
    HandleJoinButton(state);
    ASSERT_EQ(answers.answered(), 2u);
    for (int pass = 0; pass < 100 && Joining(state); ++pass) {
      ASSERT_TRUE(RunPass(state.frame, program));
    }
    ASSERT_TRUE(state.connected);
    ASSERT_TRUE(host.WaitFor(kEvaReply));
    host.Take();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.widget())) << "back from the boxes";
  }
  // Answers the name box: the name typed over the selected preset, then Return.
  static std::function<void(QWidget*)> TypeName(const QString& name) {
    return [name](QWidget* box) {
      if (FocusWithin(box) == nullptr) return;
      Type(name);
      Press(QApplication::focusWidget(), Qt::Key_Return);
    };
  }
  // Answers the colour chooser: Alt+H to its HTML field, the colour typed there, Return.
  static std::function<void(QWidget*)> TypeColour(const QString& html) {
    return [html](QWidget* box) {
      QWidget* focus = FocusWithin(box);
      if (focus == nullptr) return;
      QTest::keyClick(focus, Qt::Key_H, Qt::AltModifier);
      auto inHtmlField = [] {
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return field != nullptr && field->text().startsWith(u'#');
      };
      if (!QTest::qWaitFor(inHtmlField)) return;
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
      Type(html);
      Press(QApplication::focusWidget(), Qt::Key_Return);
    };
  }

  int Focused() const { return chat::testing::FocusedControl(window, kAllIds); }
  QWidget* FocusWidget() const { return QApplication::focusWidget(); }
  QPlainTextEdit* Log() const { return qobject_cast<QPlainTextEdit*>(window.control(kChatLogId)); }
  bool PassUntil(const std::function<bool()>& condition) {
    return chat::testing::PassUntil(state.frame, program, condition);
  }

  HeadlessWindow asked;
  QtWindow window;
  FakeClock clock{1000, {9, 5, 3}};
  FakeNetStack net;
  FakeHost host;
  ClientState state{window, Platform{clock.AsClock(), net.AsNetStack()}};
  Program program = MakeClientProgram(state);
};

TEST_F(QtClientWindowTest, StartedWindowIsAsTheTableSays) {
  QWidget* frame = window.widget();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Chat-Client"));
  EXPECT_EQ(frame->frameGeometry().topLeft(), QPoint(641, 0));
  EXPECT_EQ(frame->size(), QSize(640, 350));
  // The controls, the hidden notification that screen readers speak and the hidden labels
  // that name the two drop-down lists for them.
  EXPECT_EQ(frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 22);
  chat::testing::ExpectStandingControls(window, asked, kChatLogId);
  EXPECT_EQ(Focused(), kJoinButton) << "the first tab stop has the focus at start";
}

TEST_F(QtClientWindowTest, TabVisitsEnabledControlsInCreationOrderServerIpAfterThePort) {
  static const struct {
    const char* name;
    int step;  // 0 at start, 1 joined, 2 left again
    std::vector<int> order;
  } kCases[] = {
      {"at start", 0, {1, 2, 13, 15, 16, 4, 5, 14, 21, 1}},
      {"joined", 1, {1, 4, 5, 6, 8, 9, 10, 11, 14, 21, 1}},
      {"left: the input field stays a stop", 2, {1, 2, 13, 15, 16, 4, 5, 14, 21, 1}},
  };
  for (const auto& c : kCases) {
    if (c.step == 1) Join();
    if (c.step == 2) HandleJoinButton(state);
    window.SetFocus(c.order.front());
    EXPECT_EQ(TabWalk(window, kAllIds, c.order.size()), c.order) << c.name;
    EXPECT_EQ(TabWalk(window, kAllIds, c.order.size(), true),
              std::vector<int>(c.order.rbegin(), c.order.rend()))
        << c.name;
  }
}

TEST_F(QtClientWindowTest, ReturnAndKeypadEnterSendFromEveryControl) {
  for (int id : {2, 4, 5, 13}) {  // before the join: the shortcut only, the button aside
    window.SetFocus(id);
    ASSERT_EQ(Focused(), id);
    Drain(window);
    Press(FocusWidget(), Qt::Key_Return);
    Press(FocusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    const std::vector<WindowEvent> events = Drain(window);
    ASSERT_EQ(events.size(), 2u) << id;
    for (const WindowEvent& e : events) {
      EXPECT_EQ(e.kind, Kind::kShortcut) << id;
      EXPECT_EQ(e.id, 0) << id;
    }
  }
  Join();
  for (int id : {4, 5, 6, 8, 9, 10, 11}) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      const std::string line = "from " + std::to_string(id);
      window.SetText(kInputField, line);
      window.SetFocus(id);
      ASSERT_EQ(Focused(), id);
      Press(FocusWidget(), key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
      ASSERT_TRUE(PassUntil([&] { return window.Text(kInputField).empty(); })) << id;
      EXPECT_TRUE(host.WaitFor(PublicMessage(line))) << id;
      host.Take();
    }
  }
  EXPECT_FALSE(window.IsChecked(kCrazySpeechBox)) << "Return never reaches the focused control";
  EXPECT_TRUE(state.connected);
  // On the focused "Close connection" Return presses it, and the typed line stays.
  window.SetText(kInputField, "nicht senden");
  window.SetFocus(kJoinButton);
  Press(FocusWidget(), Qt::Key_Return);
  ASSERT_TRUE(PassUntil([&] { return !state.connected; }));
  EXPECT_EQ(window.Text(kInputField), "nicht senden");
  // Not joined, Return keeps the text in the field for later.
  window.SetFocus(kInputField);
  Press(FocusWidget(), Qt::Key_Return);
  ASSERT_TRUE(RunPass(state.frame, program));
  EXPECT_EQ(window.Text(kInputField), "nicht senden");
}

// Escape is the window's event; the user's choice of a found host is the list's, the
// program's own selection none.
TEST_F(QtClientWindowTest, EscapeAndTheChoiceOfAFoundHostAreEvents) {
  window.SetFocus(kPortField);
  Drain(window);
  Press(FocusWidget(), Qt::Key_Escape);
  std::vector<WindowEvent> events = Drain(window);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::kEscape);
  window.AddEntry(kFoundHosts, "a");
  window.AddEntry(kFoundHosts, "b");
  window.SelectEntry(kFoundHosts, 0);
  EXPECT_TRUE(Drain(window).empty());
  window.SetFocus(kFoundHosts);
  QTest::keyClick(FocusWidget(), Qt::Key_Down);
  events = Drain(window);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::kControl);
  EXPECT_EQ(events[0].id, kFoundHosts);
  EXPECT_EQ(window.Text(kFoundHosts), "b");
}

TEST_F(QtClientWindowTest, LayoutRuleFollowsTheWindowSize) {
  static const chat::testing::ResizeCase kCases[] = {
      {"the creation size", 640, 480, 640, 480},
      {"maximised", 0, 0, 0, 0},
      {"the smallest", 400, 350, 400, 350},
      {"below the smallest", 300, 120, 400, 350},
      {"back", 640, 350, 640, 350},
  };
  // Where the program's rule puts each control at that size.
  auto placeAt = [](int id, int width, int height) {
    HeadlessWindow laid;
    OpenClientWindow(laid);
    LayOutClientWindow(laid, width, height);
    const HeadlessControl c = *laid.Control(id);
    return QRect(c.x, c.y, c.width, c.height);
  };
  chat::testing::ExpectLayoutFollowsEachSize(window, state.frame, program, asked, kInputRow, kCases,
                                             placeAt);
}

TEST_F(QtClientWindowTest, StartUpLinesInTheirColoursOnBlackInAMonospaceFont) {
  const QColor white(255, 255, 255), magenta(255, 64, 255);
  const std::vector<std::vector<ColourRun>> expected = {
      {{QStringLiteral("Program erfolgreich gestartet!"), white}},
      {{QStringLiteral("Eigene IP-Adresse: 192.168.0.7"), magenta}},
      {{QStringLiteral("Hostname: deskbox"), magenta}},
  };
  EXPECT_EQ(chat::testing::LogLines(Log()), expected);
  EXPECT_EQ(Log()->palette().color(QPalette::Base), QColor(0, 0, 0));
  const double dpi = window.widget()->screen()->logicalDotsPerInchY();
  EXPECT_EQ(Log()->font().pixelSize(), std::lround(12 * dpi / 72.0));
  EXPECT_TRUE(QFontInfo(Log()->font()).fixedPitch())
      << QFontInfo(Log()->font()).family().toStdString();
}

// Every action of a participant by keyboard: port and address, the join with its two boxes,
// a line to all, a personal line, the send options, and the leave.
TEST_F(QtClientWindowTest, ParticipantWorksWithTheKeyboardAlone) {
  ASSERT_EQ(Focused(), kJoinButton);
  Tab();
  ASSERT_EQ(Focused(), kPortField);
  QTest::keyClick(FocusWidget(), Qt::Key_A, Qt::ControlModifier);
  Type(QString::number(host.port()));
  Tab();
  ASSERT_EQ(Focused(), kAddressField) << "the address follows the port";
  // Typed whole over the selected preset: a dot right after a third digit moves nothing.
  Type(QStringLiteral("127.0.0.1"));
  QStringList fields;
  for (QLineEdit* field : qobject_cast<AddressField*>(window.control(kAddressField))->fields()) {
    fields << field->text();
  }
  EXPECT_EQ(fields.join(u' '), QStringLiteral("127 0 0 1"));
  Tab(true);
  Tab(true);
  ASSERT_EQ(Focused(), kJoinButton) << "Shift+Tab goes back over the port";
  ModalSequence answers({TypeName("Eva"), TypeColour("#00c800")});
  QTest::keyClick(FocusWidget(), Qt::Key_Space);
  ASSERT_TRUE(PassUntil([&] { return answers.answered() == 2 && state.connected; }));
  EXPECT_TRUE(host.WaitFor(kEvaReply)) << host.Received();
  host.Take();
  EXPECT_EQ(window.Text(kJoinButton), "Close connection");

  // A line to everybody from the input field, where the focus went after the join.
  ASSERT_TRUE(PassUntil([&] { return Focused() == kInputField; }))
      << "the focus comes back from the boxes to the input field";
  Type(QStringLiteral(u"Gr\u00fc\u00dfe"));
  Press(FocusWidget(), Qt::Key_Return);
  ASSERT_TRUE(PassUntil([&] { return window.Text(kInputField).empty(); }));
  EXPECT_TRUE(
      host.WaitFor(PublicMessage("Gr\xFC\xDF"
                                 "e")));

  // The check box ticks and unticks; the arrows choose "An"; the combo's arrows "Host".
  Tab();
  Tab();
  ASSERT_EQ(Focused(), kCrazySpeechBox);
  QTest::keyClick(FocusWidget(), Qt::Key_Space);
  EXPECT_TRUE(window.IsChecked(kCrazySpeechBox));
  QTest::keyClick(FocusWidget(), Qt::Key_Space);
  EXPECT_FALSE(window.IsChecked(kCrazySpeechBox));
  Tab();
  ASSERT_EQ(Focused(), kToAllOption);
  QTest::keyClick(FocusWidget(), Qt::Key_Down);
  EXPECT_EQ(Focused(), kToOneOption);
  EXPECT_TRUE(window.IsChecked(kToOneOption));
  EXPECT_FALSE(window.IsChecked(kToAllOption));
  Tab();
  ASSERT_EQ(Focused(), kRecipientCombo);
  QTest::keyClick(FocusWidget(), Qt::Key_Down);
  EXPECT_EQ(window.Text(kRecipientCombo), "Host");

  // A personal line: round the end of the tab order (the members list last) to the input
  // field.
  for (int stop = 0; stop < 5; ++stop) Tab();
  ASSERT_EQ(Focused(), kInputField);
  Type(QStringLiteral("psst"));
  Press(FocusWidget(), Qt::Key_Return);
  ASSERT_TRUE(PassUntil([&] { return window.Text(kInputField).empty(); }));
  EXPECT_TRUE(host.WaitFor(PersonalMessage("Host", "psst")));

  // The leave.
  Tab(true);
  Tab(true);
  ASSERT_EQ(Focused(), kJoinButton);
  QTest::keyClick(FocusWidget(), Qt::Key_Space);
  ASSERT_TRUE(PassUntil([&] { return !state.connected; }));
  EXPECT_TRUE(host.WaitFor(kClientCloseOrder));
  EXPECT_EQ(window.Text(kJoinButton), "Join");
  EXPECT_TRUE(window.IsEnabled(kAddressField));
  EXPECT_EQ(Focused(), kInputField) << "a typed space cannot join again";
}

TEST_F(QtClientWindowTest, ColourChooserTakesReturnOnTheColourItOpenedOn) {
  window.SetText(kPortField, std::to_string(host.port()));
  ModalSequence answers({TypeName("Eva"), [](QWidget* box) {
                           if (QWidget* focus = FocusWithin(box)) Press(focus, Qt::Key_Return);
                         }});
  HandleJoinButton(state);
  ASSERT_EQ(answers.answered(), 2u);
  EXPECT_EQ(state.ownColour, ColourPreset(state));
  ASSERT_TRUE(PassUntil([&] { return state.connected; }));
  EXPECT_TRUE(host.WaitFor("Eva|" + std::to_string(state.ownColour) + "|deskbox|192.168.0.7"));
}

// The share of the rectangle's pixels that are `colour`.
double ShareOf(const QImage& picture, const QRect& rect, const QColor& colour) {
  int hits = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) hits += picture.pixelColor(x, y) == colour;
  }
  return static_cast<double>(hits) / (rect.width() * rect.height());
}

// Who is here, as the host tells it: the members list and the "An" list; the operator's
// line drawn bold in a box of its colour, which a participant's line of the same text and
// colour does not have; the reader told it is the operator's.
TEST_F(QtClientWindowTest, TheRoomAndTheOperatorsMark) {
  Join();
  auto* members = qobject_cast<QListWidget*>(window.control(kMembersList));
  ASSERT_NE(members, nullptr);
  auto* recipients = qobject_cast<QComboBox*>(window.control(kRecipientCombo));
  ASSERT_NE(recipients, nullptr);
  auto entries = [](auto* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
    return texts;
  };
  auto memberTexts = [&] {
    QStringList texts;
    for (int i = 0; i < members->count(); ++i) texts << members->item(i)->text();
    return texts;
  };
  ASSERT_TRUE(
      host.Send("BOOT|CLIENT_NEW|Bob|10.0.0.2|65280BOOT|CLIENT_NEW|Cleo|10.0.0.3|255"
                "BOOT|CLIENT_NEW|Eva|192.168.0.7|51200"));
  ASSERT_TRUE(PassUntil([&] { return members->count() == 3; }));
  EXPECT_EQ(memberTexts(), (QStringList{"Bob - 10.0.0.2", "Cleo - 10.0.0.3", "Eva - 192.168.0.7"}));
  EXPECT_EQ(entries(recipients), (QStringList{"Host", "Bob - 10.0.0.2", "Cleo - 10.0.0.3"}));
  recipients->setCurrentIndex(2);
  NoteDeparted(state, "Bob");
  EXPECT_EQ(memberTexts(), (QStringList{"Cleo - 10.0.0.3", "Eva - 192.168.0.7"}));
  EXPECT_EQ(entries(recipients), (QStringList{"Host", "Cleo - 10.0.0.3"}));
  EXPECT_EQ(recipients->currentText(), QStringLiteral("Cleo - 10.0.0.3")) << "still chosen";

  LogOperatorLine(state, "Host: Willkommen");
  EXPECT_EQ(window.announcer()->lastSpoken(), QStringLiteral("Betreiber: Host: Willkommen"));
  ASSERT_TRUE(host.Send("COLOR|1362160|Host: Willkommen"));
  const QTextBlock imitation = [&] {
    EXPECT_TRUE(PassUntil([&] {
      return Log()->document()->lastBlock().text().endsWith(QStringLiteral("Host: Willkommen")) &&
             Log()->document()->blockCount() >= 2 &&
             Log()->document()->lastBlock().previous().text().endsWith(
                 QStringLiteral("Host: Willkommen"));
    }));
    return Log()->document()->lastBlock();
  }();
  const QTextBlock marked = imitation.previous();
  const QColor gold(240, 200, 20);
  // The marked line: the stamp, "Host" bold in black on gold, the rest; the imitation one run.
  std::vector<QTextCharFormat> formats;
  QStringList parts;
  for (auto it = marked.begin(); !it.atEnd(); ++it) {
    parts << it.fragment().text();
    formats.push_back(it.fragment().charFormat());
  }
  ASSERT_EQ(parts.size(), 3) << parts.join(u'|').toStdString();
  EXPECT_EQ(parts[1], QStringLiteral("Host"));
  EXPECT_EQ(parts[2], QStringLiteral(": Willkommen"));
  EXPECT_EQ(formats[1].fontWeight(), QFont::Bold);
  EXPECT_EQ(formats[1].background().color(), gold);
  EXPECT_EQ(formats[1].foreground().color(), QColor(0, 0, 0));
  for (int i : {0, 2}) {
    EXPECT_NE(formats[i].fontWeight(), QFont::Bold) << i;
    EXPECT_EQ(formats[i].background().style(), Qt::NoBrush) << i;
    EXPECT_EQ(formats[i].foreground().color(), gold) << i;
  }
  EXPECT_EQ(imitation.begin().fragment().text(), imitation.text());

  // On the screen: the mark's box is mostly gold, the imitation's name mostly black.
  const std::string path = std::string(CHAT_PICTURE_DIR) + "/client-room.png";
  ASSERT_TRUE(SaveWindowPicture(window, path)) << path;
  const QImage picture(QString::fromStdString(path));
  const qreal ratio = window.widget()->devicePixelRatio();
  auto nameRect = [&](const QTextBlock& block) {
    const int start = block.position() + static_cast<int>(parts[0].size());
    QTextCursor from(Log()->document());
    from.setPosition(start);
    QTextCursor to(Log()->document());
    to.setPosition(start + 4);
    const QRect a = Log()->cursorRect(from), b = Log()->cursorRect(to);
    const QPoint origin = Log()->viewport()->mapTo(window.widget(), QPoint(0, 0));
    const QRect inView(QPoint(a.left() + 1, a.top() + 1), QPoint(b.left() - 1, a.bottom() - 1));
    return QRect(inView.topLeft() * ratio, inView.bottomRight() * ratio).translated(origin * ratio);
  };
  EXPECT_GT(ShareOf(picture, nameRect(marked), gold), 0.5);
  EXPECT_LT(ShareOf(picture, nameRect(imitation), gold), 0.5);
}

// Between our programs text of any script arrives as written: the log, the members list and
// the line typed show it, and every character has a glyph on the screen.
TEST_F(QtClientWindowTest, PolishEmojiAndChineseShowAsWritten) {
  Join();
  const std::string line = "Łukasz: Łódź 😀 你好 – „ja“";
  ASSERT_TRUE(host.Send(std::string(kDialectOffer) +
                        FramedMessage("BOOT|CLIENT_NEW|Łukasz|10.0.0.2|255") +
                        FramedMessage(ColorMessage(255, line)) +
                        FramedMessage(ColorMessage(51200, "美玲: 早上好 👋"))));
  ASSERT_TRUE(PassUntil([&] {
    return Log()->document()->lastBlock().text().endsWith(QStringLiteral(u"美玲: 早上好 👋"));
  }));
  EXPECT_TRUE(Log()->document()->lastBlock().previous().text().endsWith(
      QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()))));
  auto* members = qobject_cast<QListWidget*>(window.control(kMembersList));
  ASSERT_NE(members, nullptr);
  ASSERT_EQ(members->count(), 1);
  EXPECT_EQ(members->item(0)->text(), QStringLiteral(u"Łukasz - 10.0.0.2"));

  window.SetFocus(kInputField);
  Type(QStringLiteral(u"Zażółć "));
  // Characters beyond 16 bits come from an input method or a picker, committed whole.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral(u"😀 中文"));
  QApplication::sendEvent(FocusWidget(), &commit);
  Press(FocusWidget(), Qt::Key_Return);
  ASSERT_TRUE(PassUntil([&] { return window.Text(kInputField).empty(); }));
  EXPECT_TRUE(host.WaitFor(FramedMessage("MESSAGE|Zażółć 😀 中文")));

  // No character is drawn as the box of a missing glyph.
  for (QTextBlock block = Log()->document()->lastBlock().previous(); block.isValid();
       block = block.next()) {
    ASSERT_NE(block.layout(), nullptr);
    for (const QGlyphRun& run : block.layout()->glyphRuns()) {
      for (const quint32 glyph : run.glyphIndexes()) {
        EXPECT_NE(glyph, 0u) << block.text().toStdString() << " in "
                             << run.rawFont().familyName().toStdString();
      }
    }
  }
  const std::string path = std::string(CHAT_PICTURE_DIR) + "/client-unicode.png";
  ASSERT_TRUE(SaveWindowPicture(window, path)) << path;
}

TEST_F(QtClientWindowTest, PictureOfTheStartedWindow) {
  const std::string path = std::string(CHAT_PICTURE_DIR) + "/client-window.png";
  ASSERT_TRUE(SaveWindowPicture(window, path)) << path;
  const QImage picture(QString::fromStdString(path));
  const qreal ratio = window.widget()->devicePixelRatio();
  ASSERT_EQ(picture.size(), QSize(640, 350) * ratio);
  EXPECT_EQ(picture.pixelColor(QPoint(400, 250) * ratio), QColor(0, 0, 0)) << "the log is black";
}

}  // namespace
}  // namespace chat::client
