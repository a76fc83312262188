// The discovery datagrams: the one question and nothing like it, answers that read back and
// never outgrow the question, what a client refuses, and the host's limit on answers.
#include "core/discovery.h"

#include <gtest/gtest.h>

#include <string>

namespace chat {
namespace {

// Checks the text datagrams by which a client finds a host. QuestionDatagram builds the question
// and IsQuestion takes no other; AnswerDatagram writes a HostFacts as fields joined by '|', and
// ReadAnswer turns them back or gives nullopt. AnswerLimiter gets the asker and the tick count as
// plain arguments, so no case here needs a socket or a clock.
std::string Question() { return QuestionDatagram(); }

TEST(DiscoveryTest, OnlyTheExactQuestionIsOne) {
  const std::string q = Question();
  // The cases below cut the question at bytes 11, 200, 201 and 255; substr throws when it starts
  // past the end, so a wrong size stops the test here.
  ASSERT_EQ(q.size(), kQuestionSize);
  EXPECT_TRUE(q.starts_with("LANCHAT?|1|###"));
  EXPECT_TRUE(IsQuestion(q));
  static const struct {
    const char* name;
    std::string datagram;
  } kCases[] = {
      {"empty", ""},
      {"the head alone", "LANCHAT?|1|"},
      {"one byte short", q.substr(0, kQuestionSize - 1)},
      {"one byte over", q + "#"},
      {"another version", "LANCHAT?|2|" + q.substr(11)},
      {"lower case", "lanchat?|1|" + q.substr(11)},
      {"a pad byte changed", q.substr(0, 200) + "x" + q.substr(201)},
      {"a zero in the pad", q.substr(0, 255) + std::string(1, '\0')},
      {"an answer", AnswerDatagram({"box", "10.0.0.1", 6666, 1, "1.0.0"})},
  };
  for (const auto& c : kCases) EXPECT_FALSE(IsQuestion(c.datagram)) << c.name;
}

TEST(DiscoveryTest, AnAnswerReadsBackAndIsNeverLargerThanTheQuestion) {
  const HostFacts plain{"buero-pc", "192.168.1.20", 6666, 3, "1.0.0"};
  EXPECT_EQ(AnswerDatagram(plain), "LANCHAT!|1|buero-pc|192.168.1.20|6666|3|1.0.0");
  EXPECT_EQ(ReadAnswer(AnswerDatagram(plain)), plain);

  // The longest facts a host can have, and more: cut, cleaned, clamped.
  const HostFacts huge{std::string(5000, 'N') + "|x", "255.255.255.255", 65535, 100000,
                       std::string(300, 'V')};
  const std::string answer = AnswerDatagram(huge);
  EXPECT_LE(answer.size(), kQuestionSize);
  const auto read = ReadAnswer(answer);
  // Dereferencing an empty optional is undefined, so the test must stop before the fields are
  // read.
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->name, std::string(kMostNameBytes, 'N'));
  EXPECT_EQ(read->present, kMostPresent);
  EXPECT_EQ(read->version.size(), kMostVersionBytes);

