// A window built from a control table: the shape both programs' windows share.
#pragma once

#include <span>

#include "platform/window.h"

namespace chat {

// One control and the state it takes right after its creation.
struct ControlRow {
  ControlSpec spec;
  bool disabledAtStart = false;
  bool chosenAtStart = false;  // the option button chosen, the check box ticked at start
};

// What a screen reader is told of one control: its German name and description, and the
// static text that labels it (0 for none).
struct AccessRow {
  int id = 0;
  std::string_view name;
  std::string_view description;
  int labelId = 0;
};

// Opens the window, then creates the controls in table order, each disabled and chosen as
// its row says right after its creation, and registers the Return shortcut last. Creates
// nothing when the window cannot be opened.
void OpenWindowFromTable(Window& window, const WindowSpec& spec, std::span<const ControlRow> rows,
                         int returnShortcut);

}  // namespace chat

namespace chat {

// Names the controls of an open window for assistive technology.
void DescribeControls(Window& window, std::span<const AccessRow> rows);

// A line that arrived from someone else: the window asks for the user's eye and, while the
// check box "Vorlesen" is ticked, a screen reader speaks the line.
void AnnounceArrival(Window& window, int readAloudBox, std::string_view line);

}  // namespace chat
