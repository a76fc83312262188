// Windows-1252 at the window's boundary: the programs speak its bytes, Qt speaks Unicode.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace chat {

// Every byte becomes one character; the five bytes Windows-1252 leaves undefined become the
// control characters of the same number, so they come back unchanged.
QString FromCp1252(std::string_view bytes);

// Every character becomes one byte, "?" where Windows-1252 has none (a surrogate pair counts
// as one character). Stops at a zero character, which texts never hold, and after `limit`
// bytes.
std::string ToCp1252(const QString& text, std::size_t limit = std::string::npos);

}  // namespace chat
