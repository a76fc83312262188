// Logins beside a running room, on the fake clock: the host's network step is run pass by
// pass and every byte each participant receives is stamped with the pass that sent it.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host/login.h"
#include "support/stepped_host.h"

namespace chat::testing {
namespace {

constexpr uint32_t kPause = kIntroductionPauseMs + kPauseMarginMs;

struct Arrival {
  uint32_t at = 0;  // tick count of the pass that sent it
  std::string bytes;
  bool operator==(const Arrival&) const = default;
};

void PrintTo(const Arrival& a, std::ostream* out) { *out << "{" << a.at << ", " << a.bytes << "}"; }

// A SteppedHost run pass by pass, with what each watched participant received and when.
class Timeline {
 public:
  uint32_t Now() const { return direct.clock.Ticks(); }

  // Logs the participant in on the fake clock and watches it from then on; what its login
  // sent anybody is taken unrecorded.
  void Seat(Participant& p) {
    direct.LogIn(p);
    WaitUntil([&] { return direct.Delivered(); });
    watched_.push_back(&p);
    for (Participant* q : watched_) q->peer.Take();
  }

  // A pass `ms` after the last one.
  void Pass(uint32_t ms = 1) {
    direct.Pass(ms);
    for (Participant* p : watched_) {
      std::string bytes = p->peer.Take();
      if (!bytes.empty()) arrivals_[p].push_back({Now(), std::move(bytes)});
    }
  }
  // Passes of 1 ms until no login runs, at most `limit` of them.
  void PassWhileLoginsRun(int limit = 5000) {
    for (int i = 0; i < limit && !direct.host.logins.empty(); ++i) Pass();
  }

  // Connects the newcomer and lets the next pass accept it; its connection on the host.
  ConnectionId Arrive(Participant& p) {
    watched_.push_back(&p);
    if (!p.peer.Connect(direct.port)) return 0;
    Pass();
    return direct.host.logins.empty() ? 0 : direct.host.logins.back().connection;
  }
  // The newcomer's bytes, on the host's side of its connection before the next pass.
  void Send(Participant& p, ConnectionId connection, const std::string& bytes) {
    const int before = NetPendingBytes(connection);
    p.peer.Send(bytes);
    WaitUntil(
        [&] { return NetPendingBytes(connection) >= before + static_cast<int>(bytes.size()); });
  }

  std::vector<Arrival> Of(Participant& p) { return arrivals_[&p]; }
  std::vector<LogLine> Lines() { return direct.Lines(); }

  SteppedHost direct;

