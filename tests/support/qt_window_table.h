// A window of every control kind for the Qt window suites: the host's controls and an
// address field, opened as the host opens its window. The suites' own fixture: they test the
// Qt window with it, not the host, so the host's table may change without them.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <vector>

#include "platform/qt/qt_window.h"

namespace chat::testing {

constexpr int kTableShortcut = 7;  // not 0, so a shortcut that drops its number shows
constexpr int kTableAddress = 15;
constexpr int kTableLog = 4;

struct TableRow {
  ControlSpec spec;
  bool disabled = false;
  bool checked = false;
};

using K = ControlKind;
inline constexpr TableRow kTableRows[] = {
    {{0, K::kGroupBox, 10, 10, 180, 80, "Host a Server"}},
    {{1, K::kPushButton, 20, 30, 160, 20, "Host"}},
    {{2, K::kDigitsEdit, 90, 60, 90, 20, "6666"}},
    {{3, K::kStaticText, 20, 60, 70, 15, "Port-Number:"}},
    {{kTableLog, K::kLog, 200, 10, 430, 430, ""}},
    {{5, K::kEdit, 80, 450, 550, 20, ""}, true},
    {{6, K::kPushButton, 10, 450, 60, 20, "Send"}, true},
    {{7, K::kGroupBox, 10, 100, 180, 200, "Clients"}},
    {{8, K::kListBox, 20, 120, 160, 140, ""}, true},
    {{9, K::kPushButton, 20, 270, 160, 20, "Kick Client"}, true},
    {{10, K::kGroupBox, 10, 310, 180, 90, "Sendeoptionen"}},
    {{11, K::kCheckBox, 20, 330, 90, 20, "Crazy-Speech"}, true},
    {{12, K::kOptionButton, 20, 350, 160, 20, "An alle"}, true, true},
    {{13, K::kOptionButton, 20, 370, 30, 20, "An"}, true},
    {{14, K::kDropDownList, 60, 370, 120, 20, ""}, true},
    {{kTableAddress, K::kAddressField, 90, 410, 90, 20, "127.0.0.1"}},
};

// Opens the table's window at (5, 6) with 640 x 700 inside and makes it the active window.
inline bool OpenTableWindow(QtWindow& window) {
  if (!window.Open({"Chat-Server", 5, 6, 640, 700})) return false;
  for (const TableRow& row : kTableRows) {
    window.CreateControl(row.spec);
    if (row.disabled) window.SetEnabled(row.spec.id, false);
    if (row.checked) window.SetChecked(row.spec.id, true);
  }
  window.AddReturnShortcut(kTableShortcut);
  window.widget()->activateWindow();
  return QTest::qWaitForWindowActive(window.widget());
}

// The table's control numbers, in creation order.
inline std::vector<int> TableIds() {
  std::vector<int> ids;
  for (const TableRow& row : kTableRows) ids.push_back(row.spec.id);
  return ids;
}

inline void EnableAll(QtWindow& window) {
  for (const TableRow& row : kTableRows) window.SetEnabled(row.spec.id, true);
}

// A key stroke on `widget`; Return and Enter carry their text, as a keyboard gives them.
inline void Press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
  QTest::sendKeyEvent(QTest::Click, widget, key, isReturn ? QStringLiteral("\r") : QString(),
                      modifiers);
}

// Types `text` key by key into `target`, or else into whichever widget has the focus at
// each key, as a keyboard would; works for characters beyond ASCII too. A busy machine may
// not have activated the window yet: then no widget has the focus and nothing is typed,
// which the test's own checks then show.
inline void Type(const QString& text, QWidget* target = nullptr) {
  for (QChar c : text) {
    QWidget* widget = target != nullptr ? target : QApplication::focusWidget();
    if (widget == nullptr) return;
    // Qt's key numbers of ASCII characters are their upper-case codes.
    const auto key = c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), Qt::NoModifier);
  }
}

// Takes every queued event.
inline std::vector<WindowEvent> Drain(QtWindow& window) {
  std::vector<WindowEvent> events;
  for (WindowEvent e = window.NextEvent(); e.kind != WindowEvent::Kind::kNone;
       e = window.NextEvent()) {
    events.push_back(e);
  }
  return events;
}

}  // namespace chat::testing
