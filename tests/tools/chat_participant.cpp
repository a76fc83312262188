// A participant for system tests of the real chathost: logs in on 127.0.0.1, sends the
// given messages and prints everything it receives, until an expected text has arrived.
// With --split it reads as the client does and prints one message a line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/frame.h"
#include "core/protocol.h"
#include "platform/clock.h"
#include "support/client_reading.h"
#include "support/raw_peer.h"

namespace {

using chat::testing::RawPeer;
using std::chrono::milliseconds;

struct Options {
  int port = 0;
  std::string name = "Tool";
  chat::ColourNumber colour = 255;
  std::vector<std::string> sends;  // whole messages, sent one by one after the login
  std::string until;               // ends with 0 once the stream holds it
  int timeoutSeconds = 30;
  bool freePort = false;  // only print a free port
  bool split = false;     // read as the client does, one message a line
};

const char kUsage[] =
    "usage: chat_participant --port N [--name NAME] [--colour N] [--send MESSAGE]...\n"
    "                        [--until TEXT] [--timeout SECONDS] [--split]\n"
    "       chat_participant --free-port\n";

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--free-port" || arg == "--split") {
      (arg == "--split" ? options.split : options.freePort) = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--port") {
      options.port = std::atoi(value.c_str());
    } else if (arg == "--name") {
      options.name = value;
    } else if (arg == "--colour") {
      options.colour = std::atoi(value.c_str());
    } else if (arg == "--send") {
      options.sends.push_back(value);
    } else if (arg == "--until") {
      options.until = value;
    } else if (arg == "--timeout") {
      options.timeoutSeconds = std::atoi(value.c_str());
    } else {
      return false;
    }
  }
  return options.freePort || (options.port > 0 && options.port < 65536);
}

// Prints what arrived since the last call, one line per reading.
void Report(RawPeer& peer, std::size_t& shown) {
  const std::string& stream = peer.Received();
  if (stream.size() == shown) return;
  std::printf("<< %s\n", stream.substr(shown).c_str());
  std::fflush(stdout);
  shown = stream.size();
}

// After the login, whose reads were all shown: as the client reads, a pass every 33 ms that
// takes what arrived and prints every whole message of it. 0 once `until` came (or, without
// one, at the close).
int ReadLikeClient(RawPeer& peer, const Options& options,
                   const std::function<milliseconds()>& left) {
  const chat::Clock clock = chat::RealClock();
  chat::Connection stream;
  stream.id = peer.fd();
  bool found = false, closed = false;
  while (!found && !closed && left().count() > 0) {
    std::this_thread::sleep_for(milliseconds(chat::kPassPeriodMs));
    for (const std::string& message :
         chat::testing::ReadAsClient(stream, clock.tickCount(), closed)) {
      std::printf("<< %s\n", message.c_str());
      found = found || (!options.until.empty() && message.find(options.until) != std::string::npos);
    }
    std::fflush(stdout);
  }
  if (found || (closed && options.until.empty())) return 0;
  std::fputs(closed ? "the host closed the connection\n" : "timed out\n", stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (options.freePort) {
    std::printf("%u\n", chat::testing::FreePort());
    return 0;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  const auto left = [&] {
    return std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
  };

  // The server may not be open yet: try again until it is.
  RawPeer peer;
  while (!peer.Connect(static_cast<uint16_t>(options.port))) {
    if (left().count() <= 0) {
      std::fprintf(stderr, "no server on port %d\n", options.port);
      return 1;
    }
    std::this_thread::sleep_for(milliseconds(100));
  }
  std::printf("connected\n");
  std::size_t shown = 0;
  if (!peer.WaitFor(chat::kDataRequest, left())) {
    std::fprintf(stderr, "no login request\n");
    return 1;
  }
  Report(peer, shown);
  peer.Send(chat::LoginReplyMessage(options.name, options.colour, "chat-participant", "127.0.0.1"));
  if (!peer.WaitFor(chat::ClientNewMessage(options.name, "127.0.0.1", options.colour), left())) {
    std::fprintf(stderr, "not admitted\n");
    return 1;
  }
  Report(peer, shown);
  for (const std::string& message : options.sends) {
    // The pause keeps the messages apart: nothing on the wire marks their ends.
    std::this_thread::sleep_for(milliseconds(100));
    peer.Send(message);
    std::printf(">> %s\n", message.c_str());
    std::fflush(stdout);
  }
  if (options.split) return ReadLikeClient(peer, options, left);
  if (options.until.empty()) return 0;
  while (left().count() > 0) {
    const bool found = peer.WaitFor(options.until, milliseconds(50));
    Report(peer, shown);
    if (found) return 0;
    if (peer.WaitClosed(milliseconds(0))) {
      std::fprintf(stderr, "the host closed the connection\n");
      return 1;
    }
  }
  std::fprintf(stderr, "timed out waiting for %s\n", options.until.c_str());
  return 1;
}
