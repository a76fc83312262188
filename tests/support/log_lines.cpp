// The one reader of a headless log.
#include "support/log_lines.h"

#include <algorithm>

#include "core/chat_log.h"

namespace chat::testing {

// Turns the coloured runs of a headless log into whole lines that tests can compare, count and
// print. LogLines joins the runs that Continues ties together and then cuts the stamp. It accepts
// a missing line break or stamp silently, so LogShapeFault walks the same runs to report those.
// The chat log helpers build on LogLines and parse the whole log again on each call.
void PrintTo(const LogLine& line, std::ostream* out) {
  *out << "{\"" << line.text.substr(0, 200) << (line.text.size() > 200 ? "...\", " : "\", ")
       << line.colour << (line.stamped ? ", stamped" : "")
       << (line.operatorName.empty() ? "" : ", marked " + line.operatorName) << "}";
}

bool StartsWithStamp(std::string_view text) {
  // A '0' stands for any digit and other characters must match exactly, so "[99:99:99]: " passes
  // too.
  static constexpr std::string_view kShape = "[00:00:00]: ";
  if (text.size() < kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == '0' ? !digit : text[i] != kShape[i]) return false;
  }
  return true;
}

namespace {

// Whether the run goes on with the line before: an operator's name and what follows it.
bool Continues(const HeadlessLog& log, std::size_t run) {
  // With the runs "[12:00:00]: ", "Host" (marked) and " hello", the second and third both continue
  // the first.
  return run > 0 && (log.runs[run].operatorName || log.runs[run - 1].operatorName);
}

}  // namespace

std::vector<LogLine> LogLines(const HeadlessLog& log) {
  std::vector<LogLine> lines;
  std::vector<std::string> shown;  // with their stamps, as the runs came
  for (std::size_t i = 0; i < log.runs.size(); ++i) {
    const LogRun& run = log.runs[i];
    std::string_view text = run.text;
    // The line keeps the colour of its first run; a continuing run adds only text.
    if (Continues(log, i) && !lines.empty()) {
      shown.back() += text;
    } else {
      if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
      lines.push_back({});
      lines.back().colour = run.colour;
      shown.emplace_back(text);
    }
    if (run.operatorName) lines.back().operatorName = run.text;
  }
  // Stamps are cut only after joining, when each text is complete; 12 is the length of the stamp's
  // shape.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i].stamped = StartsWithStamp(shown[i]);
    lines[i].text = lines[i].stamped ? shown[i].substr(12) : shown[i];
  }
  return lines;
}

std::string LogShapeFault(const HeadlessLog& log, std::string_view stamp) {
  for (std::size_t i = 0; i < log.runs.size(); ++i) {
    if (Continues(log, i)) continue;
    std::string_view text = log.runs[i].text;
    // The first run has no line before it, so it needs no leading break.
    if (i > 0) {
      if (!text.starts_with('\n')) return "a log line does not start a new line";
      text.remove_prefix(1);
    }
    if (!stamp.empty() && !text.starts_with(stamp)) return "a log line has no stamp";
  }
  return "";
}

std::vector<LogLine> ChatLines(const HeadlessWindow& window, std::size_t from) {
  std::vector<LogLine> lines = LogLines(window.Log(kChatLogId));
  // Clamping `from` gives an empty result when it lies past the end.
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
