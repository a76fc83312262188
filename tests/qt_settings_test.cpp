// The user's settings file through Qt, under a HOME of the test's own: what one store writes
// the next one reads, byte for byte, from the file where the README says it is.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/settings.h"

namespace chat {
namespace {

TEST(QtSettingsTest, WhatOneRunKeepsTheNextReadsFromTheUsersConfigFolder) {
  char pattern[] = "/tmp/chat-settings-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path home = pattern;
  // Before any store is made: Qt finds the folder once per process.
  setenv("HOME", pattern, 1);
  unsetenv("XDG_CONFIG_HOME");
  {
    const Settings first = UserSettings("chatsettingstest");
    EXPECT_EQ(first.read("name"), std::nullopt);
    first.write("name", "Jörg € \u0081");
    first.write("port", "6666");
    first.write("port", "7777");
  }
  EXPECT_TRUE(std::filesystem::exists(home / ".config/chatsettingstest/chatsettingstest.conf"));
  const Settings next = UserSettings("chatsettingstest");
  EXPECT_EQ(next.read("name"), "Jörg € \u0081");
  EXPECT_EQ(next.read("port"), "7777");
  EXPECT_EQ(next.read("colour"), std::nullopt);
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace chat
