// UTF-8 at the Windows seams (the window, the registry): the programs keep their text in it,
// the W functions speak UTF-16. No code page of the system's takes part, so every Windows
// shows the same text. The Windows build alone has this (wide_text_win32.cpp).
#pragma once

#include <string>
#include <string_view>

namespace chat::win32 {

// Each byte that is no part of a well-formed sequence becomes U+FFFD, never dropped.
std::wstring FromUtf8(std::string_view bytes);
// A surrogate without its partner becomes U+FFFD. Stops at a zero character; past `limit`
// bytes the text is cut before the character that would not fit whole.
std::string ToUtf8(std::wstring_view text, std::size_t limit = std::string::npos);

}  // namespace chat::win32
