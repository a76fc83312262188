// The rejoin's schedule and its tries.
#include "client/rejoin.h"

#include <algorithm>

#include "client/client_window.h"
#include "client/join.h"

namespace chat::client {
namespace {

// The pause follows the count of tries already made: StartRejoin comes here with 0 and waits 1000
// ms, and a first try that failed comes with 1 and waits 2000 ms.
void Schedule(ClientState& state) {
  state.rejoin.dueAt = state.frame.platform.clock.tickCount() + RejoinPause(state.rejoin.tries);
}

void ShowPending(Window& window, bool pending) {
  window.SetText(kJoinButton, pending ? "Close connection" : "Join");
  window.SetEnabled(kAddressField, !pending);
  window.SetEnabled(kPortField, !pending);
}

}  // namespace

uint32_t RejoinPause(int triesMade) {
  const int last = static_cast<int>(std::size(kRejoinPausesMs)) - 1;
  // The clamp keeps the index inside the table, so after 9 tries entry 5, 30000 ms, is used again.
  return kRejoinPausesMs[std::clamp(triesMade, 0, last)];
}

void StartRejoin(ClientState& state) {
  state.rejoin = Rejoin{true, 0, 0};
  Schedule(state);
  ShowPending(state.frame.window, true);
}

void StopRejoin(ClientState& state) {
  state.rejoin = Rejoin{};
  ShowPending(state.frame.window, false);
}

void AdvanceRejoin(ClientState& state) {
  if (!state.rejoin.pending || RejoinDueIn(state) > 0) return;
  // Counted before the log-in starts, so that the Schedule in RejoinTried picks the next, longer
  // pause.
  ++state.rejoin.tries;
  StartLogIn(state, true);
}

void RejoinTried(ClientState& state, bool back) {
  if (!back) {
    Schedule(state);
    ShowPending(state.frame.window, true);
    return;
  }
  state.rejoin = Rejoin{};
  RefreshRecipients(state.frame.window, state.peers);
  state.frame.window.SelectEntry(kRecipientCombo, 1);
}

uint32_t RejoinDueIn(const ClientState& state) {
  if (!state.rejoin.pending) return kNeverDue;
  // The tick count wraps at 2^32, so the difference is read as signed: due at 500 with the clock
  // at 4294967000 leaves 796 ms, and a moment already past comes out negative and gives 0.
  const auto left =
      static_cast<int32_t>(state.rejoin.dueAt - state.frame.platform.clock.tickCount());
  return left > 0 ? static_cast<uint32_t>(left) : 0;
}

}  // namespace chat::client
