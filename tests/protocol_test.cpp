// Every message and display line against its literal text, and the readers on well-formed,
// short and run-together messages.
#include "core/protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace chat {
namespace {

// Pins the text forms of the chat protocol with tables: a row pairs what a builder returns or a
// reader extracts with a value written out by hand, so a changed separator, field order or
// spelling shows as a mismatch. The builders are checked first, then the readers on literals of
// their own, so that an error made the same way on both sides cannot cancel out. Only after that
// do built messages go through the matching readers. The loops use EXPECT, which lets the
// remaining rows run after a bad one, and stream the row's name into the failure. The tests share
// no state.
TEST(ProtocolTest, BuildsEveryMessage) {
  static const struct {
    const char* name;
    // Constants such as kDataRequest are wrapped in std::string so that one column holds both them
    // and the builders' results.
    std::string built;
    // The literal with \xDF is split before its "e" because a hex escape swallows every hex digit
    // that follows, and "e" is one. Joined up, it would no longer be the byte 0xDF.
    std::string_view literal;
  } kCases[] = {
      {"login request", std::string(kDataRequest), "DATA?"},
      {"refusal", ClientDoubleMessage("Anna"), "BOOT|CLIENT_DOUBLE|Anna"},
      {"announcement", ClientNewMessage("Anna", "192.168.0.7", 255),
       "BOOT|CLIENT_NEW|Anna|192.168.0.7|255"},
      {"announcement without colour", ClientNewMessage("Bob", "0.0.0.0", -1),
       "BOOT|CLIENT_NEW|Bob|0.0.0.0|-1"},
      {"kick", std::string(kKickOrder), "BOOT|CLIENT_KICK"},
      {"server close", std::string(kServerCloseOrder), "BOOT|SERVER_CLOSE"},
      {"server exit", std::string(kServerExitOrder), "BOOT|SERVER_EXIT"},
      {"chat line", ColorMessage(255, "Bob: hi"), "COLOR|255|Bob: hi"},
      {"host chat line", ColorMessage(kHostColour, "Host: hallo"), "COLOR|1362160|Host: hallo"},
      {"chat line without colour", ColorMessage(-1, "Bob: "), "COLOR|-1|Bob: "},
      {"login reply", LoginReplyMessage("Anna", 65280, "pc-anna", "192.168.0.7"),
       "Anna|65280|pc-anna|192.168.0.7"},
      {"login reply, cancelled colour, no host name", LoginReplyMessage("Bob", -1, "", "0.0.0.0"),
       "Bob|-1||0.0.0.0"},
      {"line to all", PublicMessage("hallo"), "MESSAGE|hallo"},
      {"empty line to all", PublicMessage(""), "MESSAGE|"},
      {"line to one", PersonalMessage("Anna - 192.168.0.7", "psst"),
       "MESSAGE_PERSONAL|Anna - 192.168.0.7|psst"},
      {"line to the operator", PersonalMessage(kHostName, "hi"), "MESSAGE_PERSONAL|Host|hi"},
      {"leave", std::string(kClientCloseOrder), "BOOT|CLIENT_CLOSE"},
      {"program ends", std::string(kClientExitOrder), "BOOT|CLIENT_EXIT"},
      {"bytes above 0x7F kept",
       PublicMessage("Gr\xFC\xDF"
                     "e"),
       "MESSAGE|Gr\xFC\xDF"
       "e"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.built, c.literal) << c.name;
  }
}

TEST(ProtocolTest, BuildsLabelsAndDisplayLines) {
  static const struct {
    const char* name;
    std::string built;
    std::string_view literal;
  } kCases[] = {
      {"peer label", PeerLabel("Anna", "192.168.0.7"), "Anna - 192.168.0.7"},
      {"a participant called Host", PeerLabel("Host", "10.0.0.1"), "Host - 10.0.0.1"},
      {"to all", PublicLine("Anna", "hi"), "Anna: hi"},
      {"empty text to all", PublicLine("Anna", ""), "Anna: "},
      {"to the addressee", PersonalLine("Anna", "psst"), "Anna-Personal: psst"},
      {"back to the writer", PersonalEcho("Anna", "Bob", "psst"), "Anna->Bob: psst"},
      {"back to the writer, to the operator", PersonalEcho("Anna", kHostName, "hi"),
       "Anna->Host: hi"},
      {"operator to all", HostPublicLine("hallo"), "Host: hallo"},
      {"operator to one", HostPersonalLine("psst"), "Host-Personal: psst"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.built, c.literal) << c.name;
  }
}

TEST(ProtocolTest, ReadsLoginReplies) {
  static const struct {
    const char* name;
    std::string_view message;
    LoginReply reply;
  } kCases[] = {
      {"complete", "Anna|65280|pc-anna|192.168.0.7", {"Anna", 65280, "pc-anna", "192.168.0.7"}},
      {"cancelled colour", "Bob|-1||0.0.0.0", {"Bob", -1, "", "0.0.0.0"}},
      {"three fields", "Anna|255|pc", {"Anna", 255, "pc", ""}},
      {"one field", "Anna", {"Anna", 0, "", ""}},
      {"empty", "", {"", 0, "", ""}},
      {"colour not a number", "Anna|rot|pc|1.2.3.4", {"Anna", 0, "pc", "1.2.3.4"}},
      {"fields behind ignored", "Anna|1|pc|1.2.3.4|extra", {"Anna", 1, "pc", "1.2.3.4"}},
  };
  for (const auto& c : kCases) {
    // The members are compared one at a time, so a failure names the field that went wrong.
    const LoginReply reply = ReadLoginReply(c.message);
    EXPECT_EQ(reply.name, c.reply.name) << c.name;
    EXPECT_EQ(reply.colour, c.reply.colour) << c.name;
    EXPECT_EQ(reply.hostName, c.reply.hostName) << c.name;
    EXPECT_EQ(reply.address, c.reply.address) << c.name;
  }
}

TEST(ProtocolTest, ReadsAnnouncements) {
  static const struct {
    const char* name;
    std::string_view message;
    // Here the address comes before the colour, the reverse of the login reply. In the
    // run-together row the fifth field is "255BOOT": the number ends at the first character that
    // is no digit, giving 255, and the fields behind it are ignored.
    ClientNewNotice notice;
  } kCases[] = {
      {"complete", "BOOT|CLIENT_NEW|Anna|192.168.0.7|255", {"Anna", "192.168.0.7", 255}},
      {"two run together: the second is lost",
       "BOOT|CLIENT_NEW|a|1.2.3.4|255BOOT|CLIENT_NEW|b|5.6.7.8|65280",
       {"a", "1.2.3.4", 255}},
      {"no colour", "BOOT|CLIENT_NEW|Bob|0.0.0.0|-1", {"Bob", "0.0.0.0", -1}},
      {"short", "BOOT|CLIENT_NEW|Anna", {"Anna", "", 0}},
      {"kind only", "BOOT|CLIENT_NEW", {"", "", 0}},
  };
  for (const auto& c : kCases) {
    const ClientNewNotice notice = ReadClientNew(c.message);
    EXPECT_EQ(notice.name, c.notice.name) << c.name;
    EXPECT_EQ(notice.address, c.notice.address) << c.name;
    EXPECT_EQ(notice.colour, c.notice.colour) << c.name;
  }
}

TEST(ProtocolTest, ReadsChatLines) {
  static const struct {
    const char* name;
    std::string_view message;
    // The colour number carries red in its lowest byte, so 255 is pure red and kHostColour is 240
    // + 200 * 256 + 20 * 65536 = 1362160. The text is the third field only and ends at the next
    // bar: "COLOR|200|a|b" yields "a".
    ColorLine line;
  } kCases[] = {
      {"pure red", "COLOR|255|Bob: hi", {255, "Bob: hi"}},
      {"host colour", "COLOR|1362160|Host: hallo", {kHostColour, "Host: hallo"}},
      {"no colour", "COLOR|-1|Bob: ", {-1, "Bob: "}},
      {"fields behind ignored", "COLOR|200|a|b", {200, "a"}},
      {"kind only", "COLOR", {0, ""}},
  };
  for (const auto& c : kCases) {
    const ColorLine line = ReadColorLine(c.message);
    EXPECT_EQ(line.colour, c.line.colour) << c.name;
    EXPECT_EQ(line.displayText, c.line.displayText) << c.name;
  }
}

TEST(ProtocolTest, BuiltMessagesReadBack) {
  // The -1 of a cancelled colour has to survive the way to text and back with its sign.
  const LoginReply reply = ReadLoginReply(LoginReplyMessage("Anna", -1, "pc-anna", "192.168.0.7"));
  EXPECT_EQ(reply.name, "Anna");
  EXPECT_EQ(reply.colour, -1);
  EXPECT_EQ(reply.hostName, "pc-anna");
  EXPECT_EQ(reply.address, "192.168.0.7");

  const ClientNewNotice notice = ReadClientNew(ClientNewMessage("Bob", "10.0.0.9", kHostColour));
  EXPECT_EQ(notice.name, "Bob");
  EXPECT_EQ(notice.address, "10.0.0.9");
  EXPECT_EQ(notice.colour, kHostColour);

  // 16777215 is 255 in all three colour bytes, the largest 24-bit value. The echo's "->" holds no
  // bar, so the whole display line stays one field.
  const ColorLine line = ReadColorLine(ColorMessage(16777215, PersonalEcho("A", "B", "t")));
  EXPECT_EQ(line.colour, 16777215);
  EXPECT_EQ(line.displayText, "A->B: t");
}

TEST(ProtocolTest, MessageFieldsAndTheSeparatorTest) {
  static const struct {
    const char* name;
    std::string_view message;
    // Fields count from 1, so the message kind is field 1. Asking for a field past the end yields
    // an empty string, as "BOOT" with n = 2 shows.
    int n;
    std::string_view field;
  } kFields[] = {
      {"kind", "MESSAGE_PERSONAL|Host|hi", 1, "MESSAGE_PERSONAL"},
      {"addressee", "MESSAGE_PERSONAL|Host|hi", 2, "Host"},
      {"text", "MESSAGE_PERSONAL|Host|hi", 3, "hi"},
      {"missing order", "BOOT", 2, ""},
      {"login request is one field", "DATA?", 1, "DATA?"},
  };
  for (const auto& c : kFields) {
    EXPECT_EQ(MessageField(c.message, c.n), c.field) << c.name;
  }

  static const struct {
    const char* name;
    std::string_view text;
    // True as soon as one "|" occurs, even alone. Text holding one would be cut by the readers, as
    // "a|b" is in the chat line test. The byte 0xA6 looks similar on screen but separates nothing;
    // its literal is split because "b" is a hex digit too.
    bool holds;
  } kTexts[] = {
      {"plain", "hallo", false},
      {"empty", "", false},
      {"one", "a|b", true},
      {"only the separator", "|", true},
      {"broken bar is another character",
       "a\xA6"
       "b",
       false},
  };
  for (const auto& c : kTexts) {
    EXPECT_EQ(HoldsSeparator(c.text), c.holds) << c.name;
  }
}

}  // namespace
}  // namespace chat
