// Opening a window from its control table.
#include "core/control_table.h"

namespace chat {

void OpenWindowFromTable(Window& window, const WindowSpec& spec, std::span<const ControlRow> rows,
                         int returnShortcut) {
  if (!window.Open(spec)) return;
  for (const ControlRow& row : rows) {
    window.CreateControl(row.spec);
    if (row.disabledAtStart) window.SetEnabled(row.spec.id, false);
    if (row.chosenAtStart) window.SetChecked(row.spec.id, true);
  }
  window.AddReturnShortcut(returnShortcut);
}

}  // namespace chat
