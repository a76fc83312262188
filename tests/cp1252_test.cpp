// The Windows-1252 conversions of the Qt window, both ways.
#include "platform/qt/cp1252.h"

#include <gtest/gtest.h>

namespace chat {
namespace {

TEST(Cp1252Test, BytesMapToTheirCharacters) {
  static const struct {
    const char* name;
    // Each row is checked both ways. The five bytes that Windows-1252 leaves undefined map to the
    // control character of the same number, so they too come back unchanged.
    unsigned char byte;
    char16_t code;
  } kCases[] = {
      {"ASCII", 'A', u'A'},
      {"euro sign", 0x80, 0x20AC},
      {"low quote", 0x82, 0x201A},
      {"trade mark", 0x99, 0x2122},
      {"last of the high block", 0x9F, 0x0178},
      {"undefined 0x81", 0x81, 0x0081},
      {"undefined 0x8D", 0x8D, 0x008D},
      {"undefined 0x8F", 0x8F, 0x008F},
      {"undefined 0x90", 0x90, 0x0090},
      {"undefined 0x9D", 0x9D, 0x009D},
      {"no-break space", 0xA0, 0x00A0},
      {"a umlaut", 0xE4, 0x00E4},
      {"y diaeresis", 0xFF, 0x00FF},
  };
  for (const auto& c : kCases) {
    const std::string byte(1, static_cast<char>(c.byte));
    const QString text = FromCp1252(byte);
    // Fatal, because the next line indexes the first character.
    ASSERT_EQ(text.size(), 1) << c.name;
    EXPECT_EQ(text[0].unicode(), c.code) << c.name;
    EXPECT_EQ(ToCp1252(text), byte) << c.name;
  }
}

TEST(Cp1252Test, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // Zero is left out because the way back stops at a zero character. The counter is an int, as an
  // unsigned char would wrap after 255 and never end the loop.
  for (int b = 1; b <= 255; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(ToCp1252(FromCp1252(all)), all);
}

TEST(Cp1252Test, CharactersWithoutAByteBecomeAQuestionMark) {
  static const struct {
    const char* name;
    // U+0080 has no byte because 0x80 is the euro sign, unlike U+0081 above. A surrogate pair
    // counts as one character and gives one question mark; each lone half gives its own.
    QString text;
    std::string bytes;
  } kCases[] = {
      {"CJK", QString(QChar(0x4E2D)), "?"},
      {"C1 control that 0x80 does not stand for", QString(QChar(0x0080)), "?"},
      {"Cyrillic between letters", QStringLiteral(u"a\u0416b"), "a?b"},
      {"pair beyond 16 bits is one character", QString::fromUcs4(U"x\U0001F600y"), "x?y"},
      {"lone high surrogate", QString(QChar(0xD800)), "?"},
      {"lone low surrogate", QString(QChar(0xDC00)), "?"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ToCp1252(c.text), c.bytes) << c.name;
}

TEST(Cp1252Test, ReadingStopsAtAZeroCharacterAndAtTheLimit) {
  QString withZero = QStringLiteral("ab");
  withZero.append(QChar(0));
  withZero.append(QStringLiteral("cd"));
  EXPECT_EQ(ToCp1252(withZero), "ab");
  // The limit cuts a longer text, six characters to four here, and leaves a shorter one as it is.
  EXPECT_EQ(ToCp1252(QStringLiteral("abcdef"), 4), "abcd");
  EXPECT_EQ(ToCp1252(QStringLiteral("ab"), 4), "ab");
  EXPECT_EQ(ToCp1252(QString()), "");
}

}  // namespace
}  // namespace chat
