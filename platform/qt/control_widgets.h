// The widgets of the Qt window's control kinds: one maker per kind, and the text of each
// kind read and set by the kind it was made as.
#pragma once

#include <QString>
#include <functional>

#include "platform/window.h"

class QRadioButton;
class QWidget;

namespace chat {

// A widget of the row's kind on `parent`, placed by the caller. Buttons, check boxes and
// option buttons call `clicked` when the user activates them. `lastOption` is the option
// button a next one joins: set for an option button, cleared for every other kind. A
// drop-down list calls it when the user chooses an entry.
QWidget* MakeControlWidget(const ControlSpec& spec, QWidget* parent,
                           const std::function<void()>& clicked, QRadioButton*& lastOption);

// The caption of buttons, boxes and texts, the contents of edits and the log, the dotted
// address; a list box has none, a drop-down list reads as its chosen entry.
void SetControlText(ControlKind kind, QWidget* widget, const QString& text);
QString ControlText(ControlKind kind, const QWidget* widget);

}  // namespace chat
