// Windows-1252 at the window's boundary: the programs speak its bytes, the W functions speak
// UTF-16. Code page 1252 by name, never the system's, so a Polish or Russian Windows reads and
// writes the same bytes as every other side.
#pragma once

#include <string>
#include <string_view>

namespace chat::win32 {

// Every byte becomes one character; the five bytes Windows-1252 leaves undefined become the
// control characters of the same number.
std::wstring FromCp1252(std::string_view bytes);
// Every character becomes one byte, "?" where Windows-1252 has none (no best fit: "Ł" is not
// "L"; a surrogate pair is one character). Stops at a zero character and after `limit` bytes.
std::string ToCp1252(std::wstring_view text, std::size_t limit = std::string::npos);

}  // namespace chat::win32
