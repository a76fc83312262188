// The dialect's frames as a connection reads them, and the edge between the programs' UTF-8
// and the old wire's Windows-1252: no frame is taken before it is whole or taken cut,
// whatever the pieces it comes in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dialect.h"
#include "core/encoding.h"
#include "core/intake.h"

namespace chat {
namespace {

// Starts as if the peer had already switched to frames, so a test can fill the inbox without the
// offer and its answer.
Connection Framed() {
  Connection c;
  c.framedIn = true;
  return c;
}

// The clock stays at 0, because the length of a frame, and not any quiet time, decides when it is
// complete.
std::vector<std::string> Take(Connection& c) { return TakeMessages(c, Direction::kToHost, 0); }

TEST(DialectFramesTest, AFrameIsTakenWhenWholeWhateverThePieces) {
  // The empty frame must still come out as a message, and the last one, 70,008 bytes with its
  // keyword, has a length that does not fit in 16 bits. Pieces of one byte split the header as
  // well as the text.
  const std::string stream = FramedMessage("MESSAGE|a|b") + FramedMessage("") +
                             FramedMessage("MESSAGE|" + std::string(70000, 'x'));
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1448}}) {
    Connection c = Framed();
    std::vector<std::string> got;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      c.inbox += stream.substr(at, piece);
      for (std::string& m : Take(c)) got.push_back(std::move(m));
      const bool whole = got.size() == 3;
      // Holds with part of a frame in the inbox too: waiting cannot complete a frame, so no timer
      // is to be set for it.
      EXPECT_EQ(HeldMessageDueIn(c, Direction::kToHost, 0), kNeverDue) << piece;
      if (whole) break;
    }
    ASSERT_EQ(got.size(), 3u) << piece;
    EXPECT_EQ(got[0], "MESSAGE|a|b");
    EXPECT_EQ(got[1], "");
    EXPECT_EQ(got[2].size(), 70008u);
    EXPECT_TRUE(c.inbox.empty());
  }
}

TEST(DialectFramesTest, TooLongIsDroppedAsItComesAndACutFrameNeverTaken) {
  Connection c = Framed();
  const std::string tooLong = FramedMessage(std::string(kHeldMessageLimit + 1, 'x'));
  // The first 100,000 bytes are enough for the drop to be counted, as the header already tells the
  // length. The rest must then be skipped by exactly that length, or the next frame would be read
  // from the wrong place.
  c.inbox = tooLong.substr(0, 100000);
  EXPECT_TRUE(Take(c).empty());
  EXPECT_EQ(c.droppedTooLong, 1);
  c.inbox += tooLong.substr(100000) + FramedMessage("MESSAGE|next");
  EXPECT_EQ(Take(c), std::vector<std::string>{"MESSAGE|next"}) << "the next one stands";

  // Nine bytes are less than the whole frame. After the close no more can come, so it is due at
  // once, yet it yields no message and is discarded.
  c.inbox = FramedMessage("MESSAGE|cut").substr(0, 9);
  c.peerClosed = true;
  EXPECT_EQ(HeldMessageDueIn(c, Direction::kToHost, 0), 0u);
  EXPECT_TRUE(Take(c).empty());
  EXPECT_TRUE(c.inbox.empty()) << "a close ends what was cut";
}

TEST(DialectFramesTest, TheOffersStartWaitsAndAShortStartIsTheOldWiresToHold) {
  EXPECT_EQ(SeeOffer(std::string(kDialectOffer) + "\0\0"), OfferSeen::kWhole);
  EXPECT_EQ(SeeOffer("BOOT|FRAM"), OfferSeen::kStart);
  EXPECT_EQ(SeeOffer("BOOT|"), OfferSeen::kOther) << "may still be an old order";
  EXPECT_EQ(SeeOffer("BOOT|CLIENT_NEW|a|1.2.3.4|5"), OfferSeen::kOther);

  // The host, offer out: old messages before the answer, frames right behind it.
  Connection c;
  c.framedOut = true;
  // A single take crosses the switch: the answer to the offer ends "MESSAGE|hi" as a keyword
  // would, is itself not handed out, and turns on framed reading for the bytes behind it.
  c.inbox = "MESSAGE|hi" + std::string(kDialectOffer) + FramedMessage("MESSAGE|a|b");
  EXPECT_EQ(Take(c), (std::vector<std::string>{"MESSAGE|hi", "MESSAGE|a|b"}));
  EXPECT_TRUE(c.framedIn);
}

TEST(EncodingTest, Cp1252GoesToUtf8AndBackUnchanged) {
  // Includes the five bytes without a Windows-1252 character, which must survive the way through
  // UTF-8 as well.
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  bool changed = false;
  EXPECT_EQ(Cp1252FromUtf8(Utf8FromCp1252(every), &changed), every);
  EXPECT_FALSE(changed);
  EXPECT_EQ(Utf8FromCp1252("\x80\x84\x96\xE4"), "\xE2\x82\xAC\xE2\x80\x9E\xE2\x80\x93\xC3\xA4");
}

