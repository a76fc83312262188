// The one reader of a headless log: a line per appended run, its colour, and whether it
// starts with a time stamp (which is cut off); the chat log of a program window read so.
#pragma once

#include <cstddef>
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
  // The part of the text drawn as the operator's mark ("Host"), "" for none.
  std::string operatorName = {};
  bool operator==(const LogLine&) const = default;
};

// Long lines (a flood) are cut, so that a failure stays readable.
void PrintTo(const LogLine& line, std::ostream* out);

// Whether the text starts with a stamp "[hh:mm:ss]: ".
bool StartsWithStamp(std::string_view text);

// Every line of a log: one per appended run, but for an operator's line, whose name and the
// run after it continue the run before.
std::vector<LogLine> LogLines(const HeadlessLog& log);

// What is wrong with the shape of the log, "" when nothing: every line after the first starts
// on a new line and, when `stamp` is given, every line starts with it.
std::string LogShapeFault(const HeadlessLog& log, std::string_view stamp = {});

// The lines of a program window's chat log from position `from` on.
std::vector<LogLine> ChatLines(const HeadlessWindow& window, std::size_t from = 0);
// How many lines of the chat log read `text`.
int CountChatLines(const HeadlessWindow& window, std::string_view text);
bool HasChatLine(const HeadlessWindow& window, const LogLine& wanted);

}  // namespace chat::testing
