// The hold rule over the splitting rule of core/framing.h.
#include "core/intake.h"

#include <algorithm>
#include <string_view>

#include "core/dialect.h"
#include "core/encoding.h"

namespace chat {
namespace {

// A message never holds a zero byte: one that arrives is where its text ends.
std::string_view UpToZero(std::string_view message) {
  return message.substr(0, message.find('\0'));
}

// An old-wire message in the programs' text.
std::string FromOldWire(std::string_view message) { return Utf8FromCp1252(UpToZero(message)); }

// The length to take of the front of `rest`, or 0 while it is held.
std::size_t TakeableLength(const Connection& c, std::string_view rest, const FrontMessage& front,
                           uint32_t now, bool glued) {
  if (front.state == FrontState::kWhole && front.length > 0) return front.length;
  if (EndDueIn(c, front, now, glued) != 0) return 0;
  return std::clamp<std::size_t>(front.length, 1, std::min(rest.size(), kHeldMessageLimit));
}

// The end `at` bytes into the inbox came glued behind others: the sender was ahead of the
// reader. A few short messages in one segment are whole; more than a segment's worth may end
// in a cut of the sender's kernel.
bool Glued(const Connection& c, std::size_t at) {
  return c.busy || (at > 0 && c.inbox.size() > kWholeSegmentBytes);
}

// The longest keyword: a tail this long may be the start of the next message's.
constexpr std::size_t kKeywordTail = 16;

// How much of `rest` to drop while the rest of a message past the limit arrives; the drop
// ends where the next message begins, or once the stream has rested or closed.
std::size_t DropRest(Connection& c, std::string_view rest, Direction direction, uint32_t now) {
  const FrontMessage end = MeasureRest(rest, direction);
  if (end.state == FrontState::kWhole || c.peerClosed ||
      QuietLeft(c, OpenEndQuietMs(c), now) == 0) {
    c.droppingRest = false;
    return end.length;
  }
  return rest.size() > kKeywordTail ? rest.size() - kKeywordTail : 0;
}

// The front message past the limit is let go; true when it was.
bool DropTooLong(Connection& c, std::string_view rest, const FrontMessage& front,
                 std::size_t& dropped) {
  if (front.length <= kHeldMessageLimit) return false;
  ++c.droppedTooLong;
  if (front.state == FrontState::kWhole || c.peerClosed) {
    dropped = front.length;
    return true;
  }
  c.droppingRest = true;
  dropped = rest.size() - kKeywordTail;
  return true;
}

}  // namespace

uint32_t OpenEndQuietMs(const Connection& c) {
  return std::clamp(c.retransmitMs, kRetransmitFloorMs, kRetransmitCapMs) + kRetransmitMarginMs;
}

uint32_t IncompleteQuietMs(const Connection& c) {
  return std::max(OpenEndQuietMs(c), kIncompleteQuietMs);
}

bool HoldsWholeTurn(const Connection& c, Direction direction) {
  if (c.inbox.size() < kTurnBytes) return false;
  if (c.framedIn) return FrameDueIn(c) == 0;
  return MeasureFront(c.inbox, direction).state == FrontState::kWhole;
}

uint32_t QuietLeft(const Connection& c, uint32_t quietMs, uint32_t now) {
  const uint32_t since = now - c.lastArrival;
  return since >= quietMs ? 0 : quietMs - since;
}

uint32_t FrontDueIn(const Connection& c, const FrontMessage& front, uint32_t now) {
  return EndDueIn(c, front, now, c.busy);
}

uint32_t EndDueIn(const Connection& c, const FrontMessage& front, uint32_t now, bool glued) {
  if (front.state == FrontState::kWhole) return 0;
  if (c.peerClosed || front.length > kHeldMessageLimit) return 0;
  if (front.state == FrontState::kOpenEnd && front.length <= kWholeSegmentBytes && !glued) {
    return 0;
  }
  return QuietLeft(
      c, front.state == FrontState::kOpenEnd ? OpenEndQuietMs(c) : IncompleteQuietMs(c), now);
}

bool TakeFront(Connection& c, const FrontMessage& front, uint32_t now, std::string& message) {
  if (c.inbox.empty()) return false;
  const std::size_t length = TakeableLength(c, c.inbox, front, now, c.busy);
  if (length == 0) return false;
  message = std::string(UpToZero(std::string_view(c.inbox).substr(0, length)));
  c.inbox.erase(0, length);
  return true;
}

std::vector<std::string> TakeMessages(Connection& c, Direction direction, uint32_t now, bool turn) {
  std::vector<std::string> messages;
  // Frames mark their own end: no hold.
  if (c.framedIn) {
    TakeFrames(c, 0, turn, messages);
    return messages;
  }
  std::size_t at = 0;
  const std::string_view inbox = c.inbox;
  const std::size_t maxMessages = turn ? kTurnMessages : kNoTurnLimit;
  const std::size_t maxBytes = turn ? kTurnBytes : kNoTurnLimit;
  while (at < inbox.size() && messages.size() < maxMessages && at < maxBytes) {
    const std::string_view rest = inbox.substr(at);
    // The client's answer to the offer: frames follow right behind it.
    if (AwaitsAnswer(c)) {
      const OfferSeen seen = SeeOffer(rest);
      if (seen == OfferSeen::kWhole) {
        c.framedIn = true;
        c.busy = false;
        TakeFrames(c, at + kDialectOffer.size(), turn, messages);
        return messages;
      }
      if (seen == OfferSeen::kStart) break;
    }
    std::size_t dropped = 0;
    if (c.droppingRest) {
      at += DropRest(c, rest, direction, now);
      if (c.droppingRest) break;
      continue;
    }
    const FrontMessage front = MeasureFront(rest, direction);
    if (DropTooLong(c, rest, front, dropped)) {
      at += dropped;
      continue;
    }
    const bool glued = Glued(c, at);
    const std::size_t length = TakeableLength(c, rest, front, now, glued);
    if (length == 0) {
      c.busy = c.busy || glued;
      break;
    }
    // The end taken: the stream has rested (or closed), and what comes next stands alone.
    if (front.state != FrontState::kWhole) c.busy = false;
    messages.push_back(FromOldWire(rest.substr(0, length)));
    at += length;
  }
  c.inbox.erase(0, at);
  ReleaseIfEmpty(c.inbox);
  return messages;
}

bool TakeOneMessage(Connection& c, Direction direction, uint32_t now, std::string& message) {
  if (c.inbox.empty() || !TakeFront(c, MeasureFront(c.inbox, direction), now, message)) {
    return false;
  }
  message = Utf8FromCp1252(message);
  return true;
}

uint32_t HeldMessageDueIn(const Connection& c, Direction direction, uint32_t now) {
  if (c.inbox.empty() || c.ownerTakes) return kNeverDue;
  if (c.framedIn) return FrameDueIn(c);
  if (c.droppingRest) {
    const bool ended = MeasureRest(c.inbox, direction).state == FrontState::kWhole;
    return ended || c.peerClosed ? 0 : QuietLeft(c, OpenEndQuietMs(c), now);
  }
  // Whole messages are taken when they arrive, so only the last one can be held.
  std::string_view rest = c.inbox;
  for (;;) {
    if (AwaitsAnswer(c) && SeeOffer(rest) != OfferSeen::kOther) {
      return SeeOffer(rest) == OfferSeen::kWhole ? 0 : kNeverDue;
    }
    const FrontMessage front = MeasureFront(rest, direction);
    if (front.state != FrontState::kWhole) {
      return EndDueIn(c, front, now, Glued(c, c.inbox.size() - rest.size()));
    }
    rest.remove_prefix(front.length);
    if (rest.empty()) return 0;
  }
}

}  // namespace chat
