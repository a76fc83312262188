// The text operations at their edges: missing and empty fields, stray characters after
// numbers, numbers beyond 32 bits, zero bytes in received blocks, bytes above 0x7F.
#include "core/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace chat {
namespace {

// Fields count from 1, and any lower number reads as 1. Only the separator's first character cuts:
// "a|xb|c" with "|x" splits at each "|" into "a", "xb" and "c", so field 2 is "xb". An empty
// separator cuts nowhere and gives the whole text for any number. A field past the end is empty,
// just like one that is there but holds nothing, so the result alone cannot tell the two apart.
TEST(GetFieldTest, CutsAtTheFirstSeparatorCharacter) {
  // A hex escape takes in every hex digit that follows, so "a\xA7" and "b" are separate literals;
  // written as one, the b would become part of the escape.
  static const struct {
    const char* name;
    std::string_view text;
    int n;
    std::string_view separator;
    std::string_view field;
  } kCases[] = {
      {"first of five", "a|b||c|", 1, "|", "a"},
      {"second of five", "a|b||c|", 2, "|", "b"},
      {"empty between two", "a|b||c|", 3, "|", ""},
      {"fourth of five", "a|b||c|", 4, "|", "c"},
      {"empty after the last", "a|b||c|", 5, "|", ""},
      {"beyond the last", "a|b||c|", 6, "|", ""},
      {"far beyond the last", "a|b||c|", 1000, "|", ""},
      {"no separator, field 1", "abc", 1, "|", "abc"},
      {"no separator, field 2", "abc", 2, "|", ""},
      {"leading separator, field 1", "|abc", 1, "|", ""},
      {"leading separator, field 2", "|abc", 2, "|", "abc"},
      {"field 0 as field 1", "a|b", 0, "|", "a"},
      {"field -3 as field 1", "a|b", -3, "|", "a"},
      {"lowest field number as 1", "a|b", std::numeric_limits<int>::min(), "|", "a"},
      {"empty separator, field 1", "a|b", 1, "", "a|b"},
      {"empty separator, field 7", "a|b", 7, "", "a|b"},
      {"empty separator, field -1", "a|b", -1, "", "a|b"},
      {"only the first separator character", "a|xb|c", 2, "|x", "xb"},
      {"second separator character ignored", "axb", 1, "|x", "axb"},
      {"empty text, field 1", "", 1, "|", ""},
      {"empty text, field 3", "", 3, "|", ""},
      {"empty text, empty separator", "", 1, "", ""},
      {"only a separator, field 1", "|", 1, "|", ""},
      {"only a separator, field 2", "|", 2, "|", ""},
      {"only a separator, field 3", "|", 3, "|", ""},
      {"bytes above 0x7F", "\xE4\xF6|\xFC\xDF", 2, "|", "\xFC\xDF"},
      {"separator above 0x7F",
       "a\xA7"
       "b",
       2, "\xA7", "b"},
      {"other separator", "1.2.3.4", 3, ".", "3"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(GetField(c.text, c.n, c.separator), c.field) << c.name;
  }
}

// Unlike GetField, the count goes by the whole separator: "a|b|xc" holds "|x" once, though
// GetField would cut it at both bars. Count plus one is therefore the number of fields only for a
// separator of one character. The search goes on behind each match: in "aaa" the match at 0 leaves
// a single "a", so "aa" counts once. An empty separator counts 0 rather than matching everywhere.
TEST(CountSeparatorsTest, CountsWholeNonOverlappingOccurrences) {
  static const struct {
    const char* name;
    std::string_view text;
    std::string_view separator;
    int count;
  } kCases[] = {
      {"none", "abc", "|", 0},
      {"two at the end", "a||", "|", 2},
      {"only separators", "|||", "|", 3},
      {"overlapping counted once", "aaa", "aa", 1},
      {"two without overlap", "aaaa", "aa", 2},
      {"longer separator than text", "a", "aa", 0},
      {"whole separator only", "a|b|xc", "|x", 1},
      {"empty separator", "a|b", "", 0},
      {"empty text", "", "|", 0},
      {"both empty", "", "", 0},
      {"bytes above 0x7F", "\xE4|\xE4", "\xE4", 2},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CountSeparators(c.text, c.separator), c.count) << c.name;
  }
}

// Blanks, then at most one sign, then digits up to the first other byte; without a digit right
// there the result is 0. Large values keep their low 32 bits, read as signed: 6442450944 is 2^32 +
// 2^31, which leaves 2^31 and reads as the lowest int32_t. The sign applies to that remainder:
// 4294967295 reads as -1, so with a minus before it the result is 1. Tabs and newlines are no
// blanks here.
TEST(ParseDecimalTest, ReadsSignAndDigitsModulo2To32) {
  static const struct {
    const char* name;
    std::string_view text;
    int32_t number;
  } kCases[] = {
      {"plain", "255", 255},
      {"blanks before, letters after", "  42xyz", 42},
      {"negative", "-17", -17},
      {"plus skipped", "+8", 8},
      {"blank after the sign", "- 8", 0},
      {"two signs", "--8", 0},
      {"plus and minus", "+-8", 0},
      {"letter first", "x1", 0},
      {"letters only", "abc", 0},
      {"empty", "", 0},
      {"blanks only", "   ", 0},
      {"sign only", "-", 0},
      {"tab not skipped", "\t5", 0},
      {"newline not skipped", "\n5", 0},
      {"leading zeros", "0007", 7},
      {"negative zero", "-0", 0},
      {"2^32 wraps to 0", "4294967296", 0},
      {"2^32 + 1 wraps to 1", "4294967297", 1},
      {"2^31 reads negative", "2147483648", std::numeric_limits<int32_t>::min()},
      {"2^31 - 1", "2147483647", std::numeric_limits<int32_t>::max()},
      {"lowest", "-2147483648", std::numeric_limits<int32_t>::min()},
      {"2^32 - 1 reads -1", "4294967295", -1},
      {"negated 2^32 - 1 reads 1", "-4294967295", 1},
      // 99999999999 = 23 * 2^32 + 1215752191.
      {"eleven digits", "99999999999", 1215752191},
      {"negated eleven digits", "-99999999999", -1215752191},
      {"eleven digits reading negative", "6442450944", std::numeric_limits<int32_t>::min()},
      // 10^40 = 2^40 * 5^40, a multiple of 2^32.
      {"forty digits", "1000000000000000000000000000000000000000", 0},
      {"forty digits plus 7", "1000000000000000000000000000000000000007", 7},
      {"white", "16777215", 16777215},
      {"host colour", "1362160", 1362160},
      {"no colour", "-1", -1},
      {"digits stop at a superscript two",
       "1\xB2"
       "3",
       1},
      {"stops at the next message", "255BOOT|CLIENT_NEW|b|5.6.7.8|65280", 255},
      {"stops at a blank", "12 34", 12},
  };
  // The digits must stop at any byte outside 0 to 9, whatever the locale. Messages may arrive back
  // to back, so "255BOOT|..." has to give 255.
  for (const auto& c : kCases) {
    EXPECT_EQ(ParseDecimal(c.text), c.number) << c.name;
  }
}

// The lowest value is the edge: its positive counterpart 2147483648 does not fit an int32_t, so
// negating the number before writing its digits would overflow.
TEST(FormatDecimalTest, WritesTheFullRange) {
  static const struct {
    const char* name;
    int32_t number;
    std::string_view text;
  } kCases[] = {
      {"zero", 0, "0"},
      {"negative", -5, "-5"},
      {"white", 16777215, "16777215"},
      {"no colour", -1, "-1"},
      {"highest", std::numeric_limits<int32_t>::max(), "2147483647"},
      {"lowest", std::numeric_limits<int32_t>::min(), "-2147483648"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(FormatDecimal(c.number), c.text) << c.name;
    // For the lowest value the round trip relies on ParseDecimal's wrapping, as its digits alone
    // exceed the int32_t range.
    EXPECT_EQ(ParseDecimal(FormatDecimal(c.number)), c.number) << c.name << " round trip";
  }
}

// No case folding, trimming or locale: \xE4 and \xC4 differ although they are one letter in two
// cases in Latin-1. A default string_view, whose data pointer is null, equals an empty text, so
// only length and bytes may decide.
TEST(SameTextTest, ComparesByteForByte) {
  static const struct {
    const char* name;
    std::string_view a;
    std::string_view b;
    bool same;
  } kCases[] = {
      {"equal", "BOOT", "BOOT", true},
      {"case differs", "BOOT", "boot", false},
      {"trailing blank", "BOOT ", "BOOT", false},
      {"prefix", "BOO", "BOOT", false},
      {"empty and missing", "", std::string_view(), true},
      {"umlaut case", "\xE4", "\xC4", false},
      {"umlaut equal",
       "M\xFC"
       "ller",
       "M\xFC"
       "ller",
       true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SameText(c.a, c.b), c.same) << c.name;
    // The swapped call catches a comparison that stops at the length of one argument: "BOO" would
    // then match "BOOT" in one order only.
    EXPECT_EQ(SameText(c.b, c.a), c.same) << c.name << " swapped";
  }
}

// Positions count from 1, so in "abc" 1 gives "a" and 3 gives "c". Position 0, negative ones and
// those past the end give an empty text instead of reading outside it.
TEST(CharAtTest, GivesOneCharacterOrEmpty) {
  static const struct {
    const char* name;
    std::string_view text;
    int i;
    std::string_view character;
  } kCases[] = {
      {"first", "abc", 1, "a"},
      {"last", "abc", 3, "c"},
      {"beyond the end", "abc", 4, ""},
      {"position 0", "abc", 0, ""},
      {"negative position", "abc", -1, ""},
      {"empty text", "", 1, ""},
      {"byte above 0x7F", "x\xE4", 2, "\xE4"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(CharAt(c.text, c.i), c.character) << c.name;
  }
}

TEST(TextFromBufferTest, CutsAtTheFirstZeroByte) {
  // With no terminator in the array, a read beyond the received count would leave it; the count of
  // 4 must give "DATA" although a fifth byte follows.
  static const char kFull[] = {'D', 'A', 'T', 'A', '?'};  // no zero byte anywhere
  // The literal holds 10 bytes of text, a zero byte and "tail". Its sizeof is 16, and the case
  // takes off 1 for the closing terminator, so 15 bytes count as received.
  static const char kZeroThenMore[] = "MESSAGE|hi\0tail";
  static const char kZeroFirst[] = "\0abc";
  static const char kHigh[] = {'\xE4', '\xFF', '\x80'};
  static const struct {
    const char* name;
    const char* block;
    int received;
    std::string_view text;
  } kCases[] = {
      {"zero byte and more after it", kZeroThenMore, sizeof kZeroThenMore - 1, "MESSAGE|hi"},
      {"filled without a zero byte", kFull, sizeof kFull, "DATA?"},
      {"fewer bytes received than the block holds", kFull, 4, "DATA"},
      {"zero byte first", kZeroFirst, 4, ""},
      {"closed by the peer", kFull, 0, ""},
      {"receive failed", kFull, -1, ""},
      {"no block", nullptr, 5, ""},
      {"bytes above 0x7F", kHigh, sizeof kHigh, "\xE4\xFF\x80"},
  };
  for (const auto& c : kCases) {
    // The count is recv's result as it comes: 0 for a closed connection and -1 for a failure both
    // give an empty text, so a negative count must not be turned into a huge unsigned length. A
    // null block is empty even with a count of 5.
    EXPECT_EQ(TextFromBuffer(c.block, c.received), c.text) << c.name;
  }
}

}  // namespace
}  // namespace chat
