// Crazy-Speech against a scripted random source (which draws, in which order, with which
// range), and the random source itself over many seeded draws.
#include "core/crazy_speech.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/random.h"

namespace chat {
namespace {

// Answers draws from a list (0 once it runs out) and records the n of every draw.
struct ScriptedDraws {
  std::vector<int> answers;
  std::vector<int> asked;
};

// The callback keeps a reference to the script, so the script must outlive every draw; the tests
// declare it before the random source for that reason.
void Attach(ScriptedDraws& script, RandomSource& random) {
  random.scripted = [&script](int n) {
    // The number of draws so far is the index of the next answer, so it has to be read before this
    // draw is recorded.
    const std::size_t i = script.asked.size();
    script.asked.push_back(n);
    return i < script.answers.size() ? script.answers[i] : 0;
  };
}

// The rule table as the users know it: the character and its alternatives by draw.
static const struct {
  char character;
  // The position is the draw that selects the alternative, and the character itself is not always
  // first: 'T' becomes "D" on 0 and stays on 1.
  std::vector<std::string> alternatives;
} kRules[] = {
    {'a', {"a", "@"}},  {'B', {"B", "8"}},  {'D', {"D", "T"}}, {'d', {"d", "t"}},
    {'T', {"D", "T"}},  {'t', {"d", "t"}},  {'p', {"b", "p"}}, {'P', {"b", "p"}},
    {'O', {"O", "0"}},  {'u', {"u", "v"}},  {'U', {"U", "V"}}, {'v', {"v", "u"}},
    {'V', {"V", "U"}},  {'S', {"S", "Z"}},  {'s', {"s", "z"}}, {'o', {"o", "0", "O"}},
    {'W', {"W", "VV"}}, {'w', {"w", "vv"}},
};

bool HasRule(char c) {
  for (const auto& rule : kRules) {
    if (rule.character == c) return true;
  }
  return false;
}

TEST(CrazySpeechTest, DrawsOncePerRuleCharacterInOrder) {
  static const struct {
    const char* name;
    std::string_view text;
    std::vector<int> answers;
    std::string_view result;
    // A draw of n can give 0 to n inclusive, so a rule with two alternatives asks for 1 and 'o',
    // with three, asks for 2. In "ww" drawn 0 1 the result is "wvv" after just two draws: what a
    // rule puts in is not run through the rules again, although 'v' has one.
    std::vector<int> asked;
  } kCases[] = {
      {"empty text", "", {}, "", {}},
      {"no rule character", "ich bin hier", {}, "ich bin hier", {}},
      {"P drawn 0", "P", {0}, "b", {1}},
      {"P drawn 1", "P", {1}, "p", {1}},
      {"W drawn 0", "W", {0}, "W", {1}},
      {"W drawn 1", "W", {1}, "VV", {1}},
      {"ww drawn 0 0", "ww", {0, 0}, "ww", {1, 1}},
      {"ww drawn 0 1", "ww", {0, 1}, "wvv", {1, 1}},
      {"ww drawn 1 0", "ww", {1, 0}, "vvw", {1, 1}},
      {"ww drawn 1 1", "ww", {1, 1}, "vvvv", {1, 1}},
      {"o drawn 0", "o", {0}, "o", {2}},
      {"o drawn 1", "o", {1}, "0", {2}},
      {"o drawn 2", "o", {2}, "O", {2}},
      {"draws follow the characters", "Oo", {1, 2}, "0O", {1, 2}},
      {"separator copied", "|", {}, "|", {}},
      {"separator amid rules", "a|a", {1, 1}, "@|@", {1, 1}},
      {"a sentence", "Das ist gut", {1, 1, 1, 1, 1, 1, 1}, "T@z izt gvt", {1, 1, 1, 1, 1, 1, 1}},
      {"bytes above 0x7F", "\xE4\xF6\xFC\xDF", {}, "\xE4\xF6\xFC\xDF", {}},
  };
  for (const auto& c : kCases) {
    ScriptedDraws script{c.answers, {}};
    RandomSource random;
    Attach(script, random);
    EXPECT_EQ(CrazySpeech(c.text, random), c.result) << c.name;
    // A surplus draw would be answered with 0 and might leave the text as expected; the record of
    // draws still exposes it.
    EXPECT_EQ(script.asked, c.asked) << c.name;
  }
}

TEST(CrazySpeechTest, EveryRuleGivesTheAlternativeOfItsDraw) {
  for (const auto& rule : kRules) {
    // The highest draw is the last index, so 'o' runs through 0, 1 and 2.
    const int last = static_cast<int>(rule.alternatives.size()) - 1;
    for (int r = 0; r <= last; ++r) {
      ScriptedDraws script{{r}, {}};
      RandomSource random;
      Attach(script, random);
      EXPECT_EQ(CrazySpeech(std::string(1, rule.character), random), rule.alternatives[r])
          << rule.character << " drawn " << r;
      EXPECT_EQ(script.asked, std::vector<int>{last}) << rule.character;
    }
  }
}

TEST(CrazySpeechTest, EveryOtherByteIsCopiedWithoutADraw) {
  std::string others;
  for (int b = 1; b < 256; ++b) {
    // The cast matches the table's char type, which may be signed, so bytes above 0x7F compare
    // correctly.
    if (!HasRule(static_cast<char>(b))) others += static_cast<char>(b);
  }
  // 255 nonzero bytes less the 18 rules leave 237. A character listed twice in the table would
  // make this count fail.
  ASSERT_EQ(others.size(), 255u - 18u);
  ScriptedDraws script;
  RandomSource random;
  Attach(script, random);
  EXPECT_EQ(CrazySpeech(others, random), others);
  EXPECT_TRUE(script.asked.empty());
}

// Over a seeded engine every alternative of every rule turns up about equally often.
TEST(CrazySpeechTest, AlternativesAreEquallyLikely) {
  // With two alternatives about 15,000 hits each are expected and 13,501 to 16,499 pass; with the
  // three of 'o' it is 10,000, and 9,001 to 10,999. Those margins are many standard deviations
  // wide, and the fixed seed makes the outcome repeatable.
  constexpr int kRuns = 30000;
  RandomSource random;
  SeedRandom(random, 20240601);
  for (const auto& rule : kRules) {
    const std::string text(1, rule.character);
    std::map<std::string, int> counts;
    for (int i = 0; i < kRuns; ++i) ++counts[CrazySpeech(text, random)];
    const double share = 1.0 / static_cast<double>(rule.alternatives.size());
    // This has to come before the loop below, where counts[alternative] would insert a missing key
    // and so hide that it never turned up.
    EXPECT_EQ(counts.size(), rule.alternatives.size()) << rule.character;
    for (const std::string& alternative : rule.alternatives) {
      const double seen = counts[alternative] / static_cast<double>(kRuns);
      EXPECT_GT(seen, share * 0.9) << rule.character << " -> " << alternative;
      EXPECT_LT(seen, share * 1.1) << rule.character << " -> " << alternative;
    }
  }
}

TEST(RandomUpToTest, ZeroAlwaysGivesZero) {
  RandomSource random;
  SeedRandom(random, 1);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(RandomUpTo(random, 0), 0) << "draw " << i;
}

TEST(RandomUpToTest, DrawsStayInRange) {
  RandomSource random;
  SeedRandom(random, 2);
  // Both ends belong to the range, so n = 1 allows two values.
  for (int n : {1, 2, 5, 1000}) {
    for (int i = 0; i < 1000; ++i) {
      const int r = RandomUpTo(random, n);
      ASSERT_GE(r, 0) << "n " << n;
      ASSERT_LE(r, n) << "n " << n;
    }
  }
}

TEST(RandomUpToTest, UpToTwoGivesEachValueAboutAThird) {
  constexpr int kDraws = 30000;
  RandomSource random;
  SeedRandom(random, 12345);
  int counts[3] = {};
  for (int i = 0; i < kDraws; ++i) ++counts[RandomUpTo(random, 2)];
  for (int value = 0; value < 3; ++value) {
    // About 10,000 hits are expected for each value, and the bounds are 9,000 and 11,100.
    // Multiplying before dividing matters in integers: 30 / 100 alone would be 0.
    EXPECT_GT(counts[value], kDraws * 30 / 100) << value;
    EXPECT_LT(counts[value], kDraws * 37 / 100) << value;
  }
}

TEST(RandomUpToTest, SeedFixesTheSequence) {
  RandomSource first;
  RandomSource second;
  RandomSource other;
  SeedRandom(first, 99);
  SeedRandom(second, 99);
  SeedRandom(other, 100);
  std::vector<int> a, b, c;
  // With 1001 possible values per draw, two different seeds agreeing on all 64 by chance is out of
  // the question.
  for (int i = 0; i < 64; ++i) {
    a.push_back(RandomUpTo(first, 1000));
    b.push_back(RandomUpTo(second, 1000));
    c.push_back(RandomUpTo(other, 1000));
  }
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(RandomUpToTest, ScriptedSourceAnswersInsteadOfTheEngine) {
  ScriptedDraws script{{4, 2}, {}};
  RandomSource random;
  SeedRandom(random, 5);
  // A copy of the whole engine state: a single draw from the engine would change it and fail the
  // comparison at the end.
  const std::mt19937 before = random.engine;
  Attach(script, random);
  EXPECT_EQ(RandomUpTo(random, 7), 4);
  EXPECT_EQ(RandomUpTo(random, 3), 2);
  EXPECT_EQ(script.asked, (std::vector<int>{7, 3}));
  EXPECT_TRUE(random.engine == before) << "the engine is not drawn from";
}

}  // namespace
}  // namespace chat
