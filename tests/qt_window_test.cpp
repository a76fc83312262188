// The Qt window offscreen: the frame, every control kind with its place and state, tab
// order, the Return shortcut, clicks, entries, edits, the address field's whole selection and
// paste, the request for attention, and the resize and close events.
#include "platform/qt/qt_window.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "platform/qt/address_field.h"
#include "support/qt_program_window.h"
#include "support/qt_window_table.h"

namespace chat {
namespace {

using testing::Drain;
using testing::kTableAddress;
using testing::kTableRows;
using testing::kTableShortcut;
using Kind = WindowEvent::Kind;

// Drives a real QtWindow from both sides, as the program and as the user. The fixture opens it
// with the shared control table before a test body runs, so the bare numbers in the tests are
// control numbers from that table. Calls such as SetText or SelectEntry play the program's part
// and are read back through the getters or Qt's own widgets; synthesized keys and clicks play the
// user's part and come back as changed state or as queued events. The queue keeps what earlier
// steps left in it, the first resize included, so a test that counts events exactly has to drain
// it first.
class QtWindowTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests can use the controls
  // without checking again that the window opened.
  void SetUp() override { ASSERT_TRUE(testing::OpenTableWindow(window_)); }

  // The control that has the keyboard focus, by number; the address field's own fields
  // count as the address field; -1 for anything else.
  int FocusedId() const { return testing::FocusedControl(window_, ids_); }

  QtWindow window_;
  const std::vector<int> ids_ = testing::TableIds();
};

TEST_F(QtWindowTest, FrameHasTitlePlaceSizeAndButtonFace) {
  QWidget* frame = window_.widget();
  EXPECT_EQ(frame->windowTitle(), QStringLiteral("Chat-Server"));
  EXPECT_EQ(frame->size(), QSize(640, 700));
  // frameGeometry() includes the window manager's border while size() does not: the requested
  // place is the outer corner, the requested size the inside.
  EXPECT_EQ(frame->frameGeometry().topLeft(), QPoint(5, 6));
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->isWindow());
  EXPECT_TRUE(frame->windowFlags() & Qt::WindowMinMaxButtonsHint);
  // With the fill on, Qt paints the background in the colour of the widget's background role, so
  // both properties have to hold for the button face to show.
  EXPECT_TRUE(frame->autoFillBackground());
  EXPECT_EQ(frame->backgroundRole(), QPalette::Button);
  EXPECT_FALSE(window_.Open({"again", 0, 0, 10, 10})) << "one window at a time";
}

TEST_F(QtWindowTest, EveryControlHasItsKindPlaceTextAndState) {
  for (const auto& row : kTableRows) {
    const ControlSpec& s = row.spec;
    QWidget* w = window_.control(s.id);
    ASSERT_NE(w, nullptr) << s.id;
    // Widget geometry is relative to the parent, so the table's x and y are frame coordinates only
    // while the controls are direct children of the frame.
    EXPECT_EQ(w->parentWidget(), window_.widget()) << s.id;
    EXPECT_TRUE(testing::IsOfKind(w, s.kind)) << s.id;
    EXPECT_EQ(w->geometry(), QRect(s.x, s.y, s.width, s.height)) << s.id;
    EXPECT_TRUE(w->isVisible()) << s.id;
    EXPECT_EQ(window_.Text(s.id), std::string(s.text)) << s.id;
    EXPECT_EQ(window_.IsEnabled(s.id), !row.disabled) << s.id;
    EXPECT_EQ(window_.IsChecked(s.id), row.checked) << s.id;
    const bool takesFocus = s.kind != ControlKind::kGroupBox && s.kind != ControlKind::kStaticText;
    // The focus policy is independent of the enabled state: a disabled edit is still expected to
    // have one, and Tab passes it over for being disabled.
    EXPECT_EQ(w->focusPolicy() != Qt::NoFocus, takesFocus) << s.id;
  }
  // Missing controls read as empty, disabled, unticked, none selected.
  EXPECT_EQ(window_.Text(99), "");
  EXPECT_FALSE(window_.IsEnabled(99));
  EXPECT_FALSE(window_.IsChecked(99));
  EXPECT_EQ(window_.SelectedEntry(99), -1);
  EXPECT_TRUE(window_.LogIsEmpty(99));
  // Writing to a missing number must do nothing; the check is that the test gets past this call.
  // The next call reuses number 1, and the original text "Host" shows that the twin was dropped.
  window_.SetText(99, "x");
  window_.CreateControl({1, ControlKind::kEdit, 0, 0, 5, 5, "twin"});
  EXPECT_EQ(window_.Text(1), "Host") << "a taken number keeps its control";
}