TEST(EncodingTest, WhatWindows1252LacksBecomesTheNearestLetterOrAQuestionMark) {
  static const struct {
    const char* name;
    std::string_view utf8;
    // Some literals are split because a hex escape takes in every hex digit that follows: in
    // "\xF3dz" the d would become part of the number. Each unknown character gives one question
    // mark, but malformed input gives one per byte, so the cut sequence \xE2\x82 becomes two.
    std::string_view cp1252;
  } kCases[] = {
      {"Polish", "\xC5\x81\xC3\xB3\x64\xC5\xBA \xC5\x82\xC4\x85\xC4\x99",
       "L\xF3"
       "dz la"
       "e"},
      {"Czech, Turkish", "\xC4\x8D\xC5\x99\xC5\xAF \xC4\xB1\xC5\x9F", "cru is"},
      {"dashes and quotes", "\xE2\x80\x90\xE2\x88\x92\xE2\x80\x9B\xE2\x80\xB3", "--'\""},
      {"emoji, Chinese", "\xF0\x9F\x98\x80 \xE4\xBD\xA0\xE5\xA5\xBD", "? ??"},
      {"bytes that are no UTF-8", "a\xFF\xC3(\xE2\x82",
       "a??"
       "(??"},
      {"surrogate written out", "\xED\xA0\x80", "???"},
  };
  for (const auto& c : kCases) {
    bool changed = false;
    EXPECT_EQ(Cp1252FromUtf8(c.utf8, &changed), c.cp1252) << c.name;
    EXPECT_TRUE(changed) << c.name;
  }
}

TEST(EncodingTest, WhatShowsNothingIsLeftOutAndFullWidthLettersAreTheirAscii) {
  static const struct {
    const char* name;
    std::string_view utf8;
    // The joiners in the emoji family vanish, leaving one question mark for each of the three
    // people. The full-width bar must not turn into "|", which would split a message field on the
    // old wire, so it becomes the broken bar, byte 0xA6.
    std::string_view cp1252;
  } kCases[] = {
      {"zero-width space and joiner", "a\u200Bb\u200Dc\uFEFF", "abc"},
      {"a family of emoji joined", "👨\u200D👩\u200D👧", "???"},
      {"direction marks", "\u202Eab\u202C", "ab"},
      {"full-width letters and signs", "Ｈｏｓｔ！", "Host!"},
      {"a full-width bar is no separator", "a｜b",
       "a\xA6"
       "b"},
  };
  for (const auto& c : kCases) {
    bool changed = false;
    EXPECT_EQ(Cp1252FromUtf8(c.utf8, &changed), c.cp1252) << c.name;
    EXPECT_TRUE(changed) << c.name;
    // Leaving out an invisible character counts as a change too, so such a text does not fit.
    EXPECT_FALSE(FitsCp1252(c.utf8)) << c.name;
  }
  EXPECT_TRUE(FitsCp1252("Grüße „ja“ € – ¦"));
}

TEST(EncodingTest, WhatAPeerSendsBecomesWellFormedText) {
  static const struct {
    const char* name;
    std::string_view in;
    // Every byte that belongs to no valid sequence gets its own U+FFFD: three for the written-out
    // surrogate, two for the overlong slash.
    std::string_view out;
  } kCases[] = {
      {"well-formed stays", "Łódź 😀 你好", "Łódź 😀 你好"},
      {"a stray byte",
       "a\xFF"
       "b",
       "a\uFFFD"
       "b"},
      {"a cut sequence", "x\xE4\xBD", "x\uFFFD\uFFFD"},
      {"a surrogate written out", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"an overlong slash", "\xC0\xAF", "\uFFFD\uFFFD"},
      {"the replacement itself", "\uFFFD", "\uFFFD"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ValidUtf8(c.in), c.out) << c.name;
}

TEST(EncodingTest, APrefixEndsBetweenCharacters) {
  const std::string_view text = "a😀b";  // 1 + 4 + 1 bytes
  static const struct {
    // The limit is in bytes. Limits 2 and 4 fall inside the four-byte emoji and step back to "a";
    // 5 is the first that holds it, and one past the end gives the whole text.
    std::size_t limit;
    std::string_view prefix;
  } kCases[] = {{0, ""}, {1, "a"}, {2, "a"}, {4, "a"}, {5, "a😀"}, {6, "a😀b"}, {9, "a😀b"}};
  for (const auto& c : kCases) EXPECT_EQ(Utf8Prefix(text, c.limit), c.prefix) << c.limit;
}

TEST(EncodingTest, NamesAreOneWhereTheirNearestLettersAre) {
  EXPECT_TRUE(LookAlikeOnOldWire("Łukasz", "Lukasz"));
  EXPECT_TRUE(LookAlikeOnOldWire("美玲", "美玲"));
  EXPECT_FALSE(LookAlikeOnOldWire("美玲", "王芳")) << "both read \"??\" on the old wire";
  // "ö" has a byte of its own in Windows-1252, so it is not reduced to "o". In the same way "ó"
  // stays in the line below, while "Ł" and "ź" lose their marks.
  EXPECT_FALSE(LookAlikeOnOldWire("Jörg", "Jorg"));
  EXPECT_EQ(AsOldWireShows("Łódź 美"), "Lódz ?");
}

}  // namespace
}  // namespace chat
