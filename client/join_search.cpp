// The client's side of the channel that finds hosts.
#include "client/join_search.h"

#include <algorithm>
#include <string>

#include "client/client_window.h"
#include "client/join.h"
#include "core/text.h"

namespace chat::client {
namespace {

uint16_t PortOfField(Window& window) {
  return static_cast<uint16_t>(static_cast<uint32_t>(ParseDecimal(window.Text(kPortField))));
}

void RefillList(ClientState& state) {
  Window& window = state.frame.window;
  window.ClearEntries(kFoundHosts);
  for (const FoundHost& host : state.search.found)
    window.AddEntry(kFoundHosts, FoundHostEntry(host));
}

bool SearchMayAsk(const ClientState& state) {
  return state.search.socket != 0 && !state.connected && !Joining(state);
}

void Ask(ClientState& state) {
  HostSearch& search = state.search;
  const uint32_t now = state.frame.platform.clock.tickCount();
  search.askedAt = now;
  const std::size_t before = search.found.size();
  std::erase_if(search.found,
                [now](const FoundHost& host) { return now - host.heardAt >= kForgetHostMs; });
  if (search.found.size() != before) RefillList(state);
  const DatagramSeam& udp = state.frame.platform.udp;
  const uint16_t port = PortOfField(state.frame.window);
  const std::string question = QuestionDatagram();
  for (const uint32_t address : udp.broadcastAddresses()) {
    udp.sendTo(search.socket, address, port, question);
  }
}

void Heard(ClientState& state, const HostFacts& facts, std::string address) {
  const uint32_t now = state.frame.platform.clock.tickCount();
  for (FoundHost& host : state.search.found) {
    if (host.address == address && host.facts.port == facts.port) {
      const bool changed = host.facts != facts;
      host.facts = facts;
      host.heardAt = now;
      if (changed) RefillList(state);
      return;
    }
  }
  state.search.found.push_back(FoundHost{facts, std::move(address), now});
  state.frame.window.AddEntry(kFoundHosts, FoundHostEntry(state.search.found.back()));
}

}  // namespace

std::string FoundHostEntry(const FoundHost& host) {
  return host.facts.name + " - " + host.address + ":" + FormatDecimal(host.facts.port) + " (" +
         FormatDecimal(host.facts.present) + ")";
}

void StartHostSearch(ClientState& state) {
  if (state.search.socket == 0) state.search.socket = state.frame.platform.udp.open(0);
  if (state.search.socket == 0) return;
  Ask(state);
}

void AdvanceHostSearch(ClientState& state, std::span<const SocketInterest> answer) {
  if (state.search.socket == 0) return;
  const DatagramSeam& udp = state.frame.platform.udp;
  const bool said = DatagramsSaid(answer, state.search.socket);
  for (int i = 0; said && i < kMostAnswersPerPass; ++i) {
    const Datagram datagram = udp.receive(state.search.socket);
    if (!datagram.taken) break;
    if (datagram.oversize) continue;
    if (const std::optional<HostFacts> facts = ReadAnswer(datagram.bytes)) {
      Heard(state, *facts, FormatIPv4(datagram.from));
    }
  }
  if (SearchMayAsk(state) && HostSearchDueIn(state) == 0) Ask(state);
}

uint32_t HostSearchDueIn(const ClientState& state) {
  if (!SearchMayAsk(state)) return kNeverDue;
  const uint32_t spent = state.frame.platform.clock.tickCount() - state.search.askedAt;
  return spent >= kSearchRoundMs ? 0 : kSearchRoundMs - spent;
}

void ChooseFoundHost(ClientState& state) {
  Window& window = state.frame.window;
  const int chosen = window.SelectedEntry(kFoundHosts);
  if (chosen < 0 || static_cast<std::size_t>(chosen) >= state.search.found.size()) return;
  // The fields are fixed while a join runs or the client is joined.
  if (state.connected || Joining(state)) return;
  const FoundHost& host = state.search.found[static_cast<std::size_t>(chosen)];
  window.SetText(kAddressField, host.address);
  window.SetText(kPortField, FormatDecimal(host.facts.port));
}

void EndHostSearch(ClientState& state) {
  if (state.search.socket != 0) state.frame.platform.udp.close(state.search.socket);
  state.search = HostSearch{};
}

}  // namespace chat::client
