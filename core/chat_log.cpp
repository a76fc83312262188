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

void AppendLogLine(Window& window, const Clock& clock, std::string_view text, ColourNumber colour,
                   bool stamped) {
  std::string line(window.LogIsEmpty(kChatLogId) ? 0 : 1, '\n');
  if (stamped) line += TimeStamp(clock.timeOfDay());
  line += WithVisibleMarks(text);
  // A peer may send any number as a colour; the control only knows 24 bits of it.
  if (!line.empty()) window.AppendLogText(kChatLogId, line, colour & 0xFFFFFF);
  // One move to the end, whatever the length of the log.
  window.ScrollLogToEnd(kChatLogId);
}

}  // namespace chat
