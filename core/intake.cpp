// The hold rule over the splitting rule of core/framing.h.
#include "core/intake.h"

#include <algorithm>
#include <string_view>

namespace chat {
namespace {

// A message never holds a zero byte: one that arrives is where its text ends.
std::string UpToZero(std::string_view message) {
  return std::string(message.substr(0, message.find('\0')));
}

// The length to take of the front of `rest`, or 0 while it is held.
std::size_t TakeableLength(const Connection& c, std::string_view rest, const FrontMessage& front,
                           uint32_t now) {
  if (front.state == FrontState::kWhole && front.length > 0) return front.length;
  if (FrontDueIn(c, front, now) != 0) return 0;
  return std::clamp<std::size_t>(front.length, 1, std::min(rest.size(), kHeldMessageLimit));
}

}  // namespace

uint32_t QuietLeft(const Connection& c, uint32_t quietMs, uint32_t now) {
  const uint32_t since = now - c.lastArrival;
  return since >= quietMs ? 0 : quietMs - since;
}

uint32_t FrontDueIn(const Connection& c, const FrontMessage& front, uint32_t now) {
  if (front.state == FrontState::kWhole) return 0;
  if (c.peerClosed || front.length >= kHeldMessageLimit) return 0;
  if (front.state == FrontState::kOpenEnd && front.length <= kWholeSegmentBytes) return 0;
  return QuietLeft(c, front.state == FrontState::kOpenEnd ? kOpenEndQuietMs : kIncompleteQuietMs,
                   now);
}

bool TakeFront(Connection& c, const FrontMessage& front, uint32_t now, std::string& message) {
  if (c.inbox.empty()) return false;
  const std::size_t length = TakeableLength(c, c.inbox, front, now);
  if (length == 0) return false;
  message = UpToZero(std::string_view(c.inbox).substr(0, length));
  c.inbox.erase(0, length);
  return true;
}

std::vector<std::string> TakeMessages(Connection& c, Direction direction, uint32_t now) {
  std::vector<std::string> messages;
  std::size_t at = 0;
  const std::string_view inbox = c.inbox;
  while (at < inbox.size()) {
    const std::string_view rest = inbox.substr(at);
    const std::size_t length = TakeableLength(c, rest, MeasureFront(rest, direction), now);
    if (length == 0) break;
    messages.push_back(UpToZero(rest.substr(0, length)));
    at += length;
  }
  c.inbox.erase(0, at);
  return messages;
}

bool TakeOneMessage(Connection& c, Direction direction, uint32_t now, std::string& message) {
  return !c.inbox.empty() && TakeFront(c, MeasureFront(c.inbox, direction), now, message);
}

uint32_t HeldMessageDueIn(const Connection& c, Direction direction, uint32_t now) {
  if (c.inbox.empty() || c.ownerTakes) return kNeverDue;
  // Whole messages are taken when they arrive, so only the last one can be held.
  std::string_view rest = c.inbox;
  for (;;) {
    const FrontMessage front = MeasureFront(rest, direction);
    if (front.state != FrontState::kWhole) return FrontDueIn(c, front, now);
    rest.remove_prefix(front.length);
    if (rest.empty()) return 0;
  }
}

}  // namespace chat