TEST_F(QtWindowTest, TabFollowsCreationOrderAndSkipsDisabledControls) {
  static const struct {
    const char* name;
    bool enableAll;
    // Starts and ends with control 1, so the walk has to wrap round. The reversed list starts with
    // 1 too, which is why the backward walk follows the forward one without setting the focus
    // anew.
    std::vector<int> order;
  } kCases[] = {
      {"at start", false, {1, 2, 4, kTableAddress, 1}},
      {"all enabled", true, {1, 2, 4, 5, 6, 8, 9, 11, 12, 13, 14, kTableAddress, 1}},
  };
  for (const auto& c : kCases) {
    // Enabling lasts for the rest of the test, so the case that relies on disabled controls has to
    // come first.
    if (c.enableAll) testing::EnableAll(window_);
    window_.SetFocus(c.order.front());
    EXPECT_EQ(testing::TabWalk(window_, ids_, c.order.size()), c.order) << c.name;
    EXPECT_EQ(testing::TabWalk(window_, ids_, c.order.size(), true),
              std::vector<int>(c.order.rbegin(), c.order.rend()))
        << c.name;
  }
}

// A focused push button takes Return as its own press; everywhere else it is the shortcut.
TEST_F(QtWindowTest, ReturnAndEnterAreTheShortcutWhereverTheFocusIsButOnAButton) {
  static const struct {
    const char* name;
    int id;
    bool button = false;
  } kCases[] = {
      {"button", 1, true},
      {"digits edit", 2},
      {"log", 4},
      {"edit", 5},
      {"send button", 6, true},
      {"list box", 8},
      {"check box", 11},
      {"option button", 12},
      {"drop-down list", 14},
      {"address field", kTableAddress},
  };
  testing::EnableAll(window_);
  // One entry each gives the list box and the drop-down list something that Return could act on,
  // which would show if they kept the key for themselves.
  window_.AddEntry(8, "one");
  window_.AddEntry(14, "one");
  for (const auto& c : kCases) {
    // Control 5 is enabled for its own row alone, because a disabled widget cannot take the focus.
    window_.SetEnabled(5, c.id == 5);  // the shortcut also works while the input is disabled
    window_.SetFocus(c.id);
    ASSERT_EQ(FocusedId(), c.id) << c.name;
    // Empties the queue just before the keys, so that the count below covers the key presses and
    // nothing left from opening the window or from the previous row.
    Drain(window_);
    // For the address field this is one of its inner fields and not the control itself, so the
    // keys take the path that a user's keys take.
    QWidget* focus = QApplication::focusWidget();
    testing::Press(focus, Qt::Key_Return);
    testing::Press(focus, Qt::Key_Enter, Qt::KeypadModifier);
    // Return with Shift, Ctrl or Alt held must add nothing. Five presses are made per row, and the
    // two events expected below belong to the plain Return and the keypad Enter.
    for (Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
      testing::Press(focus, Qt::Key_Return, held);
    }
    const std::vector<WindowEvent> events = Drain(window_);
    ASSERT_EQ(events.size(), 2u) << c.name;
    for (const WindowEvent& e : events) {
      EXPECT_EQ(e.kind, c.button ? Kind::kControl : Kind::kShortcut) << c.name;
      EXPECT_EQ(e.id, c.button ? c.id : kTableShortcut) << c.name;
    }
    EXPECT_FALSE(window_.IsChecked(11)) << c.name << ": Return must not tick the box";
  }
}

