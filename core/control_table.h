// A window built from a control table: the shape both programs' windows share.
#pragma once

#include <span>

#include "platform/window.h"

namespace chat {

// One control and the state it takes right after its creation.
struct ControlRow {
  ControlSpec spec;
  bool disabledAtStart = false;
  bool chosenAtStart = false;  // the option button chosen at start
};

// Opens the window, then creates the controls in table order, each disabled and chosen as
// its row says right after its creation, and registers the Return shortcut last. Creates
// nothing when the window cannot be opened.
void OpenWindowFromTable(Window& window, const WindowSpec& spec, std::span<const ControlRow> rows,
                         int returnShortcut);

}  // namespace chat
