// Readers and drivers of a program's real Qt window for the window suites: a control's
// widget kind, the check of the standing window against what the program asked for, the
// log's coloured lines, the control with the focus and a walk along the tab order, passes
// run until a condition holds, and scripted answers to a run of modal dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/chat_input.h"
#include "core/frame.h"
#include "platform/headless/headless_window.h"
#include "platform/qt/address_field.h"
#include "platform/qt/qt_window.h"

namespace chat::testing {

// Whether the widget is what the window makes for a control of this kind.
inline bool IsOfKind(QWidget* w, ControlKind kind) {
  switch (kind) {
    case ControlKind::kGroupBox:
      return qobject_cast<QGroupBox*>(w) != nullptr;
    case ControlKind::kPushButton:
      return qobject_cast<QPushButton*>(w) != nullptr;
    case ControlKind::kDigitsEdit:
    case ControlKind::kEdit: {
      auto* edit = qobject_cast<QLineEdit*>(w);
      return edit != nullptr &&
             (edit->validator() != nullptr) == (kind == ControlKind::kDigitsEdit);
    }
    case ControlKind::kStaticText: {
      auto* label = qobject_cast<QLabel*>(w);
      return label != nullptr && (label->alignment() & Qt::AlignLeft);
    }
    case ControlKind::kLog: {
      auto* log = qobject_cast<QPlainTextEdit*>(w);
      return log != nullptr && log->isReadOnly() &&
             log->lineWrapMode() == QPlainTextEdit::WidgetWidth;
    }
    case ControlKind::kListBox: {
      auto* list = qobject_cast<QListWidget*>(w);
      return list != nullptr && list->selectionMode() == QAbstractItemView::SingleSelection &&
             !list->isSortingEnabled();
    }
    case ControlKind::kDropDownList: {
      auto* combo = qobject_cast<QComboBox*>(w);
      return combo != nullptr && !combo->isEditable();
    }
    case ControlKind::kCheckBox:
      return qobject_cast<QCheckBox*>(w) != nullptr;
    case ControlKind::kOptionButton:
      return qobject_cast<QRadioButton*>(w) != nullptr;
    case ControlKind::kAddressField:
      return qobject_cast<AddressField*>(w) != nullptr;
  }
  return false;
}

// Whether the caption of a label, push button, check box or option button is wider than the
// room its style leaves it in its font; false for other controls.
inline bool CaptionIsCut(QWidget* w) {
  const QFontMetrics metrics(w->font());
  if (auto* label = qobject_cast<QLabel*>(w)) {
    const QRect room = label->contentsRect();
    return metrics.horizontalAdvance(label->text()) > room.width() ||
           metrics.height() > room.height();
  }
  auto* button = qobject_cast<QAbstractButton*>(w);
  if (button == nullptr) return false;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  const QStyle::SubElement contents =
      qobject_cast<QCheckBox*>(w) != nullptr      ? QStyle::SE_CheckBoxContents
      : qobject_cast<QRadioButton*>(w) != nullptr ? QStyle::SE_RadioButtonContents
                                                  : QStyle::SE_PushButtonContents;
  return metrics.horizontalAdvance(button->text()) >
         button->style()->subElementRect(contents, &option, button).width();
}

// Every control of the standing window as the program asked for it: `asked` is a headless
// window that the same calls ran on, and so holds the program's own table. Each control has
// its widget kind, place, text and states, is shown, is a tab stop unless it is a frame or a
// label, shows its caption in full, and no text but the log's is larger than the window's.
// `logId` names the log, whose text is the start-up lines.
inline void ExpectStandingControls(QtWindow& window, const HeadlessWindow& asked, int logId) {
  QWidget* frame = window.widget();
  ASSERT_NE(frame, nullptr);
  for (int id : asked.ControlIds()) {
    const HeadlessControl c = *asked.Control(id);
    QWidget* w = window.control(id);
    ASSERT_NE(w, nullptr) << id;
    EXPECT_TRUE(IsOfKind(w, c.kind)) << id;
    EXPECT_EQ(w->geometry(), QRect(c.x, c.y, c.width, c.height)) << id;
    EXPECT_TRUE(w->isVisible()) << id;
    if (id != logId) {
      EXPECT_EQ(window.Text(id), c.text) << id;
    }
    EXPECT_EQ(window.IsEnabled(id), c.enabled) << id;
    EXPECT_EQ(window.IsChecked(id), c.checked) << id;
    const bool tabStop = c.kind != ControlKind::kGroupBox && c.kind != ControlKind::kStaticText;
    EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, tabStop) << id;
    EXPECT_FALSE(CaptionIsCut(w)) << id;
    if (id != logId) {
      EXPECT_LE(QFontInfo(w->font()).pixelSize(), QFontInfo(frame->font()).pixelSize())
          << id << ": no control's text is larger than the window's";
    }
  }
}