TEST_F(QtWindowTest, ClicksQueueControlEventsAndOptionsFormGroups) {
  testing::EnableAll(window_);
  Drain(window_);
  QTest::mouseClick(window_.control(1), Qt::LeftButton);
  window_.SetFocus(9);
  // Space presses a focused Qt button, so control 9 is worked by keyboard here and has to queue
  // the same kind of event as a mouse click.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QTest::mouseClick(window_.control(11), Qt::LeftButton);
  QTest::mouseClick(window_.control(13), Qt::LeftButton);
  QTest::mouseClick(window_.control(13), Qt::LeftButton);
  std::vector<int> ids;
  for (const WindowEvent& e : Drain(window_)) {
    EXPECT_EQ(e.kind, Kind::kControl);
    ids.push_back(e.id);
  }
  // 13 stands twice: clicking an option that is already chosen changes nothing in the group but
  // still queues its event.
  EXPECT_EQ(ids, (std::vector<int>{1, 9, 11, 13, 13}));
  EXPECT_TRUE(window_.IsChecked(11));
  EXPECT_TRUE(window_.IsChecked(13)) << "a second click leaves it chosen";
  EXPECT_FALSE(window_.IsChecked(12)) << "choosing 13 clears 12";

  window_.SetChecked(12, true);
  EXPECT_FALSE(window_.IsChecked(13));
  // Qt ignores a plain setChecked(false) on the checked button of an exclusive group, so leaving a
  // group with no choice takes more than that call.
  window_.SetChecked(12, false);
  EXPECT_FALSE(window_.IsChecked(12)) << "the program may clear the chosen option";
  window_.SetChecked(11, false);
  EXPECT_FALSE(window_.IsChecked(11));
  EXPECT_TRUE(Drain(window_).empty()) << "the program's own changes queue nothing";

  // Option buttons split by another control are two groups.
  window_.CreateControl({20, ControlKind::kOptionButton, 200, 450, 40, 20, "a"});
  window_.CreateControl({21, ControlKind::kOptionButton, 240, 450, 40, 20, "b"});
  // 13 and 20 ticked together is possible only in separate groups. The drop-down list and the
  // address field were created between them, and that is what splits them.
  window_.SetChecked(13, true);
  window_.SetChecked(20, true);
  EXPECT_TRUE(window_.IsChecked(13));
  QTest::mouseClick(window_.control(21), Qt::LeftButton);
  EXPECT_TRUE(window_.IsChecked(21));
  EXPECT_FALSE(window_.IsChecked(20));
  EXPECT_TRUE(window_.IsChecked(13));
}

TEST_F(QtWindowTest, EntriesStartUnselectedAndAnIndexOutsideSelectsNone) {
  static const struct {
    const char* name;
    int id;
    // Text() of the drop-down list is its chosen entry; for the list box it stays empty even while
    // an entry is selected.
    bool textIsSelection;
  } kCases[] = {{"list box", 8, false}, {"drop-down list", 14, true}};
  for (const auto& c : kCases) {
    window_.AddEntry(c.id, "Host");
    window_.AddEntry(c.id, "bär - 10.0.0.1");
    EXPECT_EQ(window_.SelectedEntry(c.id), -1) << c.name;
    EXPECT_EQ(window_.Text(c.id), "") << c.name;
    window_.SelectEntry(c.id, 1);
    EXPECT_EQ(window_.SelectedEntry(c.id), 1) << c.name;
    EXPECT_EQ(window_.Text(c.id), c.textIsSelection ? "bär - 10.0.0.1" : "") << c.name;
    for (int outside : {2, -1, 1000}) {
      // Selects a valid entry again before each outside index, so that -1 afterwards comes from
      // the outside index and not from the round before. With two entries, 2 is the first index
      // past the end.
      window_.SelectEntry(c.id, 1);
      window_.SelectEntry(c.id, outside);
      EXPECT_EQ(window_.SelectedEntry(c.id), -1) << c.name << " " << outside;
      EXPECT_EQ(window_.Text(c.id), "") << c.name << " " << outside;
    }
    window_.SelectEntry(c.id, 0);
    window_.ClearEntries(c.id);
    EXPECT_EQ(window_.SelectedEntry(c.id), -1) << c.name;
    // Qt makes the first item added to an empty drop-down list the current one by itself; the
    // window has to undo that, or the user would see a choice nobody made.
    window_.AddEntry(c.id, "again");
    EXPECT_EQ(window_.SelectedEntry(c.id), -1) << c.name;
  }
  auto* list = qobject_cast<QListWidget*>(window_.control(8));
  // One entry is left, so 5 is outside. Qt keeps the current row apart from the selection, so
  // SelectedEntry() alone would not show a leftover current row.
  window_.SelectEntry(8, 5);
  EXPECT_EQ(list->currentRow(), -1) << "no current row either";
  auto* combo = qobject_cast<QComboBox*>(window_.control(14));
  EXPECT_EQ(combo->itemText(0), QStringLiteral("again"));
}

