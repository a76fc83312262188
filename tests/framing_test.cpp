// The splitting rule: where each message of a received stream ends, in both directions.
#include "core/framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/connection.h"
#include "core/intake.h"

namespace chat {
namespace {

// Every message a stream holds, the last one taken as it is.
std::vector<std::string> Split(std::string_view stream, Direction direction) {
  // No socket is set up here. The connection merely carries the inbox that TakeMessages cuts up.
  Connection s;
  s.inbox = std::string(stream);
  // A last message such as "COLOR|2|b" has no end mark, as more text could still follow it. A
  // closed peer settles that, so the message comes out as it stands.
  s.peerClosed = true;
  return TakeMessages(s, direction, 0);
}

using Messages = std::vector<std::string>;

TEST(FramingTest, GluedMessagesToAClientComeApartWhole) {
  static const struct {
    const char* name;
    // A std::string, not a plain pointer, because one case holds a zero byte. Its length is given
    // by hand: 10 bytes up to the zero, the zero, 2 dropped letters and 9 for the next message
    // make 22.
    std::string stream;
    Messages messages;
  } kCases[] = {
      {"one line", "COLOR|255|Bob: hi", {"COLOR|255|Bob: hi"}},
      {"two lines", "COLOR|1|a: xCOLOR|2|b: y", {"COLOR|1|a: x", "COLOR|2|b: y"}},
      {"a text ending in the keyword's letters",
       "COLOR|1|Anna: COLORCOLOR|2|b",
       {"COLOR|1|Anna: COLOR", "COLOR|2|b"}},
      {"a text ending in BOOT before an order",
       "COLOR|1|a: BOOTBOOT|CLIENT_KICK",
       {"COLOR|1|a: BOOT", "BOOT|CLIENT_KICK"}},
      {"an empty text", "COLOR|1|COLOR|2|", {"COLOR|1|", "COLOR|2|"}},
      {"two introductions",
       "BOOT|CLIENT_NEW|a|1.2.3.4|255BOOT|CLIENT_NEW|b|5.6.7.8|65280",
       {"BOOT|CLIENT_NEW|a|1.2.3.4|255", "BOOT|CLIENT_NEW|b|5.6.7.8|65280"}},
      {"a name ending in a keyword's letters",
       "BOOT|CLIENT_NEW|COLOR|1.2.3.4|7COLOR|7|x",
       {"BOOT|CLIENT_NEW|COLOR|1.2.3.4|7", "COLOR|7|x"}},
      {"orders without fields",
       "BOOT|CLIENT_KICKBOOT|SERVER_CLOSECOLOR|1|x",
       {"BOOT|CLIENT_KICK", "BOOT|SERVER_CLOSE", "COLOR|1|x"}},
      {"a refusal then a line",
       "BOOT|CLIENT_DOUBLE|AnnaCOLOR|1|x",
       {"BOOT|CLIENT_DOUBLE|Anna", "COLOR|1|x"}},
      {"the request followed by an introduction",
       "DATA?BOOT|CLIENT_NEW|a|1.2.3.4|255",
       {"DATA?", "BOOT|CLIENT_NEW|a|1.2.3.4|255"}},
      {"the request twice", "DATA?DATA?", {"DATA?", "DATA?"}},
      {"more fields than are read stay with their message",
       "COLOR|1|a|bCOLOR|2|c",
       {"COLOR|1|a|b", "COLOR|2|c"}},
      {"a block without a keyword up to the next one",
       "hallo|weltCOLOR|1|x",
       {"hallo|welt", "COLOR|1|x"}},
      {"a block without a keyword alone", "Anna|255|pc|1.2.3.4", {"Anna|255|pc|1.2.3.4"}},
      {"a keyword in lower case is text", "color|1|x", {"color|1|x"}},
      {"cut at a zero byte, the next one kept",
       std::string("COLOR|1|ab\0cdCOLOR|2|e", 22),
       {"COLOR|1|ab", "COLOR|2|e"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Split(c.stream, Direction::kToClient), c.messages) << c.name;
  }
}

// The keywords depend on the direction. Towards the host MESSAGE, MESSAGE_PERSONAL and BOOT begin
// a message, while COLOR and DATA? are ordinary text. A keyword right behind "MESSAGE|" ends that
// line with an empty text, so an empty line is still a message of its own.
TEST(FramingTest, GluedMessagesToTheHostComeApartWhole) {
  static const struct {
    const char* name;
    std::string stream;
    Messages messages;
  } kCases[] = {
      {"two lines", "MESSAGE|einsMESSAGE|zwei", {"MESSAGE|eins", "MESSAGE|zwei"}},
      {"a text ending in MESSAGE", "MESSAGE|MESSAGEMESSAGE|x", {"MESSAGE|MESSAGE", "MESSAGE|x"}},
      {"personal lines",
       "MESSAGE_PERSONAL|Bert - 10.0.0.2|hiMESSAGE_PERSONAL|Host|duMESSAGE|alle",
       {"MESSAGE_PERSONAL|Bert - 10.0.0.2|hi", "MESSAGE_PERSONAL|Host|du", "MESSAGE|alle"}},
      {"a text ending in the personal keyword",
       "MESSAGE|xMESSAGE_PERSONALMESSAGE_PERSONAL|Host|y",
       {"MESSAGE|xMESSAGE_PERSONAL", "MESSAGE_PERSONAL|Host|y"}},
      {"a line then a leave",
       "MESSAGE|tschuessBOOT|CLIENT_CLOSE",
       {"MESSAGE|tschuess", "BOOT|CLIENT_CLOSE"}},
      {"a leave then a line", "BOOT|CLIENT_EXITMESSAGE|x", {"BOOT|CLIENT_EXIT", "MESSAGE|x"}},
      {"an empty line between", "MESSAGE|MESSAGE|x", {"MESSAGE|", "MESSAGE|x"}},
      {"COLOR is no keyword towards the host", "MESSAGE|COLOR|x", {"MESSAGE|COLOR|x"}},
      {"the request is no keyword towards the host", "MESSAGE|aDATA?", {"MESSAGE|aDATA?"}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Split(c.stream, Direction::kToHost), c.messages) << c.name;
  }
}

// kIncomplete means the keyword or a required field is still short, kOpenEnd that the message
// could stand but may grow, and kWhole that its end is known. "COLOR|255" lacks the bar behind the
// colour and is incomplete; "COLOR|255|" is open with an empty text. DATA? is whole at once, while
// a line becomes whole when the next keyword shows behind it.
TEST(FramingTest, TheFrontTellsWhetherItCanStillGrow) {
  static const struct {
    const char* name;
    const char* stream;
    Direction direction;
    FrontState state;
  } kCases[] = {
      {"a keyword's first letters", "COL", Direction::kToClient, FrontState::kIncomplete},
      {"a keyword without its bar", "COLOR", Direction::kToClient, FrontState::kIncomplete},
      {"fields missing", "COLOR|255", Direction::kToClient, FrontState::kIncomplete},
      {"all fields", "COLOR|255|", Direction::kToClient, FrontState::kOpenEnd},
      {"an introduction short of its colour", "BOOT|CLIENT_NEW|a|1.2.3.4", Direction::kToClient,
       FrontState::kIncomplete},
      {"an order's first letters", "BOOT|CLIENT_K", Direction::kToClient, FrontState::kIncomplete},
      {"a whole order", "BOOT|CLIENT_KICK", Direction::kToClient, FrontState::kOpenEnd},
      {"the request's first letters", "DAT", Direction::kToClient, FrontState::kIncomplete},
      {"the request", "DATA?", Direction::kToClient, FrontState::kWhole},
      {"MESSAGE may become either keyword", "MESSAGE", Direction::kToHost, FrontState::kIncomplete},
      {"a personal line short of its text", "MESSAGE_PERSONAL|Host", Direction::kToHost,
       FrontState::kIncomplete},
      {"a line", "MESSAGE|hi", Direction::kToHost, FrontState::kOpenEnd},
      {"a line before the next", "MESSAGE|hiMESSAGE|", Direction::kToHost, FrontState::kWhole},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(MeasureFront(c.stream, c.direction).state, c.state) << c.name;
  }
}

// The login reply starts with no keyword, so it has its own measure: three bars part four fields,
// and a keyword is looked for in the last one. That is why a participant may be named BOOT without
// the reply being taken for an order.
TEST(FramingTest, TheLoginReplyHasFourFieldsAndEndsWhereAKeywordBegins) {
  static const struct {
    const char* name;
    const char* stream;
    FrontState state;
    std::size_t length;
  } kCases[] = {
      {"whole", "Anna|255|pc|1.2.3.4", FrontState::kOpenEnd, 19},
      {"a line right behind it", "Anna|255|pc|1.2.3.4MESSAGE|hi", FrontState::kWhole, 19},
      {"three fields", "Anna|255|pc", FrontState::kIncomplete, 11},
      {"a name that is a keyword", "BOOT|255|pc|1.2.3.4", FrontState::kOpenEnd, 19},
  };
  for (const auto& c : kCases) {
    const FrontMessage front = MeasureLoginReply(c.stream);
    EXPECT_EQ(front.state, c.state) << c.name;
    EXPECT_EQ(front.length, c.length) << c.name;
  }
}

}  // namespace
}  // namespace chat
