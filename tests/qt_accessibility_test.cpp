// What the Qt window tells assistive technology: names, descriptions and labels, option
// buttons as radio buttons, the address field as one edit, the list box's first entry on
// focus, the moved tab stop, and the notification a reader speaks for each arriving line.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <algorithm>

#include "platform/qt/accessibility.h"
#include "platform/qt/address_field.h"
#include "platform/qt/qt_window.h"
#include "support/qt_program_window.h"
#include "support/qt_window_table.h"

namespace chat {
namespace {

using testing::kTableAddress;

// Checks the window through the interfaces a screen reader uses, so what is asserted is what Qt
// reports and not only what was set. Each test starts from a fresh window filled with the table's
// controls, changes it through QtWindow by control id, and then reads the result back through
// QAccessible or the widget itself. Tests that move the focus by keyboard first wait for the
// window to become active. The colour chooser test at the end needs no such window and builds its
// own dialog.
class QtAccessibilityTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs on a half-built window.
  void SetUp() override { ASSERT_TRUE(testing::OpenTableWindow(window_)); }
  // Qt owns the returned interface and keeps it for the object's lifetime, so the tests hold plain
  // pointers and delete none.
  QAccessibleInterface* Of(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
  }

  QtWindow window_;
};

TEST_F(QtAccessibilityTest, NamesDescriptionsAndLabels) {
  window_.SetAccessibleName(5, "Nachricht", "Enter sendet");
  window_.SetAccessibleName(14, "Empfänger", "");
  // The label's id comes first, the control's second: label 3 becomes the one that names control
  // 2.
  window_.LinkLabel(3, 2);
  window_.LinkLabel(2, 5);  // no label: nothing changes
  QAccessibleInterface* input = Of(window_.control(5));
  EXPECT_EQ(input->text(QAccessible::Name), QStringLiteral("Nachricht"));
  EXPECT_EQ(input->text(QAccessible::Description), QStringLiteral("Enter sendet"));
  EXPECT_EQ(window_.control(14)->accessibleName(), QStringLiteral(u"Empf\u00e4nger"));
  // This test links no label to 14, yet a label relation must be there and carry the name given
  // above. Each relation is a pair whose first part is the label's interface.
  const auto comboLabels = Of(window_.control(14))->relations(QAccessible::Label);
  ASSERT_EQ(comboLabels.size(), 1) << "Qt names a combo box by its entry, its label by relation";
  EXPECT_EQ(comboLabels.front().first->text(QAccessible::Name), QStringLiteral(u"Empf\u00e4nger"));
  EXPECT_EQ(qobject_cast<QLabel*>(window_.control(3))->buddy(), window_.control(2));
  const auto labels = Of(window_.control(2))->relations(QAccessible::Label);
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels.front().first->text(QAccessible::Name), QStringLiteral("Port-Number:"));
}

TEST_F(QtAccessibilityTest, OptionButtonsAreRadioButtonsThatTellTheirChoice) {
  // A disabled button would not take the press below.
  for (int id : {12, 13}) window_.SetEnabled(id, true);
  QAccessibleInterface* all = Of(window_.control(12));
  QAccessibleInterface* one = Of(window_.control(13));
  EXPECT_EQ(all->role(), QAccessible::RadioButton);
  EXPECT_EQ(one->text(QAccessible::Name), QStringLiteral("An"));
  EXPECT_TRUE(all->state().checked);
  EXPECT_FALSE(one->state().checked);
  // Presses the way assistive technology does, without mouse or key. Choosing 13 must also release
  // 12, and the interface fetched earlier must report the new state.
  one->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(window_.IsChecked(13));
  EXPECT_FALSE(window_.IsChecked(12));
  EXPECT_TRUE(one->state().checked);
}