TEST_F(QtWindowTest, EditsSpeakUtf8) {
  testing::EnableAll(window_);
  auto* edit = qobject_cast<QLineEdit*>(window_.control(5));
  window_.SetFocus(5);
  testing::Type(QStringLiteral(u"Gr\u00fc\u00dfe \u00e4"));
  EXPECT_EQ(window_.Text(5),
            "Grüß"
            "e ä");

  window_.SetText(5, "€ 5");
  EXPECT_EQ(edit->text(), QStringLiteral(u"\u20ac 5"));
  // Set on the Qt widget directly, past the window, so Text() has to read the live widget and
  // cannot answer from what SetText() last stored.
  edit->setText(QStringLiteral(u"a\u4e2db"));
  EXPECT_EQ(window_.Text(5), "a中b");

  // The emoji lies outside the 16-bit range: two units in a QString, four bytes in UTF-8. A
  // conversion that goes unit by unit would break it.
  const std::string unicode = "Łódź 😀 你好 – „ja“ \u0081";
  for (int id : {3, 5, 1}) {
    window_.SetText(id, unicode);
    EXPECT_EQ(window_.Text(id), unicode) << id;
  }

  // 40000 characters are more than an edit takes; the text is cut to 31999 and not refused.
  window_.SetText(5, std::string(40000, 'x'));
  EXPECT_EQ(window_.Text(5).size(), 31999u);

  auto* port = qobject_cast<QLineEdit*>(window_.control(2));
  port->clear();
  window_.SetFocus(2);
  // The letters, the minus and the blank are dropped one by one and the digits around them stay:
  // 1, 2, 3, 4.
  testing::Type(QStringLiteral("12a-3 x4"));
  EXPECT_EQ(window_.Text(2), "1234");
}

TEST_F(QtWindowTest, AddressFieldReadsDottedAndTakesOctetsOnly) {
  auto* address = qobject_cast<AddressField*>(window_.control(kTableAddress));
  static const struct {
    const char* name;
    const char* set;
    const char* read;
  } kCases[] = {
      {"preset", "127.0.0.1", "127.0.0.1"},          {"all blank", "", "0.0.0.0"},
      {"missing parts", "10.1", "10.1.0.0"},         {"edges", "0.255.0.255", "0.255.0.255"},
      {"out of range part", "256.1.2.3", "0.1.2.3"}, {"not a number", "a.1.2.3", "0.1.2.3"},
  };
  // Each part stands alone: one that is missing or no octet reads as 0 and leaves its neighbours
  // as they are. Parts fill from the left, so "10.1" gives 10.1.0.0.
  for (const auto& c : kCases) {
    window_.SetText(kTableAddress, c.set);
    EXPECT_EQ(window_.Text(kTableAddress), c.read) << c.name;
  }

  for (QLineEdit* field : address->fields()) {
    // A line edit's text area is 2 pixels in from each side, and then its text margins.
    const QMargins margins = field->textMargins();
    EXPECT_LE(QFontMetrics(field->font()).horizontalAdvance(QStringLiteral("255")),
              field->width() - 4 - margins.left() - margins.right())
        << "three digits fit into a field of the narrow control";
  }

  window_.SetText(kTableAddress, "");
  window_.SetFocus(kTableAddress);
  // 192 is full after its third digit and moves on by itself; the dot typed next must not move on
  // a second time, or 168 would land in the third field. After the single digit 0 the dot does the
  // moving.
  testing::Type(QStringLiteral("192.168.0.7"));
  EXPECT_EQ(window_.Text(kTableAddress), "192.168.0.7") << "a dot and a third digit move on";

  window_.SetText(kTableAddress, "");
  window_.SetFocus(kTableAddress);
  // x and the minus are no digits and are dropped, and 6 is refused because it would make 256. The
  // field is left at 25, so the 5 typed afterwards still fits and makes 255.
  testing::Type(QStringLiteral("2x5-6"));
  EXPECT_EQ(address->fields()[0]->text(), QStringLiteral("25")) << "256 is past an octet";
  testing::Type(QStringLiteral("5"));
  EXPECT_EQ(window_.Text(kTableAddress), "255.0.0.0");
}

