// Answering the questions of clients that look for a host.
#include "host/discovery.h"

#include <algorithm>

#include "host/host_state.h"

namespace chat {
namespace {

HostFacts Facts(HostState& host) {
  HostFacts facts;
  facts.name = host.frame.platform.net.computerName();
  facts.address = host.frame.ownAddressText;
  facts.port = host.discovery.port;
  // The count is capped while still a size_t, so a huge list cannot wrap in the cast to int; one
  // entry past kMostPresent still reports kMostPresent.
  facts.present = static_cast<int>(std::min<std::size_t>(host.clients.size(), kMostPresent));
  facts.version = CHAT_VERSION;
  return facts;
}

}  // namespace

void OpenDiscovery(HostState& host, uint16_t port) {
  // Any open socket goes first: overwriting its id would leave nothing to close it by.
  CloseDiscovery(host);
  host.discovery.socket = host.frame.platform.udp.open(port);
  host.discovery.port = port;
}

void CloseDiscovery(HostState& host) {
  // Zero stands for no socket, so a second close, or one before any opening, does nothing.
  if (host.discovery.socket != 0) host.frame.platform.udp.close(host.discovery.socket);
  host.discovery.socket = 0;
}

void AnswerQuestions(HostState& host, std::span<const SocketInterest> answer) {
  HostDiscovery& discovery = host.discovery;
  if (discovery.socket == 0 || !DatagramsSaid(answer, discovery.socket)) return;
  const DatagramSeam& udp = host.frame.platform.udp;
  for (int i = 0; i < kMostQuestionsPerPass; ++i) {
    const Datagram datagram = udp.receive(discovery.socket);
    if (!datagram.taken) return;
    // A skipped datagram still uses up one of the pass's turns, so junk cannot lengthen the loop,
    // and it never reaches the limiter.
    if (datagram.oversize || !IsQuestion(datagram.bytes)) continue;
    if (!discovery.limiter.MayAnswer(datagram.from, host.frame.platform.clock.tickCount())) {
      continue;
    }
    // Gathered anew for each answer, so the number present is current.
    udp.sendTo(discovery.socket, datagram.from, datagram.fromPort, AnswerDatagram(Facts(host)));
  }
}

void AppendDiscoverySocket(const HostState& host, std::vector<SocketInterest>& sockets) {
  if (host.discovery.socket != 0) sockets.push_back(SocketInterest{host.discovery.socket});
}

}  // namespace chat
