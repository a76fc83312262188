// The host's register of logged-in participants, in order of admission, and the two list
// controls of the host window that picture it.
#pragma once

#include <string>
#include <vector>

#include "core/server_network.h"
#include "core/text.h"
#include "platform/window.h"

namespace chat {

struct ClientEntry {
  std::string name;
  ConnectionId connectionId = 0;
  ColourNumber colour = 0;
  std::string address;         // as the participant reported it, never the peer address
  bool toldOfChanges = false;  // a writer on the dialect heard that some see its text changed
};

using ClientList = std::vector<ClientEntry>;

// Position of the first entry on `connection`, or -1.
int FindClientByConnection(const ClientList& clients, ConnectionId connection);
// Entries whose name is `name`, or one that an old peer could not tell from it.
int CountClientsNamed(const ClientList& clients, std::string_view name);
std::string PeerLabelOf(const ClientEntry& entry);
// Position of the entry a personal line to `label` is for: the one so labelled, else the one
// alone that an old peer sees so labelled; -1 when none (or several) is.
int FindAddressee(const ClientList& clients, std::string_view label);
// Redraws the client list box (8) and the recipient combo (14) from the list; afterwards the
// list box has no selection and the combo shows the first participant.
void RefreshClientViews(const ClientList& clients, Window& window);

}  // namespace chat