TEST_F(QtAccessibilityTest, TheAddressFieldIsOneEditWhereverTheFocusIsInIt) {
  window_.SetAccessibleName(kTableAddress, "Server-IP", "IPv4-Adresse");
  window_.SetText(kTableAddress, "10.1.2.3");
  auto* field = qobject_cast<AddressField*>(window_.control(kTableAddress));
  QAccessibleInterface* whole = Of(field);
  EXPECT_EQ(whole->role(), QAccessible::EditableText);
  // The inner edits are not offered as children, so a reader meets one field and not four.
  EXPECT_EQ(whole->childCount(), 0);
  EXPECT_EQ(whole->text(QAccessible::Value), QStringLiteral("10.1.2.3"));
  EXPECT_EQ(whole->textInterface()->text(0, whole->textInterface()->characterCount()),
            QStringLiteral("10.1.2.3"));
  for (QLineEdit* part : field->fields()) {
    QAccessibleInterface* iface = Of(part);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Server-IP"));
    EXPECT_EQ(iface->textInterface()->text(0, 8), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(iface->parent()->object(), window_.widget()) << "no part is a child of its own";
  }
}

TEST_F(QtAccessibilityTest, TheListBoxTakesItsFirstEntryWhenTheFocusComes) {
  window_.SetEnabled(8, true);
  for (const char* entry : {"Anna", "Bert"}) window_.AddEntry(8, entry);
  window_.widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.widget()));
  // Adding entries selects nothing; the selection asserted next comes from the focus alone.
  ASSERT_EQ(window_.SelectedEntry(8), -1);
  window_.SetFocus(8);
  EXPECT_EQ(window_.SelectedEntry(8), 0);
  QTest::keyClick(window_.control(8), Qt::Key_Down);
  EXPECT_EQ(window_.SelectedEntry(8), 1) << "the first Down goes to the second entry";
  // Leaving and coming back must not reset the choice to entry 0.
  window_.SetFocus(2);
  window_.SetFocus(8);
  EXPECT_EQ(window_.SelectedEntry(8), 1) << "a chosen entry stays";
}

TEST_F(QtAccessibilityTest, ATabStopMovedBehindAnother) {
  window_.PlaceTabStopAfter(kTableAddress, 2);
  window_.widget()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.widget()));
  window_.SetFocus(2);
  // The walk includes the control it starts on, and the address field counts as one stop despite
  // its inner edits.
  const std::vector<int> order = {2, kTableAddress, 4};
  EXPECT_EQ(testing::TabWalk(window_, testing::TableIds(), order.size()), order);
}

TEST_F(QtAccessibilityTest, ArrivingLinesShowTheNotificationAndAFloodIsCounted) {
  const Announcer* announcer = window_.announcer();
  ASSERT_NE(announcer, nullptr);
  QWidget* note = announcer->notification();
  EXPECT_EQ(Of(note)->role(), QAccessible::Notification);
  EXPECT_FALSE(note->isVisible());
  window_.SetFocus(2);
  // Remembered to show that the notification does not take the focus from someone typing.
  QWidget* focused = QApplication::focusWidget();
  window_.Announce("Bob: grüß dich");
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(Of(note)->text(QAccessible::Name), QStringLiteral(u"Bob: gr\u00fc\u00df dich"));
  EXPECT_EQ(note->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(QApplication::focusWidget(), focused);
  // These come right after a spoken line, so they are held back and the count stays at 1. Once the
  // event loop runs they go out as a single announcement, which makes the count 2 and not 4.
  for (const char* line : {"a: 1", "a: 2", "a: 3"}) window_.Announce(line);
  EXPECT_EQ(announcer->spoken(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return announcer->spoken() == 2; }, 5000));
  EXPECT_EQ(announcer->lastSpoken(), QStringLiteral("3 neue Nachrichten"));
  EXPECT_EQ(note->accessibleName(), QStringLiteral("3 neue Nachrichten"));
}

TEST(QtNamedColoursTest, TheColourChooserNamesItsColoursAndTakesTheOneChosen) {
  QColorDialog dialog(QColor(0x00c800));
  // Set before the names are added, because a native dialog would not be built from Qt widgets.
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  AddNamedColours(dialog);
  auto* list = dialog.findChild<QComboBox*>(QStringLiteral("namedColours"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->accessibleName(), QStringLiteral("Benannte Farbe"));
  EXPECT_EQ(list->currentText(), QStringLiteral(u"Gr\u00fcn")) << "the colour it opened on";
  const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                          [&](const QLabel* label) { return label->buddy() == list; }));
  const int blue = list->findText(QStringLiteral("Blau"));
  // findText gives -1 for an absent entry, and going on would clear the selection.
  ASSERT_GE(blue, 0);
  list->setCurrentIndex(blue);
  // setCurrentIndex does not emit activated, which Qt reserves for a user's choice, so the test
  // emits it itself.
  Q_EMIT list->activated(blue);
  // QColor reads 0xRRGGBB, so 0x0000ff is blue here, while the same number 255 in a chat message
  // is red.
  EXPECT_EQ(dialog.currentColor(), QColor(0x0000ff));
}

}  // namespace
}  // namespace chat
