// The comma-separated lists of numbers that the load tools take, such as "--sizes 10,50,254".
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace chat {

// Each number read as atoi or atof reads it; false when one lies outside least..most. An
// empty text is an empty list.
template <typename T>
bool ParseNumberList(std::string_view text, T least, T most, std::vector<T>& out) {
  out.clear();
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string item(text.substr(0, comma));
    T n;
    if constexpr (std::is_floating_point_v<T>) {
      n = static_cast<T>(std::atof(item.c_str()));
    } else {
      n = static_cast<T>(std::atoi(item.c_str()));
    }
    if (n < least || n > most) return false;
    out.push_back(n);
    text = comma == std::string_view::npos ? "" : text.substr(comma + 1);
  }
  return true;
}

}  // namespace chat
