// The text operations the protocol is built on. A text is std::string holding Windows-1252
// bytes, never a zero byte. None of these operations fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace chat {

using ColourNumber = int32_t;  // red + 256 * green + 65536 * blue

// Field n (from 1; below 1 counts as 1) of `text` cut at the first character of `separator`;
// a field that is not there is empty. An empty separator gives the whole text.
std::string GetField(std::string_view text, int n, std::string_view separator);
// Non-overlapping occurrences of the whole separator; 0 when either is empty.
int CountSeparators(std::string_view text, std::string_view separator);
// Leading blanks (32 only), one sign, the longest digit run, taken modulo 2^32 as signed.
int32_t ParseDecimal(std::string_view text);
std::string FormatDecimal(int32_t number);
// Connection ids are wider than the protocol's numbers.
std::string FormatDecimal(int64_t number);
// Byte for byte, case-sensitive.
bool SameText(std::string_view a, std::string_view b);
// True when the text is empty or holds only spaces, tabs and no-break spaces: a line
// that shows nothing.
bool IsBlank(std::string_view text);
// Character i (from 1) as a text of one character; empty outside the text.
std::string CharAt(std::string_view text, int i);
// The received bytes up to the first zero byte; empty when `received` is below 1.
std::string TextFromBuffer(const char* block, int received);

}  // namespace chat
