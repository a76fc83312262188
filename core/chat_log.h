// The chat log: the only way to write to the log control of either window.
#pragma once

#include <string>
#include <string_view>

#include "core/text.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace chat {

constexpr int kChatLogId = 4;  // the log is control 4 in both windows

// Colours of the programs' own notices.
constexpr ColourNumber kWhite = 16777215;
constexpr ColourNumber kMagenta = 16728319;  // 255, 64, 255
constexpr ColourNumber kPureRed = 255;
constexpr ColourNumber kRed200 = 200;
constexpr ColourNumber kGreen200 = 51200;
constexpr ColourNumber kGreen222 = 56832;

// What stands in the log for a line break or another control character of a text (the
// direction overrides too, which would turn a line's order around), so that one message is
// always one line and nobody can forge a second line with its own stamp.
constexpr std::string_view kLineBreakMark = "¶";
constexpr std::string_view kControlMark = "·";
std::string WithVisibleMarks(std::string_view text);

// "[hh:mm:ss]: " for the given time of day.
std::string TimeStamp(const TimeOfDay& time);

// Appends one line at the end of the log: a line feed before it unless the log is empty,
// the stamp of this moment when `stamped`, the text with its control bytes marked, all in
// `colour` (its low 24 bits); then brings the last line into view.
void AppendLogLine(Window& window, const Clock& clock, std::string_view text, ColourNumber colour,
                   bool stamped);
// As AppendLogLine, for a line of the operator: `name` drawn as the operator's mark
// (Window::AppendOperatorText) between the stamp and `rest`, all in `colour`.
void AppendOperatorLogLine(Window& window, const Clock& clock, std::string_view name,
                           std::string_view rest, ColourNumber colour, bool stamped);

}  // namespace chat
