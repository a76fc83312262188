// The state of one chathost instance: its frame, its server and its participants.
#pragma once

#include <vector>

#include "core/frame.h"
#include "core/server_network.h"
#include "host/discovery.h"
#include "host/login_state.h"
#include "host/registry.h"

namespace chat {

struct HostState {
  HostState(Window& window, Platform platform) : frame{window, std::move(platform)} {}

  Frame frame;
  bool serverOpen = false;
  ServerNetwork server;
  ClientList clients;
  HostDiscovery discovery;  // answers clients looking for a host while the server is open
  // Newcomers whose login runs, in order of arrival; one joins `clients` when admitted.
  std::vector<Login> logins;
  // Kept before each introduction to a newcomer; tools that fill a room fast set it to 0.
  uint32_t introductionPauseMs = kIntroductionPauseMs;
};

}  // namespace chat
