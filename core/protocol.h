// Every message of the chat protocol, built and taken apart in one place. Messages are
// "|"-separated fields, one message per send, nothing escaped; numbers in signed decimal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/text.h"

namespace chat {

constexpr std::string_view kSeparator = "|";
constexpr std::string_view kHostName = "Host";  // the operator on the wire
constexpr ColourNumber kHostColour = 1362160;   // 240, 200, 20

// After the last goodbye order, before the sender's program ends, so the order can leave.
constexpr uint32_t kGoodbyePauseMs = 100;

// Keywords.
constexpr std::string_view kBoot = "BOOT";
constexpr std::string_view kColor = "COLOR";
constexpr std::string_view kMessage = "MESSAGE";
constexpr std::string_view kMessagePersonal = "MESSAGE_PERSONAL";
constexpr std::string_view kServerClose = "SERVER_CLOSE";
constexpr std::string_view kServerExit = "SERVER_EXIT";
constexpr std::string_view kClientKick = "CLIENT_KICK";
constexpr std::string_view kClientNew = "CLIENT_NEW";
constexpr std::string_view kClientDouble = "CLIENT_DOUBLE";
constexpr std::string_view kClientClose = "CLIENT_CLOSE";
constexpr std::string_view kClientExit = "CLIENT_EXIT";

// Host to client.
constexpr std::string_view kDataRequest = "DATA?";
constexpr std::string_view kKickOrder = "BOOT|CLIENT_KICK";
constexpr std::string_view kServerCloseOrder = "BOOT|SERVER_CLOSE";
constexpr std::string_view kServerExitOrder = "BOOT|SERVER_EXIT";
std::string ClientDoubleMessage(std::string_view name);
std::string ClientNewMessage(std::string_view name, std::string_view address, ColourNumber colour);
std::string ColorMessage(ColourNumber colour, std::string_view displayText);

// Client to host.
constexpr std::string_view kClientCloseOrder = "BOOT|CLIENT_CLOSE";
constexpr std::string_view kClientExitOrder = "BOOT|CLIENT_EXIT";
std::string LoginReplyMessage(std::string_view name, ColourNumber colour, std::string_view hostName,
                              std::string_view address);
std::string PublicMessage(std::string_view text);
std::string PersonalMessage(std::string_view addressee, std::string_view text);

// Our client's login reply carries this as a fifth field, which an old host never reads;
// our host answers it with the offer, after which both directions carry frames
// (core/dialect.h). No old peer ever sees either. The four are Windows-1252 as on the old
// wire; a name that loses letters there comes once more, in UTF-8, as a sixth field.
constexpr std::string_view kDialectMark = "FRAMES-UTF8/1";
constexpr std::string_view kDialectOffer = "BOOT|FRAMES-UTF8/1";
std::string DialectLoginReplyMessage(std::string_view name, ColourNumber colour,
                                     std::string_view hostName, std::string_view address);
// Dialect only: a participant's departure, by its name, to the others.
std::string LeftEvent(std::string_view name);
std::string KickedEvent(std::string_view name);
std::string LostEvent(std::string_view name);
// Dialect only: a line of the operator, marked as such.
constexpr std::string_view kOperator = "OPERATOR";
std::string OperatorMessage(std::string_view displayText);
constexpr std::string_view kClientLeft = "CLIENT_LEFT";
constexpr std::string_view kClientKicked = "CLIENT_KICKED";
constexpr std::string_view kClientLost = "CLIENT_LOST";

// Name " - " address: how a participant is listed and addressed.
std::string PeerLabel(std::string_view name, std::string_view address);

// Display lines (field 3 of a COLOR message), by the names of writer and addressee.
std::string PublicLine(std::string_view writer, std::string_view text);    // A: t
std::string PersonalLine(std::string_view writer, std::string_view text);  // A-Personal: t
std::string PersonalEcho(std::string_view writer, std::string_view addresseeName,
                         std::string_view text);      // A->B: t
std::string HostPublicLine(std::string_view text);    // Host: t
std::string HostPersonalLine(std::string_view text);  // Host-Personal: t

// The host's own notices, sent as "COLOR|" lines in kNoticeColour so every peer shows them.
constexpr ColourNumber kNoticeColour = 200;       // red 200
std::string LeftNotice(std::string_view name);    // to all, after a leave order
std::string KickedNotice(std::string_view name);  // to all, after a kick
std::string LostNotice(std::string_view name);    // to all, after a lost connection
// To the writer of a personal line that no participant's label matched.
std::string UndeliveredNotice(std::string_view addressee);
// To the writer of a message longer than the host holds: it reached nobody.
std::string TooLongNotice();
// To a writer on the dialect, once, the first time a line of it reaches somebody changed: a
// "|" that an old peer sees as a broken bar, or characters Windows-1252 lacks.
constexpr ColourNumber kGreyNote = 8421504;  // 128, 128, 128
std::string ChangedTextNote();

// Readers. Missing fields read as empty, colours through ParseDecimal.
struct LoginReply {
  std::string name;
  ColourNumber colour = 0;
  std::string hostName;
  std::string address;
  bool dialect = false;  // field 5 is the dialect's mark: the writer is one of our clients
};
// `message` as it came (the old wire's bytes); the fields in the programs' text.
LoginReply ReadLoginReply(std::string_view message);

struct ClientNewNotice {
  std::string name;
  std::string address;
  ColourNumber colour = 0;
};
ClientNewNotice ReadClientNew(std::string_view message);  // fields 3, 4, 5

struct ColorLine {
  ColourNumber colour = 0;
  std::string displayText;
};
ColorLine ReadColorLine(std::string_view message);  // fields 2, 3

// Field n of a message with the protocol's separator.
std::string MessageField(std::string_view message, int n);
// Field n and all behind it: the last field of a message of the dialect, which may hold
// the separator.
std::string MessageRest(std::string_view message, int n);
// A text for the old wire: each separator in it as a broken bar, which looks alike.
constexpr std::string_view kBrokenBar = "¦";
std::string OldWireText(std::string_view text);
// The refusal of a line or a name that holds the separator.
constexpr std::string_view kSeparatorRefusal = "Das Zeichen \"|\" ist nicht erlaubt!";
// True when the text holds the separator: such a line is never sent.
bool HoldsSeparator(std::string_view text);

}  // namespace chat
