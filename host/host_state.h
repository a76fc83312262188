// The state of one chathost instance: its frame, its server and its participants.
#pragma once

#include <vector>

#include "core/frame.h"
#include "core/server_network.h"
#include "host/registry.h"

namespace chat {

struct HostState {
  HostState(Window& window, Platform platform) : frame{window, std::move(platform)} {}

  Frame frame;
  bool serverOpen = false;
  ServerNetwork server;
  ClientList clients;
};

}  // namespace chat
