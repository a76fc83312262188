// The record of one newcomer while its login runs: where it stands, when its next message
// is due, and what waits for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/connection.h"
#include "host/registry.h"

namespace chat {

// The reply counts only when it is taken less than this long after "DATA?"; a newcomer that
// answers later has been failed. Long enough for a retransmission of "DATA?" or the reply on
// a lossy link (at least 200 ms each); logins do not hold the room meanwhile.
constexpr uint32_t kLoginWaitMs = 3000;
constexpr uint32_t kIntroductionPauseMs = 99;  // before each introduction sent to the newcomer
// Tick counts are whole milliseconds, and sending and reading each take a varying moment: a
// few more than the pause keep the whole pause between two arrivals at the newcomer.
constexpr uint32_t kPauseMarginMs = 5;

enum class LoginStep {
  kAwaitingReply,  // "DATA?" sent; the newcomer is in no list but this one's, and its
                   // connection's bytes are the login's to take
  kIntroducing,    // admitted: in the client list, hearing of those present one by one
  kReleasing,      // introduced: what was held for it follows, a pause before each
};

struct Login {
  ConnectionId connection = 0;
  LoginStep step = LoginStep::kAwaitingReply;
  uint32_t startedAt = 0;            // tick count when "DATA?" went out
  uint32_t lastSentAt = 0;           // tick count of the admission or the latest introduction
  std::vector<ClientEntry> present;  // to introduce to the newcomer, in list order
  std::size_t introduced = 0;        // of `present`
  std::vector<std::string> held;     // sent to it meanwhile, in order
  std::size_t released = 0;          // of `held`
  std::size_t heldBytes = 0;         // of `held` not yet released
  // The newcomer speaks the dialect: frames keep its messages apart, so no pauses.
  bool framed = false;
};

}  // namespace chat
