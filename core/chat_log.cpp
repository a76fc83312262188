// Writing to the chat log: stamp, line break, colour, and the scroll to the end.
#include "core/chat_log.h"

#include <cstdio>

namespace chat {

std::string TimeStamp(const TimeOfDay& time) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d]: ", time.hour, time.minute, time.second);
  return stamp;
}

std::string WithVisibleMarks(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r' || byte == '\n') {
      c = kLineBreakMark;
    } else if (byte < 0x20 || byte == 0x7F) {
      c = kControlMark;
    }
  }
  return shown;
}

namespace {

// The line feed before a line unless the log is empty, and the stamp when asked.
std::string LineStart(Window& window, const Clock& clock, bool stamped) {
  std::string start(window.LogIsEmpty(kChatLogId) ? 0 : 1, '\n');
  if (stamped) start += TimeStamp(clock.timeOfDay());
  return start;
}

}  // namespace

void AppendLogLine(Window& window, const Clock& clock, std::string_view text, ColourNumber colour,
                   bool stamped) {
  const std::string line = LineStart(window, clock, stamped) + WithVisibleMarks(text);
  // A peer may send any number as a colour; the control only knows 24 bits of it.
  if (!line.empty()) window.AppendLogText(kChatLogId, line, colour & 0xFFFFFF);
  // One move to the end, whatever the length of the log.
  window.ScrollLogToEnd(kChatLogId);
}

void AppendOperatorLogLine(Window& window, const Clock& clock, std::string_view name,
                           std::string_view rest, ColourNumber colour, bool stamped) {
  window.AppendOperatorText(kChatLogId, LineStart(window, clock, stamped), WithVisibleMarks(name),
                            WithVisibleMarks(rest), colour & 0xFFFFFF);
  window.ScrollLogToEnd(kChatLogId);
}

}  // namespace chat
