// The pace of spoken announcements.
#include "platform/announce_pacer.h"

namespace chat {

// A line offered in quiet is returned at once; otherwise Offer only counts it and keeps the newest
// text, until Due empties the count and restarts the quiet time.
std::string OperatorAnnouncement(std::string_view line) {
  return "Betreiber: " + std::string(line);
}

bool AnnouncePacer::QuietSince(uint32_t nowMs) const {
  // Unsigned subtraction survives the clock's wrap: from 4294967000 to 1204 is 1500, so quiet.
  return !spoken_ || static_cast<uint32_t>(nowMs - lastSpokenMs_) >= kQuietMs;
}

std::string AnnouncePacer::Offer(std::string_view text, uint32_t nowMs) {
  // While lines wait, later ones join them even after the quiet time, so none overtakes.
  if (waiting_ == 0 && QuietSince(nowMs)) {
    spoken_ = true;
    lastSpokenMs_ = nowMs;
    return std::string(text);
  }
  ++waiting_;
  lastWaiting_ = text;
  return "";
}

std::string AnnouncePacer::Due(uint32_t nowMs) {
  if (waiting_ == 0 || !QuietSince(nowMs)) return "";
  std::string said =
      waiting_ == 1 ? std::move(lastWaiting_) : std::to_string(waiting_) + " neue Nachrichten";
  waiting_ = 0;
  lastWaiting_.clear();
  lastSpokenMs_ = nowMs;
  return said;
}

std::optional<uint32_t> AnnouncePacer::WaitLeft(uint32_t nowMs) const {
  if (waiting_ == 0) return std::nullopt;
  const uint32_t since = nowMs - lastSpokenMs_;
  return since >= kQuietMs ? 0 : kQuietMs - since;
}

}  // namespace chat
