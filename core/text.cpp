// The text operations the protocol is built on: fields, separators, decimal numbers and raw
// receive blocks. Texts are UTF-8; bytes 0x80 to 0xFF are parts of characters and no
// separator, so the fields come out whole.
#include "core/text.h"

#include <cstring>

namespace chat {

std::string GetField(std::string_view text, int n, std::string_view separator) {
  if (text.empty()) return {};
  if (separator.empty()) return std::string(text);
  const char s = separator.front();
  std::size_t start = 0;
  for (int field = 1; field < n; ++field) {
    const std::size_t cut = text.find(s, start);
    if (cut == std::string_view::npos) return {};
    start = cut + 1;
  }
  const std::size_t end = text.find(s, start);
  return std::string(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
}

int CountSeparators(std::string_view text, std::string_view separator) {
  if (text.empty() || separator.empty()) return 0;
  int count = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, at + separator.size())) {
    ++count;
  }
  return count;
}

int32_t ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // Unsigned arithmetic wraps modulo 2^32, which is exactly the reading asked for, and the
  // conversion to int32_t is two's complement since C++20.
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

std::string FormatDecimal(int32_t number) { return std::to_string(number); }

bool SameText(std::string_view a, std::string_view b) { return a == b; }

std::string CharAt(std::string_view text, int i) {
  if (i < 1 || static_cast<std::size_t>(i) > text.size()) return {};
  return std::string(1, text[static_cast<std::size_t>(i) - 1]);
}

std::string TextFromBuffer(const char* block, int received) {
  if (block == nullptr || received < 1) return {};
  const std::size_t size = static_cast<std::size_t>(received);
  const void* zero = std::memchr(block, 0, size);
  return std::string(block, zero == nullptr ? size : static_cast<const char*>(zero) - block);
}

std::string FormatDecimal(int64_t number) { return std::to_string(number); }

bool IsBlank(std::string_view text) {
  constexpr std::string_view kNoBreakSpace = "\u00A0";
  while (!text.empty()) {
    if (text.front() == ' ' || text.front() == '\t') {
      text.remove_prefix(1);
    } else if (text.starts_with(kNoBreakSpace)) {
      text.remove_prefix(kNoBreakSpace.size());
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace chat