  // A '|' in the name would add a field and shift the rest. The byte E4 opens a three-byte UTF-8
  // sequence that the ü does not continue, so it alone becomes U+FFFD.
  const HostFacts odd{"a|b\nc\xE4ü", "10.0.0.1", 1, -5, "1.0"};
  EXPECT_EQ(ReadAnswer(AnswerDatagram(odd)), (HostFacts{"a_b_c\uFFFDü", "10.0.0.1", 1, 0, "1.0"}));
  // A name cut at its limit ends between two characters.
  const HostFacts wide{std::string(kMostNameBytes - 1, 'N') + "美", "10.0.0.1", 1, 0, "1.0"};
  // 美 takes three bytes, so only its first would fit under the limit; the whole character goes and
  // the N's before it stay.
  EXPECT_EQ(ReadAnswer(AnswerDatagram(wide))->name, std::string(kMostNameBytes - 1, 'N'));
}

TEST(DiscoveryTest, AClientRefusesEveryAnswerThatIsNotWellFormed) {
  static const struct {
    const char* name;
    std::string datagram;
  } kCases[] = {
      {"empty", ""},
      {"a question", QuestionDatagram()},
      {"another version", "LANCHAT!|2|box|10.0.0.1|6666|1|1.0.0"},
      {"a field missing", "LANCHAT!|1|box|10.0.0.1|6666|1"},
      {"a field extra", "LANCHAT!|1|box|10.0.0.1|6666|1|1.0.0|x"},
      {"no name", "LANCHAT!|1||10.0.0.1|6666|1|1.0.0"},
      {"a name too long", "LANCHAT!|1|" + std::string(64, 'n') + "|10.0.0.1|6666|1|1.0.0"},
      {"a control byte in the name", "LANCHAT!|1|b\x01x|10.0.0.1|6666|1|1.0.0"},
      {"three numbers", "LANCHAT!|1|box|10.0.1|6666|1|1.0.0"},
      {"a number over 255", "LANCHAT!|1|box|10.0.0.256|6666|1|1.0.0"},
      {"a sign in the address", "LANCHAT!|1|box|10.0.-0.1|6666|1|1.0.0"},
      {"port 0", "LANCHAT!|1|box|10.0.0.1|0|1|1.0.0"},
      {"port 65536", "LANCHAT!|1|box|10.0.0.1|65536|1|1.0.0"},
      {"a port with letters", "LANCHAT!|1|box|10.0.0.1|66x6|1|1.0.0"},
      {"255 present", "LANCHAT!|1|box|10.0.0.1|6666|255|1.0.0"},
      {"no version", "LANCHAT!|1|box|10.0.0.1|6666|1|"},
      {"over the question's size",
       "LANCHAT!|1|box|10.0.0.1|6666|1|" + std::string(kQuestionSize, 'v')},
  };
  for (const auto& c : kCases) EXPECT_EQ(ReadAnswer(c.datagram), std::nullopt) << c.name;
}

TEST(DiscoveryTest, AnswersAreLimitedPerAskerAndInAll) {
  AnswerLimiter limiter;
  // One asker: once a second.
  EXPECT_TRUE(limiter.MayAnswer(1, 10000));
  EXPECT_FALSE(limiter.MayAnswer(1, 10001));
  EXPECT_FALSE(limiter.MayAnswer(1, 10999));
  // Exactly 1000 ms after the answer at 10000: the refusals at 10001 and 10999 did not start the
  // second anew.
  EXPECT_TRUE(limiter.MayAnswer(1, 11000));
  // Many askers: twenty a second in all, each of them counted.
  AnswerLimiter crowd;
  int answered = 0;
  // Every asker asks once and at the same tick, so the limit per asker never applies and only the
  // total can refuse.
  for (uint32_t asker = 1; asker <= 100; ++asker) answered += crowd.MayAnswer(asker, 5000) ? 1 : 0;
  EXPECT_EQ(answered, kMostAnswersPerSecond);
  EXPECT_FALSE(crowd.MayAnswer(200, 5999));
  EXPECT_TRUE(crowd.MayAnswer(200, 6000)) << "a new second";
  // The tick count wraps without a stall.
  AnswerLimiter wrapping;
  EXPECT_TRUE(wrapping.MayAnswer(7, 0xFFFFFF00u));
  EXPECT_FALSE(wrapping.MayAnswer(7, 0xFFFFFFF0u));
  // From 0xFFFFFF00 to 0x00000400 is 0x500, or 1280 ms, in unsigned arithmetic; comparing the two
  // ticks directly would put the new one far in the past.
  EXPECT_TRUE(wrapping.MayAnswer(7, 0x00000400u));
}

}  // namespace
}  // namespace chat
