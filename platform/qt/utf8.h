// UTF-8 at the window's boundary: the programs speak it, Qt speaks UTF-16.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace chat {

// What is no UTF-8 becomes U+FFFD, never dropped.
QString FromUtf8(std::string_view text);

// The text as UTF-8, a lone surrogate as "?". Stops at a zero character, which texts
// never hold, and at `limit` bytes, between two characters.
std::string ToUtf8(const QString& text, std::size_t limit = std::string::npos);

}  // namespace chat
