// Fuzzes the text operations and Crazy-Speech on raw bytes, each against a plain model of
// what it must give, so a wrong result aborts as surely as a bad read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/crazy_speech.h"
#include "core/random.h"
#include "core/text.h"

namespace {

using namespace chat;

// Prints the broken expectation and aborts, because libFuzzer takes a crash, not a return value,
// as the sign to keep an input.
void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_text: %s\n", what);
  std::abort();
}

// Cuts at every `s` and keeps empty pieces: "a||b" gives "a", "" and "b", and the empty text gives
// one empty piece, so the result always has an entry. The pieces are views into `text`, which must
// outlive them.
std::vector<std::string_view> SplitAt(std::string_view text, char s) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // Runs one step past the last character so that the end closes the last piece; the size test
  // comes first, so that step reads nothing.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == s) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return pieces;
}

void CheckFields(std::string_view text, std::string_view separator) {
  if (text.empty()) {
    Check(GetField(text, 1, separator).empty(), "a field of the empty text is not empty");
    return;
  }
  if (separator.empty()) {
    // With no separator the field number has no effect: even field 7 is the whole text.
    Check(GetField(text, 7, separator) == text, "an empty separator does not give the whole text");
    return;
  }
  // Only the separator's first character cuts; whatever follows it must be ignored, unlike in
  // CountModel.
  const std::vector<std::string_view> fields = SplitAt(text, separator.front());
  const int count = static_cast<int>(fields.size());
  // For "a|b" the count is 2: -3, 0 and 1 must give "a", 2 gives "b", and 3 and 5 give the empty
  // field.
  for (int n : {-3, 0, 1, 2, 3, 5, count - 1, count, count + 1}) {
    const std::string_view expected =
        n > count ? std::string_view() : fields[static_cast<std::size_t>(n < 1 ? 0 : n - 1)];
    Check(GetField(text, n, separator) == expected, "GetField disagrees with the split");
  }
}

// Counts matches of the whole separator that do not overlap: "aaa" holds "aa" once, since the
// search goes on behind the match at position 2, where too little is left.
int CountModel(std::string_view text, std::string_view separator) {
  if (text.empty() || separator.empty()) return 0;
  int count = 0;
  // The length is added to `i` rather than taken from the text's size, which would wrap round when
  // the separator is longer than the text.
  for (std::size_t i = 0; i + separator.size() <= text.size();) {
    if (text.compare(i, separator.size(), separator) == 0) {
      ++count;
      i += separator.size();
    } else {
      ++i;
    }
  }
  return count;
}

// Skips spaces, takes at most one sign and reads digits up to the first other character, wrapping
// at 32 bits. "  -12x" gives -12, "4294967295" gives -1, and a text without digits gives 0.
int32_t ParseModel(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Reducing at each digit keeps the value below 2^32, so the next multiplication fits 64 bits
    // however many digits follow.
    value = (value * 10 + static_cast<uint64_t>(text[i] - '0')) % (uint64_t{1} << 32);
  }
  // The outer remainder is for zero: "-0" would otherwise give 2^32 itself.
  if (negative) value = ((uint64_t{1} << 32) - value) % (uint64_t{1} << 32);
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

void CheckDecimal(std::string_view text) {
  const int32_t parsed = ParseDecimal(text);
  Check(parsed == ParseModel(text), "ParseDecimal disagrees with the model");
  Check(ParseDecimal(FormatDecimal(parsed)) == parsed, "FormatDecimal does not read back");
}

