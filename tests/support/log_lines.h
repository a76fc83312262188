// A headless log read as its reader sees it: one line per appended run, its colour, and
// whether it starts with a time stamp (which is cut off).
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"
#include "platform/headless/headless_window.h"

namespace chat::testing {

struct LogLine {
  std::string text;  // without the stamp
  ColourNumber colour = 0;
  bool stamped = false;
  bool operator==(const LogLine&) const = default;
};

// Long lines (a flood) are cut, so that a failure stays readable.
inline void PrintTo(const LogLine& line, std::ostream* out) {
  *out << "{\"" << line.text.substr(0, 200) << (line.text.size() > 200 ? "...\", " : "\", ")
       << line.colour << (line.stamped ? ", stamped}" : "}");
}

// Whether the text starts with a stamp "[hh:mm:ss]: ".
inline bool StartsWithStamp(std::string_view text) {
  static constexpr std::string_view kShape = "[00:00:00]: ";
  if (text.size() < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

// Every line of a log, one per appended run.
inline std::vector<LogLine> LogLines(const HeadlessLog& log) {
  std::vector<LogLine> lines;
  for (const LogRun& run : log.runs) {
    std::string_view text = run.text;
    if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
    LogLine line;
    line.colour = run.colour;
    line.stamped = StartsWithStamp(text);
    line.text = line.stamped ? text.substr(12) : text;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace chat::testing
