// Opening a window from its control table.
#include "core/control_table.h"

namespace chat {

void OpenWindowFromTable(Window& window, const WindowSpec& spec, std::span<const ControlRow> rows,
                         int returnShortcut) {
  // A failed open leaves no window to hold controls, so the table and the shortcut are skipped.
  if (!window.Open(spec)) return;
  for (const ControlRow& row : rows) {
    window.CreateControl(row.spec);
    // The state can only be set on a control that exists, so it follows the creation within the
    // same turn.
    if (row.disabledAtStart) window.SetEnabled(row.spec.id, false);
    if (row.chosenAtStart) window.SetChecked(row.spec.id, true);
  }
  window.AddReturnShortcut(returnShortcut);
}

void DescribeControls(Window& window, std::span<const AccessRow> rows) {
  for (const AccessRow& row : rows) {
    window.SetAccessibleName(row.id, row.name, row.description);
    if (row.labelId != 0) window.LinkLabel(row.labelId, row.id);
  }
}

void AnnounceArrival(Window& window, int readAloudBox, std::string_view line) {
  window.AskForAttention();
  // The box is read at each arrival, so a change to it counts from the next line on.
  if (window.IsChecked(readAloudBox)) window.Announce(line);
}

}  // namespace chat
