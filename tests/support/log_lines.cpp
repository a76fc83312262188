// The one reader of a headless log.
#include "support/log_lines.h"

#include <algorithm>

#include "core/chat_log.h"

namespace chat::testing {

void PrintTo(const LogLine& line, std::ostream* out) {
  *out << "{\"" << line.text.substr(0, 200) << (line.text.size() > 200 ? "...\", " : "\", ")
       << line.colour << (line.stamped ? ", stamped}" : "}");
}

bool StartsWithStamp(std::string_view text) {
  static constexpr std::string_view kShape = "[00:00:00]: ";
  if (text.size() < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

std::vector<LogLine> LogLines(const HeadlessLog& log) {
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

std::string LogShapeFault(const HeadlessLog& log, std::string_view stamp) {
  bool first = true;
  for (const LogRun& run : log.runs) {
    std::string_view text = run.text;
    if (!first) {
      if (!text.starts_with('\n')) return "a log line does not start a new line";
      text.remove_prefix(1);
    }
    first = false;
    if (!stamp.empty() && !text.starts_with(stamp)) return "a log line has no stamp";
  }
  return "";
}

std::vector<LogLine> ChatLines(const HeadlessWindow& window, std::size_t from) {
  std::vector<LogLine> lines = LogLines(window.Log(kChatLogId));
  lines.erase(lines.begin(),
              lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())));
  return lines;
}

int CountChatLines(const HeadlessWindow& window, std::string_view text) {
  const std::vector<LogLine> lines = ChatLines(window);
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == text; }));
}

bool HasChatLine(const HeadlessWindow& window, const LogLine& wanted) {
  const std::vector<LogLine> lines = ChatLines(window);
  return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

}  // namespace chat::testing
