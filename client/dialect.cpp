// What the host sends first behind "DATA?" decides the wire.
#include "client/dialect.h"

#include "core/dialect.h"

namespace chat::client {

bool SettleDialect(ClientState& state) {
  Connection& c = state.connection;
  if (!state.dialectAsked || c.inbox.empty()) return true;
  switch (SeeOffer(c.inbox)) {
    case OfferSeen::kWhole:
      AcceptDialect(c);
      // A host of ours tells every departure: the addressees are the room itself from now.
      state.departuresTold = true;
      break;
    case OfferSeen::kStart:
      // The offer goes in one send: its rest is under way.
      if (!c.peerClosed && !c.broken) return false;
      break;
    case OfferSeen::kOther:
      // Too short to tell ("BOOT"): the old wire's rule holds it, and once that takes it as
      // a message the host is of the old kind.
      if (kDialectOffer.starts_with(c.inbox)) return true;
      break;
  }
  state.dialectAsked = false;
  return true;
}

}  // namespace chat::client
