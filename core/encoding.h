// UTF-8, the programs' text and the framed dialect's, and Windows-1252, the old wire's,
// converted into each other at the old wire alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace chat {

// True when `text` is ASCII alone: the same bytes in both encodings.
bool IsAscii(std::string_view text);
// Lossless: every byte has its character (the five unassigned ones their C1 control).
std::string Utf8FromCp1252(std::string_view text);
// Each character as itself where Windows-1252 has it, else as the nearest letter or mark
// ("ł" as "l", "‐" as "-"), else "?"; a byte that is no UTF-8 counts as one such character.
// `changed` (when given) is set once some character could not stay as it was. What shows
// nothing (zero-width marks, joiners, direction marks) is left out.
std::string Cp1252FromUtf8(std::string_view text, bool* changed = nullptr);
// How `text` reads after a way over the old wire and back.
std::string AsOldWireShows(std::string_view text);
// True when two names are one, or one to an old peer by their nearest letters ("Łukasz",
// "Lukasz"). A name with a character that has no nearest letter is only itself: "美玲" and
// "王芳" are two names, though an old peer sees both as "??".
bool LookAlikeOnOldWire(std::string_view a, std::string_view b);
// True when every character of `text` has its own byte in Windows-1252.
bool FitsCp1252(std::string_view text);
// `text` with each byte that starts no well-formed sequence as U+FFFD: what a peer sends
// becomes text that every later step can read by characters.
std::string ValidUtf8(std::string_view text);
// The longest start of `text` of at most `limit` bytes that ends between two characters.
std::string_view Utf8Prefix(std::string_view text, std::size_t limit);

}  // namespace chat