 private:
  std::vector<Participant*> watched_;
  std::map<Participant*, std::vector<Arrival>> arrivals_;
};

std::vector<std::string> Labels(const std::vector<Participant*>& people) {
  std::vector<std::string> labels;
  for (const Participant* p : people) labels.push_back(p->Label());
  return labels;
}

TEST(LoginScheduleTest, EveryMessageInOrderAndAPauseApart) {
  static const struct {
    const char* name;
    int present;
    bool atDueTimes;  // passes only when the host says its next work is due
  } kCases[] = {
      {"nobody present", 0, false},
      {"one present", 1, false},
      {"five present", 5, false},
      {"five present, passes at due times", 5, true},
  };
  for (const auto& c : kCases) {
    Timeline t;
    std::deque<Participant> present;
    for (int i = 0; i < c.present; ++i) {
      present.emplace_back("p" + std::to_string(i), 100 + i, "10.0.0." + std::to_string(i));
      t.Seat(present.back());
    }
    Participant dora{"Dora", 12345, "10.0.0.99", "pc-dora"};
    const ConnectionId connection = t.Arrive(dora);
    ASSERT_NE(connection, 0) << c.name;
    const uint32_t asked = t.Now();
    t.Send(dora, connection, dora.Reply());
    t.Pass();  // the reply's bytes wake the loop
    const uint32_t admitted = t.Now();
    for (int i = 0; i < 5000 && !t.direct.host.logins.empty(); ++i) {
      const uint32_t due = HostNextDueIn(t.direct.host);
      ASSERT_NE(due, kNeverDue) << c.name;
      t.Pass(c.atDueTimes ? std::max<uint32_t>(due, 1) : 1);
    }

    std::vector<Arrival> toDora = {{asked, "DATA?"}};
    for (int i = 0; i < c.present; ++i) {
      toDora.push_back({admitted + kPause * static_cast<uint32_t>(i + 1),
                        present[static_cast<std::size_t>(i)].Introduction()});
    }
    if (c.present == 0) {
      toDora.push_back({admitted, dora.Introduction()});
    } else {
      toDora.back().bytes += dora.Introduction();
    }
    EXPECT_EQ(t.Of(dora), toDora) << c.name;
    for (Participant& p : present) {
      EXPECT_EQ(t.Of(p), (std::vector<Arrival>{{admitted, dora.Introduction()}}))
          << c.name << ": " << p.name << " hears of Dora at once";
    }
    const std::vector<LogLine> lines = t.Lines();
    ASSERT_GE(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[lines.size() - 2],
              (LogLine{"Neuer Client wird angemeldet: Dora - " + FormatDecimal(connection) +
                           " - pc-dora - 10.0.0.99",
                       12345, true}))
        << c.name;
    EXPECT_EQ(lines.back(), (LogLine{"Fertig!", 12345, true})) << c.name;
    EXPECT_EQ(t.direct.host.clients.size(), present.size() + 1) << c.name;
    EXPECT_TRUE(t.direct.host.logins.empty()) << c.name;
  }
}

TEST(LoginScheduleTest, OverlappingLoginsKeepTheirOwnSchedulesAndHoldWhatComesMeanwhile) {
  Timeline t;
  Participant anna{"Anna", 255, "10.0.0.1"};
  Participant bert{"Bert", 65280, "10.0.0.2"};
  t.Seat(anna);
  t.Seat(bert);
  Participant carl{"Carl", 7, "10.0.0.3"};
  Participant dora{"Dora", 8, "10.0.0.4"};
  Participant twin{"Carl", 9, "10.0.0.5"};
  const ConnectionId carlConnection = t.Arrive(carl);
  const uint32_t carlAsked = t.Now();
  t.Send(carl, carlConnection, carl.Reply());
  const ConnectionId doraConnection = t.Arrive(dora);  // the same pass admits Carl
  const uint32_t carlIn = t.Now();
  t.Send(dora, doraConnection, dora.Reply());
  t.Pass();
  const uint32_t doraIn = t.Now();
  // A second Carl while the first is still being introduced: the name is taken.
  const ConnectionId twinConnection = t.Arrive(twin);
  const uint32_t twinAsked = t.Now();
  t.Send(twin, twinConnection, twin.Reply());
  t.Pass();
  const uint32_t twinRefused = t.Now();
  // Anna's line reaches those introduced at once and waits for the two newcomers.
  t.Send(anna, t.direct.host.clients[0].connectionId, PublicMessage("hallo"));
  t.Pass();
  const uint32_t said = t.Now();
  t.PassWhileLoginsRun();

  const std::string line = ColorMessage(255, "Anna: hallo");
  EXPECT_EQ(t.Of(carl),
            (std::vector<Arrival>{{carlAsked, "DATA?"},
                                  {carlIn + kPause, anna.Introduction()},
                                  {carlIn + 2 * kPause, bert.Introduction() + carl.Introduction()},
                                  {carlIn + 3 * kPause, dora.Introduction()},
                                  {carlIn + 4 * kPause, line}}));
  EXPECT_EQ(t.Of(dora),
            (std::vector<Arrival>{{carlIn, "DATA?"},
                                  {doraIn + kPause, anna.Introduction()},
                                  {doraIn + 2 * kPause, bert.Introduction()},
                                  {doraIn + 3 * kPause, carl.Introduction() + dora.Introduction()},
                                  {doraIn + 4 * kPause, line}}));
  EXPECT_EQ(t.Of(twin), (std::vector<Arrival>{{twinAsked, "DATA?"},
                                              {twinRefused, ClientDoubleMessage("Carl")}}));
  EXPECT_TRUE(twin.peer.WaitClosed());
  for (Participant* p : {&anna, &bert}) {
    EXPECT_EQ(t.Of(*p),
              (std::vector<Arrival>{
                  {carlIn, carl.Introduction()}, {doraIn, dora.Introduction()}, {said, line}}))
        << p->name;
  }
  std::vector<std::string> texts;
  for (const LogLine& l : t.Lines()) texts.push_back(l.text.substr(0, 30));
  EXPECT_EQ(std::vector<std::string>(texts.end() - 5, texts.end()),
            (std::vector<std::string>{
                "Neuer Client wird angemeldet: ", "Neuer Client wird angemeldet: ", "Anna: hallo",
                "Fertig!", "Fertig!"}));
  EXPECT_EQ(t.direct.window.Control(kClientListBox)->entries, Labels({&anna, &bert, &carl, &dora}));
}

TEST(LoginScheduleTest, NewcomerAdmittedInThePassThatEndsAnothersLoginIsIntroducedToIt) {
  Timeline t;
  Participant anna{"Anna", 255, "10.0.0.1"};
  t.Seat(anna);
  Participant bert{"Bert", 65280, "10.0.0.2"};
  Participant carl{"Carl", 7, "10.0.0.3"};
  const ConnectionId bertConnection = t.Arrive(bert);
  t.Send(bert, bertConnection, bert.Reply());
  t.Pass();
  const uint32_t bertIn = t.Now();
  while (t.Now() < bertIn + kPause - 2) t.Pass();
  const ConnectionId carlConnection = t.Arrive(carl);
  t.Send(carl, carlConnection, carl.Reply());
  t.Pass();  // ends Bert's login, then admits Carl
  ASSERT_EQ(t.Now(), bertIn + kPause);
  t.PassWhileLoginsRun();
  EXPECT_EQ(t.Of(bert).back(), (Arrival{bertIn + kPause, anna.Introduction() + bert.Introduction() +
                                                             carl.Introduction()}));
}

TEST(LoginScheduleTest, NewcomerThatLeavesEndsItsLogin) {
  static const struct {
    const char* name;
    bool replies;  // before it leaves, after its first introduction
    bool reset;
  } kCases[] = {
      {"closes before its reply", false, false},
      {"resets before its reply", false, true},
      {"closes while being introduced", true, false},
  };
  for (const auto& c : kCases) {
    Timeline t;
    Participant anna{"Anna", 255, "10.0.0.1"};
    Participant bert{"Bert", 65280, "10.0.0.2"};
    t.Seat(anna);
    t.Seat(bert);
    Participant dora{"Dora", 8, "10.0.0.4"};
    const ConnectionId connection = t.Arrive(dora);
    const std::size_t before = t.Lines().size();
    uint32_t admitted = 0;
    if (c.replies) {
      t.Send(dora, connection, dora.Reply());
      t.Pass();
      admitted = t.Now();
      for (int i = 0; i < 200 && t.Of(dora).size() < 2; ++i) t.Pass();
    }
    c.reset ? dora.peer.Reset() : dora.peer.Close();
    WaitUntil([&] { return NetPeek(connection, 1).status == IoStatus::kClosed; });
    t.Pass();
    const uint32_t lostAt = t.Now();
    EXPECT_TRUE(t.direct.host.logins.empty()) << c.name;
    t.PassWhileLoginsRun();
    for (int i = 0; i < 300; ++i) t.Pass();  // nothing more is due for anybody
    std::vector<LogLine> lines = t.Lines();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
    if (c.replies) {
      ASSERT_EQ(lines.size(), 2u) << c.name;
      EXPECT_TRUE(lines[0].text.starts_with("Neuer Client wird angemeldet: Dora")) << c.name;
      EXPECT_EQ(
          lines[1],
          (LogLine{"Client Dora - " + FormatDecimal(connection) + " lost connection", 8, true}))
          << c.name;
      EXPECT_EQ(t.Of(anna),
                (std::vector<Arrival>{{admitted, dora.Introduction()},
                                      {lostAt, ColorMessage(kNoticeColour, LostNotice("Dora"))}}))
          << c.name << ": told of Dora, then of its loss";
    } else {
      EXPECT_EQ(lines, (std::vector<LogLine>{{"Anmeldung fehlgeschlagen!1", kPureRed, true}}))
          << c.name;
      EXPECT_TRUE(t.Of(anna).empty()) << c.name;
    }
    EXPECT_EQ(t.direct.window.Control(kClientListBox)->entries, Labels({&anna, &bert})) << c.name;
  }
}

TEST(LoginScheduleTest, SilentNewcomerBesideAChattingRoom) {
  Timeline t;
  Participant anna{"Anna", 255, "10.0.0.1"};
  Participant bert{"Bert", 65280, "10.0.0.2"};
  t.Seat(anna);
  t.Seat(bert);
  const ConnectionId annaConnection = t.direct.host.clients[0].connectionId;
  Participant silent{"Stumm", 1, "10.0.0.3"};
  ASSERT_NE(t.Arrive(silent), 0);
  const uint32_t asked = t.Now();
  // A line every 30 ms while the newcomer keeps quiet: each is relayed in the pass after it
  // was sent, as if nobody were logging in.
  std::vector<uint32_t> relayedAt;
  const int count = static_cast<int>(kLoginWaitMs) / 30 + 3;  // past the wait's limit
  for (int k = 0; k < count; ++k) {
    t.Send(anna, annaConnection, PublicMessage("z" + std::to_string(k)));
    t.Pass();
    relayedAt.push_back(t.Now());
    for (int i = 0; i < 29; ++i) t.Pass();
  }
  t.PassWhileLoginsRun();
  std::vector<Arrival> lines;
  for (int k = 0; k < count; ++k) {
    lines.push_back(
        {relayedAt[static_cast<std::size_t>(k)], ColorMessage(255, "Anna: z" + std::to_string(k))});
  }
  EXPECT_EQ(t.Of(anna), lines);
  EXPECT_EQ(t.Of(bert), lines);
  EXPECT_EQ(t.Of(silent), (std::vector<Arrival>{{asked, "DATA?"}}));
  EXPECT_TRUE(silent.peer.WaitClosed());
  const std::vector<LogLine> log = t.Lines();
  // The wait's limit falls between the last line relayed before it and the next one.
  int before = 0;
  while (relayedAt[static_cast<std::size_t>(before) + 1] - asked < kLoginWaitMs) ++before;
  const auto failed = std::ranges::find(log, LogLine{"Anmeldung fehlgeschlagen!1", kPureRed, true});
  ASSERT_NE(failed, log.end());
  ASSERT_NE(failed, log.begin());
  ASSERT_NE(failed + 1, log.end());
  EXPECT_EQ((failed - 1)->text, "Anna: z" + std::to_string(before));
  EXPECT_EQ((failed + 1)->text, "Anna: z" + std::to_string(before + 1));
}

}  // namespace
}  // namespace chat::testing