TEST_F(QtWindowTest, AddressFieldTakesAPastedAddressAndIsReplacedWhole) {
  auto* address = qobject_cast<AddressField*>(window_.control(kTableAddress));
  const auto& fields = address->fields();
  QClipboard* clipboard = QGuiApplication::clipboard();
  static const struct {
    const char* name;
    int field;  // the field clicked into before the keys
    const char* clipboard;
    const char* read;
  } kPastes[] = {
      {"into the first field", 0, "127.0.0.2", "127.0.0.2"},
      {"into the third field", 2, "192.168.10.20", "192.168.10.20"},
      {"with blanks and a line feed around it", 1, " 10.0.0.1\n", "10.0.0.1"},
      {"no address: the field keeps its digits", 0, "hallo", "127.0.0.1"},
      {"an octet past 255", 0, "1.2.3.256", "127.0.0.1"},
  };
  for (const auto& c : kPastes) {
    // Puts back a known address for each row, so that a refused paste shows as an unchanged
    // 127.0.0.1.
    window_.SetText(kTableAddress, "127.0.0.1");
    // The mouse reason stands for a click into one field; entering by Tab would select the whole
    // address instead.
    fields[static_cast<std::size_t>(c.field)]->setFocus(Qt::MouseFocusReason);
    clipboard->setText(QString::fromLatin1(c.clipboard));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(window_.Text(kTableAddress), c.read) << c.name;
  }

  // Clicked into the third field, Ctrl+A takes the whole address, and typing replaces it.
  window_.SetText(kTableAddress, "127.0.0.1");
  fields[2]->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(fields[2], Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(address->wholeSelected());
  for (QLineEdit* field : fields) EXPECT_EQ(field->selectedText(), field->text());
  testing::Type(QStringLiteral("127.0.0.2"));
  EXPECT_EQ(window_.Text(kTableAddress), "127.0.0.2");
  EXPECT_FALSE(address->wholeSelected());

  // Ctrl+C of the whole address copies it dotted; Delete clears it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  // Replaces the text that the last paste row left on the clipboard, so the check below cannot
  // pass on old contents.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), QStringLiteral("127.0.0.2"));
  // Delete acts on all four fields while the whole address is selected, and moves the focus to the
  // first so that a new address can be typed from its start.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  EXPECT_EQ(window_.Text(kTableAddress), "0.0.0.0");
  EXPECT_EQ(QApplication::focusWidget(), fields[0]);

  // An arrow key after Ctrl+A edits within one field again.
  window_.SetText(kTableAddress, "10.20.30.40");
  fields[1]->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(fields[1], Qt::Key_A, Qt::ControlModifier);
  // End drops the whole selection and puts the cursor behind the 20 of the second field, so the 1
  // typed next makes 201 and the other fields keep their numbers.
  QTest::keyClick(fields[1], Qt::Key_End);
  EXPECT_FALSE(address->wholeSelected());
  testing::Type(QStringLiteral("1"));
  EXPECT_EQ(window_.Text(kTableAddress), "10.201.30.40");
}

TEST_F(QtWindowTest, TabEntersTheAddressFieldWholeWithItsFocusShown) {
  auto* address = qobject_cast<AddressField*>(window_.control(kTableAddress));
  // Controls 5 to 14 are disabled at the start, so 4 is the stop just before the address field and
  // a single Tab gets there.
  window_.SetFocus(4);
  // Taken before the focus arrives, to prove that the highlight colour at the edge comes from the
  // focus and is not there all along.
  QImage before = address->grab().toImage();
  testing::Tab();
  ASSERT_EQ(FocusedId(), kTableAddress);
  EXPECT_TRUE(address->hasFocusWithin());
  EXPECT_TRUE(address->wholeSelected()) << "typing replaces the address";
  const QImage focused = address->grab().toImage();
  const QColor highlight = address->palette().color(QPalette::Active, QPalette::Highlight);
  EXPECT_EQ(focused.pixelColor(0, focused.height() / 2), highlight) << "the frame shows it";
  EXPECT_NE(before.pixelColor(0, before.height() / 2), highlight);
  testing::Type(QStringLiteral("10.0.0.5"));
  EXPECT_EQ(window_.Text(kTableAddress), "10.0.0.5");
  // One stop: Tab from any of its fields leaves it, Shift+Tab too.
  testing::Tab();
  // The address field is the last stop, so Tab wraps round to control 1, and Shift+Tab below goes
  // the same way back.
  EXPECT_EQ(FocusedId(), 1);
  EXPECT_FALSE(address->hasFocusWithin());
  testing::Tab(true);
  EXPECT_EQ(FocusedId(), kTableAddress);
  testing::Tab(true);
  EXPECT_EQ(FocusedId(), 4);
}

TEST_F(QtWindowTest, AttentionIsAskedOnlyWhileTheWindowIsNotActive) {
  ASSERT_TRUE(window_.widget()->isActiveWindow());
  window_.AskForAttention();
  EXPECT_EQ(window_.AlertsRaised(), 0) << "the user is looking already";
  QWidget other;
  other.resize(100, 100);
  other.show();
  other.activateWindow();
  // Activation goes through the window system and arrives later; without the wait the first window
  // could still count as active and no alert would be raised.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_FALSE(window_.widget()->isActiveWindow());
  window_.AskForAttention();
  EXPECT_EQ(window_.AlertsRaised(), 1);
}

TEST_F(QtWindowTest, SizeChangesAndCloseRequestsBecomeEvents) {
  // Queued while the window was shown, before any control existed.
  const WindowEvent first = window_.NextEvent();
  EXPECT_EQ(first.kind, Kind::kResize);
  EXPECT_EQ(first.width, 640);
  EXPECT_EQ(first.height, 700);

  window_.widget()->resize(800, 500);
  std::vector<WindowEvent> events = Drain(window_);
  ASSERT_FALSE(events.empty());
  // Looks at the last event only, because a resize may queue more than one and the final size is
  // what counts.
  EXPECT_EQ(events.back().kind, Kind::kResize);
  EXPECT_EQ(events.back().width, 800);
  EXPECT_EQ(events.back().height, 500);

  // QWidget::close() returns false when the close event was ignored: the request becomes an event
  // and the decision stays with the program.
  EXPECT_FALSE(window_.widget()->close()) << "the close is refused";
  events = Drain(window_);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::kClose);
  EXPECT_TRUE(window_.widget()->isVisible());
  EXPECT_EQ(window_.NextEvent().kind, Kind::kNone);

  window_.MoveControl(4, 200, 10, 590, 450);
  EXPECT_EQ(window_.control(4)->geometry(), QRect(200, 10, 590, 450));

  window_.Close();
  EXPECT_EQ(window_.widget(), nullptr);
  EXPECT_EQ(window_.Text(1), "");
  EXPECT_EQ(window_.NextEvent().kind, Kind::kNone);
  // Closing an already closed window must change nothing, and the same object must open again
  // afterwards.
  window_.Close();
  EXPECT_TRUE(window_.Open({"Chat-Client", 641, 0, 640, 350})) << "opens again after Close";
}

}  // namespace
}  // namespace chat
