// A suite's fixture: the host program with its server open on a free port, and the client
// programs a test joins to it, each ended before the host.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/client_run.h"
#include "support/host_run.h"

namespace chat::testing {

class OpenHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = StartOpenHost(port);
    ASSERT_NE(host, nullptr);
  }

  // A client started and joined under the name; it reports 10.0.0.`addressByte`.
  client::testing::ClientRun& Joined(const std::string& name, ColourNumber colour,
                                     uint8_t addressByte) {
    clients.push_back(std::make_unique<client::testing::ClientRun>(addressByte));
    client::testing::ClientRun& run = *clients.back();
    run.Start();
    EXPECT_TRUE(run.Join(port, name, colour)) << name;
    return run;
  }

  uint16_t port = 0;
  std::unique_ptr<HostRun> host;
  std::vector<std::unique_ptr<client::testing::ClientRun>> clients;  // ended before the host
};

}  // namespace chat::testing
