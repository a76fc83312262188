// The pace of spoken announcements: a line is spoken at once when the reader has been quiet
// for a moment; lines that come sooner wait and are then spoken as one, by their number when
// there are several, so that a flood does not keep a reader talking for minutes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chat {

// What a reader says for a line of the operator: that it is the operator's, then the line.
std::string OperatorAnnouncement(std::string_view line);

class AnnouncePacer {
 public:
  // The least time between two announcements.
  static constexpr uint32_t kQuietMs = 1500;

  // A line offered at `nowMs` (a millisecond clock that may wrap): the text to speak now, or
  // "" when it waits for Due.
  std::string Offer(std::string_view text, uint32_t nowMs);
  // What the waiting lines come to once their time has come: the line itself when one
  // waits, "N neue Nachrichten" for N of them; "" before that or when none waits.
  std::string Due(uint32_t nowMs);
  // How long until Due has something to say, or nothing when no line waits.
  std::optional<uint32_t> WaitLeft(uint32_t nowMs) const;

 private:
  bool QuietSince(uint32_t nowMs) const;

  bool spoken_ = false;  // whether anything was spoken yet
  uint32_t lastSpokenMs_ = 0;
  int waiting_ = 0;
  std::string lastWaiting_;
};

}  // namespace chat
