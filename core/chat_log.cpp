// Writing to the chat log: stamp, line break, colour, and the scroll to the end.
#include "core/chat_log.h"

#include <cstdio>

namespace chat {

std::string TimeStamp(const TimeOfDay& time) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d]: ", time.hour, time.minute, time.second);
  return stamp;
}

namespace {

// The mark for the character at the front of `text` and its length in bytes, or an empty
// mark: ASCII controls, C1 controls (U+0080 to U+009F), the line and paragraph separators,
// the direction embeddings, overrides and isolates.
std::string_view MarkAtFront(std::string_view text, std::size_t& length) {
  const auto byte = static_cast<unsigned char>(text[0]);
  length = 1;
  if (byte == '\r' || byte == '\n') return kLineBreakMark;
  if (byte < 0x20 || byte == 0x7F) return kControlMark;
  if (text.size() < 2) return {};
  const auto second = static_cast<unsigned char>(text[1]);
  if (byte == 0xC2 && second >= 0x80 && second <= 0x9F) {
    length = 2;
    return kControlMark;
  }
  if (byte != 0xE2 || text.size() < 3) return {};
  const auto third = static_cast<unsigned char>(text[2]);
  length = 3;
  if (second == 0x80 && (third == 0xA8 || third == 0xA9)) return kLineBreakMark;
  if (second == 0x80 && third >= 0xAA && third <= 0xAE) return kControlMark;
  if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return kControlMark;
  return {};
}

}  // namespace

std::string WithVisibleMarks(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  std::size_t plainFrom = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = 1;
    const std::string_view mark = MarkAtFront(text.substr(at), length);
    if (mark.empty()) {
      ++at;
      continue;
    }
    shown.append(text.substr(plainFrom, at - plainFrom)).append(mark);
    at += length;
    plainFrom = at;
  }
  return shown.append(text.substr(plainFrom));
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