// The alternatives each rule character may become; a character without a rule stays.
std::vector<std::string_view> Alternatives(char c) {
  switch (c) {
    case 'a':
      return {"a", "@"};
    case 'B':
      return {"B", "8"};
    case 'D':
    case 'T':
      return {"D", "T"};
    case 'd':
    case 't':
      return {"d", "t"};
    case 'p':
    case 'P':
      // Neither alternative is the capital, so a 'P' never stays as it is.
      return {"b", "p"};
    case 'O':
      return {"O", "0"};
    case 'u':
      return {"u", "v"};
    case 'U':
      return {"U", "V"};
    case 'v':
      return {"v", "u"};
    case 'V':
      return {"V", "U"};
    case 'S':
      return {"S", "Z"};
    case 's':
      return {"s", "z"};
    case 'o':
      return {"o", "0", "O"};
    case 'W':
      return {"W", "VV"};
    case 'w':
      return {"w", "vv"};
    default:
      // The empty list marks a character without a rule, which must pass unchanged and cost no
      // draw.
      return {};
  }
}

// Runs Crazy-Speech with draws from `draw` and checks, character by character, that each
// input character became one of its alternatives, with one draw per rule character.
void CheckCrazySpeech(std::string_view text, const std::function<int(int n)>& draw) {
  int draws = 0;
  RandomSource random;
  random.scripted = [&](int n) {
    ++draws;
    return draw(n);
  };
  const std::string result = CrazySpeech(text, random);
  // Position in the result, kept apart from the input's because 'W' may become two characters:
  // "Wa" turned into "VV@" moves it from 0 to 2 to 3.
  std::size_t at = 0;
  int ruled = 0;
  for (char c : text) {
    const std::vector<std::string_view> alternatives = Alternatives(c);
    if (alternatives.empty()) {
      Check(at < result.size() && result[at] == c, "a character without a rule changed");
      ++at;
      continue;
    }
    ++ruled;
    // The alternatives of one rule differ in their first character, so the first match is
    // the only one.
    bool matched = false;
    for (std::string_view alternative : alternatives) {
      // `at` moves only over characters already matched, so it cannot pass the end of the result,
      // where compare would throw. At the end itself the rest is empty and matches no alternative.
      if (result.compare(at, alternative.size(), alternative) == 0) {
        at += alternative.size();
        matched = true;
        break;
      }
    }
    Check(matched, "a rule character became something outside its alternatives");
  }
  Check(at == result.size(), "Crazy-Speech gave extra characters");
  Check(draws == ruled, "Crazy-Speech did not draw once per rule character");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const int received = static_cast<int>(size);

  const std::string text = TextFromBuffer(bytes, received);
  const std::string_view raw(bytes, size);
  Check(text == raw.substr(0, raw.find('\0')), "TextFromBuffer did not cut at the first zero");
  Check(TextFromBuffer(bytes, 0).empty() && TextFromBuffer(bytes, -1).empty(),
        "TextFromBuffer of nothing received is not empty");

  // Separators cut from the text itself are sure to occur in it; for an empty text both are empty,
  // which tests that case too.
  const std::string first = text.substr(0, 1);
  const std::string firstTwo = text.substr(0, 2);
  CheckFields(text, "|");
  CheckFields(text, first);
  CheckFields(text, "|" + firstTwo);
  for (std::string_view separator : {std::string_view("|"), std::string_view(first),
                                     std::string_view(firstTwo), std::string_view()}) {
    Check(CountSeparators(text, separator) == CountModel(text, separator),
          "CountSeparators disagrees with the model");
  }

  CheckDecimal(text);
  for (int n = 1; n <= 5; ++n) CheckDecimal(GetField(text, n, "|"));

  uint32_t seed = 2166136261u;  // FNV-1a of the input: the same input, the same draws
  for (std::size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
  RandomSource seeded;
  SeedRandom(seeded, seed);
  CheckCrazySpeech(text, [&](int n) { return RandomUpTo(seeded, n); });
  // A scripted source may answer out of range; the input's own bytes make such answers.
  std::size_t next = 0;
  // Bytes are read as signed, so answers run from -128 to 127, and they start over when used up.
  // The size test keeps the remainder from dividing by zero.
  CheckCrazySpeech(text, [&](int) {
    return size == 0 ? 0 : static_cast<int>(static_cast<int8_t>(data[next++ % size]));
  });
  return 0;
}
