// A host for the fuzz targets: a headless window, a clock that never really sleeps, and a
// few participants seated on socket pairs as if their logins had gone through.
#pragma once

#include <cstddef>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/server_network.h"
#include "fuzz/fuzz_support.h"
#include "host/host_state.h"
#include "host/host_window.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/headless/headless_window.h"

namespace chat::fuzz {

struct Seat {
  std::string_view name;
  ColourNumber colour = 0;
  std::string_view address;
};

// A host with an open window and the given participants, each on its own pair and in the
// server's slot table as an accepted connection would be; plus `extra` pairs after them in
// the table that hold no participant. Its clock never really sleeps.
class SeatedHost {
 public:
  SeatedHost(std::span<const Seat> seats, int extra) {
    OpenHostWindow(window);
    int slot = 0;
    for (const Seat& seat : seats) {
      const ConnectionPair& pair = pairs.emplace_back();
      host.clients.push_back(
          {std::string(seat.name), pair.programEnd, seat.colour, std::string(seat.address)});
      TakeSlot(slot++, pair.programEnd);
    }
    for (int i = 0; i < extra; ++i) TakeSlot(slot++, pairs.emplace_back().programEnd);
  }
  SeatedHost(const SeatedHost&) = delete;
  SeatedHost& operator=(const SeatedHost&) = delete;

  std::vector<LogLine> Lines() const { return StampedLines(window, clock.Time()); }

  HeadlessWindow window;
  FakeClock clock;
  FakeNetStack net;
  HostState host{window, Platform{clock.AsClock(), net.AsNetStack()}};
  std::deque<ConnectionPair> pairs;  // a deque: pairs never move once made

 private:
  void TakeSlot(int slot, ConnectionId connection) {
    host.server.slots[static_cast<std::size_t>(slot)].id = connection;
    host.server.slotOf[connection] = slot;
    ++host.server.count;
  }
};

}  // namespace chat::fuzz
