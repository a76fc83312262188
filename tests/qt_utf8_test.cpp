// The Qt window's edge between the programs' UTF-8 and Qt's strings.
#include <gtest/gtest.h>

#include "platform/qt/utf8.h"

namespace chat {
namespace {

TEST(QtUtf8Test, TextCrossesBothWaysUnchanged) {
  // Soft hyphen and no-break space are in the list because a conversion that tidied the text would
  // lose them.
  for (const std::string_view text :
       {"Łódź 😀 你好 – „ja“", "Grüße", "", "a|b¦c", "\u00AD\u00A0\u20AC"}) {
    EXPECT_EQ(ToUtf8(FromUtf8(text)), text);
  }
  // QString counts UTF-16 units: U+1F600 is stored as D83D DE00.
  EXPECT_EQ(FromUtf8("😀").size(), 2) << "one character beyond 16 bits, a pair";
}

TEST(QtUtf8Test, WhatIsNoUtf8OrNoCharacterIsReplacedNeverDropped) {
  // The directions differ: bad bytes read in become U+FFFD, one for each byte of the cut E4 BD,
  // while a lone surrogate going out becomes a question mark.
  static const struct {
    const char* name;
    QString text;
    std::string utf8;
  } kCases[] = {
      {"a stray byte",
       FromUtf8("a\xFF"
                "b"),
       "a\uFFFD"
       "b"},
      {"a cut sequence", FromUtf8("x\xE4\xBD"), "x\uFFFD\uFFFD"},
      {"lone high surrogate", QString(QChar(0xD800)), "?"},
      {"lone low surrogate", QStringLiteral(u"a") + QChar(0xDC00), "a?"},
  };
  for (const auto& c : kCases) EXPECT_EQ(ToUtf8(c.text), c.utf8) << c.name;
}

TEST(QtUtf8Test, ReadingStopsAtAZeroCharacterAndBetweenCharactersAtTheLimit) {
  EXPECT_EQ(ToUtf8(QStringLiteral(u"ab") + QChar(0) + QStringLiteral(u"cd")), "ab");
  const QString text = FromUtf8("a😀b");  // 1 + 4 + 1 bytes
  // The limit counts UTF-8 bytes: after "a" the emoji needs four more, so limits 2 and 4 still
  // give "a" and 5 is the first to fit it.
  static const struct {
    std::size_t limit;
    std::string_view utf8;
  } kLimits[] = {{0, ""}, {1, "a"}, {2, "a"}, {4, "a"}, {5, "a😀"}, {6, "a😀b"}, {100, "a😀b"}};
  for (const auto& c : kLimits) EXPECT_EQ(ToUtf8(text, c.limit), c.utf8) << c.limit;
}

}  // namespace
}  // namespace chat
