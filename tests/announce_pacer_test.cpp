// The pace of spoken announcements: a line after a quiet moment at once, the lines that come
// sooner once the moment is over, as one line or as their number.
#include "platform/announce_pacer.h"

#include <gtest/gtest.h>

namespace chat {
namespace {

constexpr uint32_t kQuiet = AnnouncePacer::kQuietMs;

TEST(AnnouncePacerTest, ALineAfterQuietIsSpokenAtOnceAndOneThatComesSoonerWaits) {
  AnnouncePacer pacer;
  EXPECT_EQ(pacer.Offer("Bob: hi", 1000), "Bob: hi");
  EXPECT_EQ(pacer.WaitLeft(1000), std::nullopt);
  EXPECT_EQ(pacer.Offer("Eva: na", 1200), "");
  EXPECT_EQ(pacer.WaitLeft(1200), kQuiet - 200);
  EXPECT_EQ(pacer.Due(1000 + kQuiet - 1), "");
  EXPECT_EQ(pacer.Due(1000 + kQuiet), "Eva: na") << "one waiting line is spoken as it is";
  EXPECT_EQ(pacer.Due(5000), "");
  EXPECT_EQ(pacer.Offer("Bob: und", 1000 + 2 * kQuiet), "Bob: und");
}

TEST(AnnouncePacerTest, AFloodIsToldByItsNumberAndTheNextLineWaitsForQuietAgain) {
  AnnouncePacer pacer;
  EXPECT_EQ(pacer.Offer("a: 1", 0), "a: 1");
  for (int i = 2; i <= 40; ++i) EXPECT_EQ(pacer.Offer("a: n", static_cast<uint32_t>(i)), "");
  EXPECT_EQ(pacer.Due(kQuiet), "39 neue Nachrichten");
  EXPECT_EQ(pacer.Offer("a: 41", kQuiet + 10), "") << "the number was spoken just now";
  EXPECT_EQ(pacer.Due(2 * kQuiet + 10), "a: 41");
}

TEST(AnnouncePacerTest, TheMillisecondClockMayWrap) {
  AnnouncePacer pacer;
  EXPECT_EQ(pacer.Offer("a: 1", 0xFFFFFF00u), "a: 1");
  EXPECT_EQ(pacer.Offer("a: 2", 0x00000010u), "");
  EXPECT_EQ(pacer.Due(0xFFFFFF00u + kQuiet), "a: 2");
}

}  // namespace
}  // namespace chat
