// Who is in the room as the host tells it, shown in the members list and offered in the "An"
// list, and the operator's lines, drawn with a mark nobody else can take.
#pragma once

#include <string_view>

#include "client/client_state.h"

namespace chat::client {

// The own name as the host writes it: as it is, or as an old host's wire shows it.
std::string OwnNameAsShown(const ClientState& state);
bool IsOwnName(const ClientState& state, std::string_view name);

// A participant present, announced at the join or joining later. Oneself joins the members
// and nothing more. Anyone else is logged ("NAME - ADDRESS ist beigetreten!", in its colour)
// and offered as an addressee: appended, as often as told, while the host tells no
// departures; else the peers are the members, each once. The addressee chosen is cleared.
void NotePresent(ClientState& state, std::string_view name, std::string_view address,
                 ColourNumber colour);
// A participant left, was kicked or was lost: dropped at once from the members and the
// addressees, the chosen addressee kept if it is still there. Logs nothing: the host's notice
// says why. From then on the host counts as one that tells departures.
void NoteDeparted(ClientState& state, std::string_view name);
// A line of the operator ("Host: ..." or its personal line): stamped, in the operator's
// colour, "Host" drawn as the operator's mark; a reader is told that it is the operator's.
void LogOperatorLine(ClientState& state, std::string_view text);
// The connection ended: nobody is known to be here. The addressees go too where the host
// tells departures (its next introductions bring them back); else they stay, as ever. The
// next host counts as one that tells none until it says otherwise.
void ForgetMembers(ClientState& state);

}  // namespace chat::client
