// Crazy-Speech: 18 letters with look-alike alternatives, one draw per such letter.
#include "core/crazy_speech.h"

#include <array>
#include <cstdint>

namespace chat {

namespace {

struct Rule {
  char character;
  int alternatives;            // 2 or 3; the draw is from 0 to alternatives - 1
  std::string_view column[3];  // the alternative for each draw
};

constexpr Rule kRules[] = {
    {'a', 2, {"a", "@"}},  {'B', 2, {"B", "8"}},  {'D', 2, {"D", "T"}}, {'d', 2, {"d", "t"}},
    {'T', 2, {"D", "T"}},  {'t', 2, {"d", "t"}},  {'p', 2, {"b", "p"}}, {'P', 2, {"b", "p"}},
    {'O', 2, {"O", "0"}},  {'u', 2, {"u", "v"}},  {'U', 2, {"U", "V"}}, {'v', 2, {"v", "u"}},
    {'V', 2, {"V", "U"}},  {'S', 2, {"S", "Z"}},  {'s', 2, {"s", "z"}}, {'o', 3, {"o", "0", "O"}},
    {'W', 2, {"W", "VV"}}, {'w', 2, {"w", "vv"}},
};

constexpr int kNoRule = -1;

// Rule index by byte value, so a line is transformed without searching the table per byte.
constexpr std::array<int8_t, 256> MakeRuleIndex() {
  std::array<int8_t, 256> index{};
  index.fill(kNoRule);
  for (std::size_t r = 0; r < std::size(kRules); ++r) {
    index[static_cast<unsigned char>(kRules[r].character)] = static_cast<int8_t>(r);
  }
  return index;
}

constexpr std::array<int8_t, 256> kRuleIndex = MakeRuleIndex();

}  // namespace

std::string CrazySpeech(std::string_view text, RandomSource& random) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    const int r = kRuleIndex[static_cast<unsigned char>(c)];
    if (r == kNoRule) {
      result += c;
      continue;
    }
    const Rule& rule = kRules[r];
    int draw = RandomUpTo(random, rule.alternatives - 1);
    // A scripted source may answer anything; never index past the rule's columns.
    if (draw < 0 || draw >= rule.alternatives) draw = 0;
    result += rule.column[draw];
  }
  return result;
}

}  // namespace chat
