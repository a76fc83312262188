// The register of logged-in participants and its picture in the two list controls.
#include "host/registry.h"

#include "core/encoding.h"
#include "core/protocol.h"
#include "host/host_window.h"

namespace chat {

int FindClientByConnection(const ClientList& clients, ConnectionId connection) {
  for (std::size_t i = 0; i < clients.size(); ++i) {
    if (clients[i].connectionId == connection) return static_cast<int>(i);
  }
  return -1;
}

int CountClientsNamed(const ClientList& clients, std::string_view name) {
  int count = 0;
  for (const ClientEntry& entry : clients) {
    if (LookAlikeOnOldWire(entry.name, name)) ++count;
  }
  return count;
}

std::string PeerLabelOf(const ClientEntry& entry) { return PeerLabel(entry.name, entry.address); }

int FindAddressee(const ClientList& clients, std::string_view label) {
  for (std::size_t i = 0; i < clients.size(); ++i) {
    if (SameText(PeerLabelOf(clients[i]), label)) return static_cast<int>(i);
  }
  // An old peer knows the label as its wire showed it; that must point at one alone.
  int found = -1;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    if (AsOldWireShows(PeerLabelOf(clients[i])) != label) continue;
    if (found >= 0) return -1;
    found = static_cast<int>(i);
  }
  return found;
}

void RefreshClientViews(const ClientList& clients, Window& window) {
  window.ClearEntries(kClientListBox);
  window.ClearEntries(kRecipientCombo);
  for (const ClientEntry& entry : clients) window.AddEntry(kClientListBox, PeerLabelOf(entry));
  for (const ClientEntry& entry : clients) window.AddEntry(kRecipientCombo, PeerLabelOf(entry));
  window.SelectEntry(kRecipientCombo, 0);
}

}  // namespace chat
