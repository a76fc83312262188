// What the client keeps across runs: read into the fields and presets at start (values that
// do not read as such are left alone), written by a join that succeeded and by no other.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/kept_settings.h"
#include "support/stepped_client.h"

namespace chat::client {
namespace {

using testing::SteppedClient;

struct Kept {
  std::optional<std::string> address, port, name, colour;
};

void Store(Settings& settings, const Kept& kept) {
  if (kept.address) settings.write(kAddressKey, *kept.address);
  if (kept.port) settings.write(kPortKey, *kept.port);
  if (kept.name) settings.write(kNameKey, *kept.name);
  if (kept.colour) settings.write(kColourKey, *kept.colour);
}

TEST(ClientKeptSettingsTest, StartShowsWhatWasKeptAndIgnoresWhatDoesNotRead) {
  static const struct {
    const char* name;
    Kept kept;
    const char* address;
    const char* port;
    const char* namePreset;
    ColourNumber colourPreset;  // -1: none kept, the chooser opens on a free palette colour
  } kCases[] = {
      {"nothing kept", {}, "127.0.0.1", "6666", "", -1},
      {"all four", {"10.1.2.3", "7777", "Jörg", "65280"}, "10.1.2.3", "7777", "Jörg", 65280},
      {"black is a colour",
       {std::nullopt, std::nullopt, std::nullopt, "0"},
       "127.0.0.1",
       "6666",
       "",
       0},
      {"no address, port too large, blank name, colour too large",
       {"10.1.2", "65536", "  ", "16777216"},
       "127.0.0.1",
       "6666",
       "",
       -1},
      {"a number above 255, letters, a separator, a sign",
       {"10.1.2.256", "66a6", "An|na", "-5"},
       "127.0.0.1",
       "6666",
       "",
       -1},
      {"the edges",
       {"255.255.255.255", "65535", "A", "16777215"},
       "255.255.255.255",
       "65535",
       "A",
       16777215},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    Store(bench.state.frame.platform.settings, c.kept);
    ASSERT_TRUE(StartUp(bench.state.frame, bench.program));
    EXPECT_EQ(bench.window.Text(kAddressField), c.address) << c.name;
    EXPECT_EQ(bench.window.Text(kPortField), c.port) << c.name;
    // The boxes open on them: Return, Return takes them.
    bench.window.SetText(kPortField, std::to_string(bench.host.port()));
    bench.window.SetText(kAddressField, "127.0.0.1");
    bench.Join(std::nullopt, std::nullopt, {});
    const auto dialogs = bench.window.Dialogs();
    ASSERT_EQ(dialogs.size(), 1u) << c.name << ": Escape in the name box";
    EXPECT_EQ(dialogs[0].preset, c.namePreset) << c.name;
    EXPECT_EQ(bench.state.colourPreset, c.colourPreset) << c.name;
  }
}

TEST(ClientKeptSettingsTest, AJoinKeepsItsHostNameAndColourAndTheChooserOpensOnThem) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  const Settings& kept = bench.state.frame.platform.settings;
  EXPECT_EQ(kept.read(kAddressKey), "127.0.0.1");
  EXPECT_EQ(kept.read(kPortKey), std::to_string(bench.host.port()));
  EXPECT_EQ(kept.read(kNameKey), "Anna");
  EXPECT_EQ(kept.read(kColourKey), "255");

  bench.window.Click(kJoinButton);
  bench.Pass();
  ASSERT_FALSE(bench.state.connected);
  // Cancelled colour: the join goes on with -1, the kept colour stays the last one chosen.
  bench.Join("Bo", std::nullopt, {{1, "DATA?"}});
  ASSERT_TRUE(bench.state.connected);
  EXPECT_EQ(bench.window.Dialogs()[3].initialColour, 255);
  EXPECT_EQ(kept.read(kNameKey), "Bo");
  EXPECT_EQ(kept.read(kColourKey), "255");
}

TEST(ClientKeptSettingsTest, AFailedJoinKeepsNothing) {
  SteppedClient bench;
  bench.Start();
  bench.window.SetText(kPortField, "0");
  bench.Join("Anna", 255, {});
  ASSERT_FALSE(bench.state.connected);
  const Settings& kept = bench.state.frame.platform.settings;
  for (std::string_view key : {kAddressKey, kPortKey, kNameKey, kColourKey}) {
    EXPECT_EQ(kept.read(key), std::nullopt) << key;
  }
}

}  // namespace
}  // namespace chat::client
