// The login reply's rule over the measure of core/framing.h and the hold rule of core/intake.h.
#include "host/login_reply.h"

#include <algorithm>
#include <string_view>

#include "core/dialect.h"
#include "core/framing.h"
#include "core/intake.h"

namespace chat {
namespace {

// Four numbers joined by three dots: what every participant sends as its address.
bool LooksLikeWholeAddress(std::string_view field) {
  int dots = 0;
  bool digitsSinceDot = false;
  for (char c : field) {
    if (c == '.') {
      if (!digitsSinceDot) return false;
      ++dots;
      digitsSinceDot = false;
    } else if (c >= '0' && c <= '9') {
      digitsSinceDot = true;
    } else {
      return false;
    }
  }
  return dots == 3 && digitsSinceDot;
}

// How long the address at the end of a reply with all its fields still waits for more.
uint32_t AddressDueIn(const Connection& c, const FrontMessage& front, uint32_t now) {
  if (front.state != FrontState::kOpenEnd) return 0;
  const std::string_view reply = std::string_view(c.inbox).substr(0, front.length);
  const std::size_t last = reply.rfind('|') + 1;
  const std::string_view field = reply.substr(last);
  // Our clients' reply ends in the dialect's mark, or in the name behind it; a long name
  // waits by the rule for long messages.
  if (field == kDialectMark || (last > 0 && reply.substr(0, last - 1).ends_with(kDialectMark))) {
    return 0;
  }
  return LooksLikeWholeAddress(field) ? 0 : QuietLeft(c, kLoginReplyQuietMs, now);
}

}  // namespace

uint32_t LoginReplyDueIn(const Connection& c, uint32_t now) {
  if (c.inbox.empty()) return kNeverDue;
  const FrontMessage front = MeasureLoginReply(c.inbox);
  if (front.state == FrontState::kIncomplete) return kNeverDue;
  return std::max(AddressDueIn(c, front, now), FrontDueIn(c, front, now));
}

bool TakeLoginReply(Connection& c, uint32_t now, std::string& reply) {
  if (LoginReplyDueIn(c, now) != 0) return false;
  return TakeFront(c, MeasureLoginReply(c.inbox), now, reply);
}

bool LoginReplyCutShort(const Connection& c) {
  return c.peerClosed && MeasureLoginReply(c.inbox).state == FrontState::kIncomplete;
}

}  // namespace chat
