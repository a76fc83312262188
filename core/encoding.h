// Windows-1252, the programs' text and the old wire's, and UTF-8, the text of the framed
// dialect between our programs, converted into each other.
#pragma once

#include <string>
#include <string_view>

namespace chat {

// Lossless: every byte has its character (the five unassigned ones their C1 control).
std::string Utf8FromCp1252(std::string_view text);
// Each character as itself where Windows-1252 has it, else as the nearest letter or mark
// ("ł" as "l", "‐" as "-"), else "?"; a byte that is no UTF-8 counts as one such character.
// `changed` (when given) is set once some character could not stay as it was.
std::string Cp1252FromUtf8(std::string_view text, bool* changed = nullptr);

}  // namespace chat