// A run of the log in one colour.
struct ColourRun {
  QString text;
  QColor colour;
  bool operator==(const ColourRun&) const = default;
};

inline void PrintTo(const ColourRun& run, std::ostream* out) {
  *out << '"' << run.text.toStdString() << "\" " << run.colour.name().toStdString();
}

// The log's lines, each as its runs of one colour.
inline std::vector<std::vector<ColourRun>> LogLines(const QPlainTextEdit* log) {
  std::vector<std::vector<ColourRun>> lines;
  for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
    std::vector<ColourRun>& line = lines.emplace_back();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      line.push_back({f.text(), f.charFormat().foreground().color()});
    }
  }
  return lines;
}

// The last line of the log's text, Windows-1252.
inline std::string LastLogLine(QtWindow& window, int logId) {
  const std::string text = window.Text(logId);
  const std::size_t start = text.rfind('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

// The control among `ids` that has the keyboard focus (the fields of an address field count
// as the address field); -1 for none of them.
inline int FocusedControl(const QtWindow& window, std::span<const int> ids) {
  QWidget* focus = QApplication::focusWidget();
  for (int id : ids) {
    QWidget* w = window.control(id);
    if (w != nullptr && (w == focus || w->isAncestorOf(focus))) return id;
  }
  return -1;
}

// One Tab on the focused widget, or Shift+Tab back.
inline void Tab(bool back = false) {
  QTest::keyClick(QApplication::focusWidget(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                  back ? Qt::ShiftModifier : Qt::NoModifier);
}

// The controls among `ids` that hold the focus along `stops` tab stops, the focused one
// first: Tab forward, or Shift+Tab back.
inline std::vector<int> TabWalk(const QtWindow& window, std::span<const int> ids, std::size_t stops,
                                bool back = false) {
  std::vector<int> visited = {FocusedControl(window, ids)};
  while (visited.size() < stops) {
    Tab(back);
    visited.push_back(FocusedControl(window, ids));
  }
  return visited;
}

// Pairs of controls that lie over each other, as "a/b"; a control inside a group box is
// where it belongs, one that sticks out of it overlaps it.
inline std::vector<std::string> Overlaps(const QtWindow& window, std::span<const int> ids) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    for (std::size_t j = i + 1; j < ids.size(); ++j) {
      QWidget* a = window.control(ids[i]);
      QWidget* b = window.control(ids[j]);
      if (a == nullptr || b == nullptr || !a->geometry().intersects(b->geometry())) continue;
      const bool aGroup = qobject_cast<QGroupBox*>(a) != nullptr;
      const bool bGroup = qobject_cast<QGroupBox*>(b) != nullptr;
      if (aGroup != bGroup) {
        const QRect group = aGroup ? a->geometry() : b->geometry();
        if (group.contains(aGroup ? b->geometry() : a->geometry())) continue;
      }
      found.push_back(std::to_string(ids[i]) + "/" + std::to_string(ids[j]));
    }
  }
  return found;
}

// Runs passes of the program until `condition` holds, at most for `limitMs`; its last value.
inline bool PassUntil(Frame& frame, const Program& program, const std::function<bool()>& condition,
                      int limitMs = 5000) {
  return QTest::qWaitFor(
      [&] {
        RunPass(frame, program);
        return condition();
      },
      limitMs);
}

// One size for the layout rule; 0 wide: maximised. The size the window then shows, which
// is never below its smallest.
struct ResizeCase {
  const char* name;
  int width, height;
  int shownWidth, shownHeight;
};

// Brings the window to each size and runs the program's passes until the log fits it. Then
// the window has the size shown, the log and the input row follow the rule, no control lies
// over another, and the others stand where `asked` (the program's own calls on a headless
// window) has them, or, for a window whose rule moves more, where `placeAt` gives for the size.
inline void ExpectLayoutFollowsEachSize(
    QtWindow& window, Frame& frame, const Program& program, const HeadlessWindow& asked,
    const InputRow& row, std::span<const ResizeCase> cases,
    const std::function<QRect(int id, int width, int height)>& placeAt = {}) {
  QWidget* widget = window.widget();
  const std::vector<int> ids = asked.ControlIds();
  for (const ResizeCase& c : cases) {
    if (c.width == 0) {
      widget->showMaximized();
    } else {
      widget->showNormal();
      widget->resize(c.width, c.height);
    }
    auto laidOut = [&] {
      return window.control(row.log)->geometry() ==
             QRect(200, 10, widget->width() - 210, widget->height() - 50);
    };
    ASSERT_TRUE(PassUntil(frame, program, laidOut)) << c.name;
    const int w = widget->width(), h = widget->height();
    if (c.width != 0) {
      EXPECT_EQ(widget->size(), QSize(c.shownWidth, c.shownHeight)) << c.name;
    }
    EXPECT_EQ(Overlaps(window, ids), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(window.control(row.sendButton)->geometry(), QRect(10, h - 30, 60, 20)) << c.name;
    EXPECT_EQ(window.control(row.inputField)->geometry(), QRect(80, h - 30, w - 90, 20)) << c.name;
    for (int id : ids) {
      if (id == row.log || id == row.sendButton || id == row.inputField) continue;
      const HeadlessControl made = *asked.Control(id);
      const QRect place =
          placeAt ? placeAt(id, w, h) : QRect(made.x, made.y, made.width, made.height);
      EXPECT_EQ(window.control(id)->geometry(), place) << c.name << " " << id;
    }
  }
}

// Waits until the keyboard focus is within `dialog`, which the event loop activates some
// time after showing it; the focused widget, or null after the time limit.
inline QWidget* FocusWithin(QWidget* dialog, int limitMs = 5000) {
  auto inside = [dialog] {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == dialog || dialog->isAncestorOf(focus));
  };
  return QTest::qWaitFor(inside, limitMs) ? QApplication::focusWidget() : nullptr;
}

// Answers the modal dialogs that come up one after the other, each with the next action,
// from inside their own event loops. A dialog still up after the time limit is rejected, so
// a failing test ends instead of hanging.
class ModalSequence {
 public:
  explicit ModalSequence(std::vector<std::function<void(QWidget*)>> actions, int limitMs = 10000)
      : actions_(std::move(actions)), limitMs_(limitMs) {
    clock_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(2);
  }

  // How many dialogs were answered.
  std::size_t answered() const { return next_; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    // A dialog freed and the next one made may share an address; the pointer tells them apart.
    if ((last_.isNull() || modal != last_) && next_ < actions_.size()) {
      last_ = modal;
      actions_[next_++](modal);
      return;
    }
    if (clock_.elapsed() > limitMs_) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }
  }

  std::vector<std::function<void(QWidget*)>> actions_;
  std::size_t next_ = 0;
  int limitMs_;
  QPointer<QWidget> last_;
  QElapsedTimer clock_;
  QTimer timer_;
};

}  // namespace chat::testing
