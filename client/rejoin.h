// Coming back by itself: after a lost connection and after the host said it is ending, the
// client logs in again with the same name and colour, no boxes asked, on a schedule that
// backs off; "Close connection" stops it. Never after a kick, a refused name or a closed
// server: the host meant those.
#pragma once

#include <cstdint>
#include <span>

#include "client/client_state.h"

namespace chat::client {

// The pause before each try, counted from the loss or from the end of the try before; the
// last one repeats.
constexpr uint32_t kRejoinPausesMs[] = {1000, 2000, 4000, 8000, 16000, 30000};

// The pause before the try after `triesMade` tries.
uint32_t RejoinPause(int triesMade);

// Right after the leave: the first try is due in a pause, the Join button reads "Close
// connection" and the address and port stay as they are.
void StartRejoin(ClientState& state);
// No more tries; the window as after a leave.
void StopRejoin(ClientState& state);
// Starts the try that is due, if one is.
void AdvanceRejoin(ClientState& state);
// The try has ended: back, the rejoin is over; else the next is scheduled.
void RejoinTried(ClientState& state, bool back);
// Milliseconds until the next try; kNeverDue when none is pending.
uint32_t RejoinDueIn(const ClientState& state);

}  // namespace chat::client
