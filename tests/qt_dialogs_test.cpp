// The Qt window's modal dialogs offscreen, answered from inside their own event loops: the
// fatal error box, the name box and the colour chooser.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "platform/qt/qt_window.h"
#include "platform/qt/translations.h"
#include "support/modal_driver.h"
#include "support/qt_window_table.h"

namespace chat {
namespace {

using testing::Drain;
using testing::ModalDriver;

// These tests open modal dialogs through QtWindow and answer them from inside. AskName,
// ChooseColour and ShowFatalError block until their box closes, so each test first creates a
// ModalDriver whose callback gets the open box, records what it shows and then closes it. The
// recorded values are checked after the blocking call returns. Window events are read with Drain,
// which is called beforehand wherever leftovers would spoil a later check for an empty queue.
class QtDialogsTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs on a window that did
  // not open.
  void SetUp() override { ASSERT_TRUE(testing::OpenTableWindow(window_)); }

  QtWindow window_;
};

// What the name box showed, and how it was answered.
struct NameBoxSeen {
  // Copies rather than widget pointers, because the checks run after the box has been answered.
  QString title, prompt, selected;
  bool editHasFocus = false;
  QSize size;
  QPoint centre;
  bool applicationModal = false;
  QString button;
};

TEST_F(QtDialogsTest, NameBoxGivesTheTextOnReturnAndNothingOnEscape) {
  static const struct {
    const char* name;
    QString typed;  // replaces the selected preset; empty keeps it
    Qt::Key key;
    std::string answer;
  } kCases[] = {
      {"Return keeps the preset", {}, Qt::Key_Return, "Gast ä"},
      {"typing replaces the selection", QStringLiteral("Max"), Qt::Key_Return, "Max"},
      {"keypad Enter", QStringLiteral("Eva"), Qt::Key_Enter, "Eva"},
      {"Escape", QStringLiteral("Max"), Qt::Key_Escape, ""},
  };
  // Empties the queue once, so the check after the loop sees only events that the four boxes let
  // through.
  Drain(window_);
  for (const auto& c : kCases) {
    NameBoxSeen seen;
    ModalDriver driver([&](QWidget* box) {
      seen.title = box->windowTitle();
      seen.size = box->size();
      seen.centre = box->geometry().center();
      seen.applicationModal = box->windowModality() == Qt::ApplicationModal;
      auto* edit = box->findChild<QLineEdit*>();
      seen.prompt = box->findChild<QLabel*>()->text();
      // Has to be read before typing, which replaces the selection: with "Gast ä" selected, typing
      // "Max" gives "Max" and not "Gast äMax".
      seen.selected = edit->selectedText();
      seen.editHasFocus = box->focusWidget() == edit;
      seen.button = box->findChild<QPushButton*>()->text();
      if (!c.typed.isEmpty()) testing::Type(c.typed, edit);
      // Qt reports the keypad's Enter as Key_Enter with KeypadModifier, and the main key as
      // Key_Return without it.
      testing::Press(edit, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    });
    EXPECT_EQ(window_.AskName("Join...", "Name eingeben und dann Farbe wählen!", "Gast ä"),
              c.answer)
        << c.name;
    // Without this the checks below would compare the defaults of NameBoxSeen and hide that no box
    // was answered.
    ASSERT_TRUE(driver.acted()) << c.name;
    EXPECT_EQ(seen.title, QStringLiteral("Join...")) << c.name;
    EXPECT_EQ(seen.prompt, QStringLiteral(u"Name eingeben und dann Farbe w\u00e4hlen!")) << c.name;
    EXPECT_EQ(seen.selected, QStringLiteral(u"Gast \u00e4")) << c.name;
    EXPECT_TRUE(seen.editHasFocus) << c.name;
    EXPECT_EQ(seen.button, QStringLiteral("Ok")) << c.name;
    EXPECT_EQ(seen.size, QSize(300, 130)) << c.name;
    const QPoint screenCentre = window_.widget()->screen()->availableGeometry().center();
    // QRect::center() rounds to whole pixels, so each axis may be off by one; manhattanLength()
    // adds both, hence 2.
    EXPECT_LE((seen.centre - screenCentre).manhattanLength(), 2) << c.name;
    EXPECT_TRUE(seen.applicationModal) << c.name;
  }
  EXPECT_TRUE(Drain(window_).empty()) << "Return in the box is not the window's shortcut";
}

TEST_F(QtDialogsTest, NameBoxTakesTenThousandCharactersAndClosingGivesNothing) {
  ModalDriver confirm(
      [](QWidget* box) { QTest::keyClick(box->findChild<QLineEdit*>(), Qt::Key_Return); });
  // Of the 12000 characters given, 10000 come back: the limit also cuts a preset, not just typed
  // text. Each 'n' is one byte, so size() counts characters here.
  EXPECT_EQ(window_.AskName("t", "p", std::string(12000, 'n')).size(), 10000u);

  ModalDriver close([](QWidget* box) { box->close(); });
  EXPECT_EQ(window_.AskName("t", "p", "Max"), "");
}

TEST_F(QtDialogsTest, WindowTakesNoInputWhileADialogIsUp) {
  window_.SetEnabled(6, true);
  Drain(window_);
  ModalDriver driver([&](QWidget* box) {
    QWidget* button = window_.control(1);
    // The input goes to the window handle, not to the widget, so it takes Qt's window-level path,
    // where an application-modal box blocks it.
    QTest::mouseClick(window_.widget()->windowHandle(), Qt::LeftButton, {},
                      button->geometry().center());
    QTest::keyClick(window_.widget()->windowHandle(), Qt::Key_Return);
    // Delivers anything still queued while the box is up; after reject() it could reach the window
    // unblocked.
    QCoreApplication::processEvents();
    qobject_cast<QDialog*>(box)->reject();
  });
  window_.AskName("t", "p", "");
  EXPECT_TRUE(Drain(window_).empty());
  // The same click reaches the button once the box is gone.
  QTest::mouseClick(window_.widget()->windowHandle(), Qt::LeftButton, {},
                    window_.control(1)->geometry().center());
  const std::vector<WindowEvent> events = Drain(window_);
  // Exactly one event shows that the click position was right, so the empty queue before it was
  // the box's doing.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, WindowEvent::Kind::kControl);
  EXPECT_EQ(events[0].id, 1);
}

TEST_F(QtDialogsTest, ColourChooserOpensOnTheColourAndGivesTheChoice) {
  QColor opened;
  ModalDriver choose([&](QWidget* box) {
    auto* dialog = qobject_cast<QColorDialog*>(box);
    // Read before setCurrentColor() overwrites the colour the chooser opened with.
    opened = dialog->currentColor();
    dialog->setCurrentColor(QColor(10, 20, 30));
    dialog->accept();
  });
  // Red is in the lowest byte: 10 + 5120 + 1966080 = 1971210. By the same layout the argument 1
  // opens as red 1, green 0, blue 0.
  EXPECT_EQ(window_.ChooseColour(1), 10 + 256 * 20 + 65536 * 30);
  EXPECT_EQ(opened, QColor(1, 0, 0));

  ModalDriver cancel([](QWidget* box) { qobject_cast<QDialog*>(box)->reject(); });
  // Cancel gives -1, which no colour can equal, since black is 0.
  EXPECT_EQ(window_.ChooseColour(0x00FF00), -1);
}

// With Qt's German translations the chooser speaks German (Debian: qt6-translations-l10n).
TEST_F(QtDialogsTest, ColourChooserSpeaksGerman) {
  // Comes before the chooser is built, because Qt's widgets look up their texts as they are
  // created.
  ASSERT_TRUE(SpeakGerman()) << "qtbase_de.qm not found";
  QString title;
  QStringList buttons;
  ModalDriver look([&](QWidget* box) {
    title = box->windowTitle();
    for (auto* button : box->findChildren<QPushButton*>()) buttons << button->text();
    qobject_cast<QDialog*>(box)->reject();
  });
  // 16752720 is 80 + 256 * 160 + 65536 * 255, so red 80, green 160, blue 255.
  EXPECT_EQ(window_.ChooseColour(16752720), -1) << "a cancel still gives -1";
  EXPECT_EQ(title, QStringLiteral("Farbauswahl"));
  EXPECT_TRUE(buttons.contains(QStringLiteral("Abbrechen"))) << buttons.join(u',').toStdString();
}

TEST_F(QtDialogsTest, CustomColoursStartBlackAndStayWithTheWindow) {
  const QColor green(0, 200, 0), blue(0, 0, 255);
  // QColorDialog keeps its custom colours in static slots shared by all choosers, so a window's
  // own set has to replace them each time its chooser opens.
  QColorDialog::setCustomColor(3, blue);  // left in Qt's process-wide slots by someone else
  std::vector<QColor> firstSeen;
  ModalDriver first([&](QWidget* box) {
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
      firstSeen.push_back(QColorDialog::customColor(i));
    }
    QColorDialog::setCustomColor(3, green);  // what the user puts into slot 3
    // The chooser is cancelled, yet green must still be kept for this window.
    qobject_cast<QDialog*>(box)->reject();
  });
  window_.ChooseColour(1);
  ASSERT_EQ(firstSeen.size(), 16u);
  for (const QColor& slot : firstSeen) EXPECT_EQ(slot, QColor(Qt::black));

  QtWindow other;  // another window of the same process starts black too
  QColor otherSaw;
  ModalDriver second([&](QWidget* box) {
    otherSaw = QColorDialog::customColor(3);
    qobject_cast<QDialog*>(box)->reject();
  });
  other.ChooseColour(1);
  EXPECT_EQ(otherSaw, QColor(Qt::black));

  QColor laterSaw;
  ModalDriver third([&](QWidget* box) {
    laterSaw = QColorDialog::customColor(3);
    qobject_cast<QDialog*>(box)->reject();
  });
  window_.ChooseColour(1);
  // Green is back although the other window's chooser showed black in the same slot in between.
  EXPECT_EQ(laterSaw, green);
}

// What the fatal error box showed.
struct FatalBoxSeen {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  bool okButton = false;
  bool owned = false;
};

// Shows the error box on the given window, presses Ok and returns what was seen. Open and unopened
// windows both go through here.
FatalBoxSeen ShowFatal(QtWindow& window) {
  FatalBoxSeen seen;
  ModalDriver driver([&](QWidget* widget) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = static_cast<int>(box->buttons().size());
    seen.okButton = box->button(QMessageBox::Ok) != nullptr;
    seen.owned = box->parentWidget() != nullptr;
    box->button(QMessageBox::Ok)->click();
  });
  window.ShowFatalError("Error", "Ein fehler ist aufgetreten!\rFont - Sysy - 0 <b>");
  return seen;
}

TEST_F(QtDialogsTest, FatalErrorBoxShowsTitleIconAndTheBrokenLine) {
  const FatalBoxSeen seen = ShowFatal(window_);
  EXPECT_EQ(seen.title, QStringLiteral("Error"));
  // The '\r' in the message arrives as '\n', while "<b>" stays in the text as written.
  EXPECT_EQ(seen.text, QStringLiteral("Ein fehler ist aufgetreten!\nFont - Sysy - 0 <b>"));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_EQ(seen.buttons, 1);
  EXPECT_TRUE(seen.okButton);
  EXPECT_TRUE(seen.owned);

  QtWindow notOpen;
  const FatalBoxSeen early = ShowFatal(notOpen);
  // Proves that the box appeared; owned alone could not, since false is also its default.
  EXPECT_EQ(early.title, QStringLiteral("Error"));
  EXPECT_FALSE(early.owned) << "without a window the box has no owner";
}

}  // namespace
}  // namespace chat
