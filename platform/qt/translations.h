// Qt's own texts (the colour chooser, the file dialog, message boxes, context menus) in
// German, like the rest of the program.
#pragma once

namespace chat {

// Installs Qt's German translations from Qt's translations folder (or one beside the
// program); false when none is found, and Qt then speaks English. Needs the application.
bool SpeakGerman();

}  // namespace chat
