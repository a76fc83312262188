// Builders and readers for the chat protocol's messages and display lines.
#include "core/protocol.h"

#include <algorithm>
#include <initializer_list>

#include "core/encoding.h"

namespace chat {

namespace {

// Joins the parts with the separator between them.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string message;
  bool first = true;
  for (std::string_view part : parts) {
    // Written before every part but the first, so an empty part still keeps its place and later
    // fields don't shift. Testing `message` for emptiness instead would lose the bar after an
    // empty first part.
    if (!first) message += kSeparator;
    message += part;
    first = false;
  }
  return message;
}

}  // namespace

std::string ClientDoubleMessage(std::string_view name) {
  return Join({kBoot, kClientDouble, name});
}

std::string ClientNewMessage(std::string_view name, std::string_view address, ColourNumber colour) {
  // Five fields, the count core/framing.cpp lists for this order; change both together. Nothing is
  // escaped, so a bar inside `name` would push the address and colour one field on.
  return Join({kBoot, kClientNew, name, address, FormatDecimal(colour)});
}

std::string ColorMessage(ColourNumber colour, std::string_view displayText) {
  return Join({kColor, FormatDecimal(colour), displayText});
}

std::string LoginReplyMessage(std::string_view name, ColourNumber colour, std::string_view hostName,
                              std::string_view address) {
  return Join({name, FormatDecimal(colour), hostName, address});
}

std::string DialectLoginReplyMessage(std::string_view name, ColourNumber colour,
                                     std::string_view hostName, std::string_view address) {
  // Each text is converted before joining, because the sixth field below must stay UTF-8.
  // MeasureLoginReply counts four fields and leaves the last open, so the mark and the name behind
  // it stay in the same message.
  std::string reply = Join({Cp1252FromUtf8(name), FormatDecimal(colour), Cp1252FromUtf8(hostName),
                            Cp1252FromUtf8(address), kDialectMark});
  if (!FitsCp1252(name)) reply += std::string(kSeparator) + std::string(name);
  return reply;
}

// The old-wire framing lists no field count for these three orders: a stream ending right after
// CLIENT_LEFT would measure as an open end, without its name. Frames mark their own end.
std::string LeftEvent(std::string_view name) { return Join({kBoot, kClientLeft, name}); }
std::string KickedEvent(std::string_view name) { return Join({kBoot, kClientKicked, name}); }
std::string LostEvent(std::string_view name) { return Join({kBoot, kClientLost, name}); }
std::string OperatorMessage(std::string_view displayText) { return Join({kOperator, displayText}); }

std::string PublicMessage(std::string_view text) { return Join({kMessage, text}); }

std::string PersonalMessage(std::string_view addressee, std::string_view text) {
  return Join({kMessagePersonal, addressee, text});
}

std::string PeerLabel(std::string_view name, std::string_view address) {
  return std::string(name) + " - " + std::string(address);
}

std::string PublicLine(std::string_view writer, std::string_view text) {
  return std::string(writer) + ": " + std::string(text);
}

std::string PersonalLine(std::string_view writer, std::string_view text) {
  return std::string(writer) + "-Personal: " + std::string(text);
}

std::string PersonalEcho(std::string_view writer, std::string_view addresseeName,
                         std::string_view text) {
  return std::string(writer) + "->" + std::string(addresseeName) + ": " + std::string(text);
}

std::string HostPublicLine(std::string_view text) { return PublicLine(kHostName, text); }

std::string HostPersonalLine(std::string_view text) { return PersonalLine(kHostName, text); }

std::string LeftNotice(std::string_view name) {
  return std::string(name) + " hat den Chat verlassen!";
}

std::string KickedNotice(std::string_view name) {
  return std::string(name) + " wurde vom Host aus dem Chat geworfen!";
}

std::string LostNotice(std::string_view name) {
  return "Die Verbindung zu " + std::string(name) + " ist abgebrochen!";
}

std::string UndeliveredNotice(std::string_view addressee) {
  if (addressee.empty()) return "Kein Empfänger ausgewählt, die Nachricht kam nicht an!";
  return std::string(addressee) + " ist nicht im Chat, die Nachricht kam nicht an!";
}

std::string ChangedTextNote() {
  return "Nicht jeder im Chat sieht deine Zeilen genau so: manche Zeichen werden ersetzt "
         "(etwa \"|\" durch \"¦\").";
}

std::string TooLongNotice() { return "Die Nachricht war zu lang und wurde nicht weitergegeben!"; }

std::string MessageRest(std::string_view message, int n) {
  // With "MESSAGE_PERSONAL|Bob|a|b" and n = 3, `at` goes from 0 to 17 to 21 and "a|b" is returned.
  // For n = 1 the loop doesn't run and the whole message comes back.
  std::size_t at = 0;
  for (int field = 1; field < n; ++field) {
    at = message.find(kSeparator, at);
    if (at == std::string_view::npos) return {};
    // Steps over a separator of one byte. When it was the last byte, `at` equals the size and
    // substr gives an empty text.
    ++at;
  }
  return std::string(message.substr(at));
}

std::string OldWireText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Comparing single bytes is sound in UTF-8, where an ASCII byte is never part of a longer
    // character. Apply this to a field's text before joining, or the bars between fields are
    // replaced too.
    if (c == kSeparator.front()) {
      out += kBrokenBar;
    } else {
      out += c;
    }
  }
  return out;
}

LoginReply ReadLoginReply(std::string_view message) {
  // Fields are split first and converted one by one, so `message` must be the raw bytes, as
  // TakeFront gives them; TakeOneMessage would already have converted the UTF-8 name as
  // Windows-1252.
  LoginReply reply{Utf8FromCp1252(MessageField(message, 1)), ParseDecimal(MessageField(message, 2)),
                   Utf8FromCp1252(MessageField(message, 3)),
                   Utf8FromCp1252(MessageField(message, 4)),
                   SameText(MessageField(message, 5), kDialectMark)};
  const std::string name = MessageField(message, 6);
  // Without the mark a sixth field is just surplus from an old peer, and the name from field 1
  // stands.
  if (reply.dialect && !name.empty()) reply.name = ValidUtf8(name);
  return reply;
}

ClientNewNotice ReadClientNew(std::string_view message) {
  return {MessageField(message, 3), MessageField(message, 4),
          ParseDecimal(MessageField(message, 5))};
}

ColorLine ReadColorLine(std::string_view message) {
  return {ParseDecimal(MessageField(message, 2)), MessageField(message, 3)};
}

std::string MessageField(std::string_view message, int n) {
  return GetField(message, n, kSeparator);
}

bool HoldsSeparator(std::string_view text) { return CountSeparators(text, kSeparator) > 0; }

}  // namespace chat
