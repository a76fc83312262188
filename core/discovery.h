// The datagrams of the side channel that finds hosts on the LAN (docs/protocol.md): the
// padded question, the answer, their readers, and the host's limit on answers. Nothing here
// touches the TCP wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace chat {

constexpr std::size_t kQuestionSize = 256;  // no answer is larger: nothing to amplify
constexpr std::string_view kQuestionHead = "LANCHAT?|1|";
constexpr char kQuestionPad = '#';
constexpr std::string_view kAnswerHead = "LANCHAT!|1|";
constexpr std::size_t kMostNameBytes = 63;
constexpr std::size_t kMostVersionBytes = 15;
constexpr int kMostPresent = 254;

// What a host tells about itself.
struct HostFacts {
  std::string name;
  std::string address;  // dotted IPv4
  uint16_t port = 0;
  int present = 0;
  std::string version;
  bool operator==(const HostFacts&) const = default;
};

// The one question a client sends: the head, padded to kQuestionSize.
std::string QuestionDatagram();
// True for exactly that question, byte for byte.
bool IsQuestion(std::string_view datagram);

// The answer to a question; the name and version cut to their limits, each "|" and control
// byte in them made "_", the count clamped to 0 to kMostPresent. Never over kQuestionSize.
std::string AnswerDatagram(const HostFacts& facts);
// The facts of a well-formed answer; nullopt for anything else (too long, a field missing or
// extra, a port of 0 or over 65535, a count out of range, an address that is not four
// numbers 0 to 255, a name or version over its limit or empty).
std::optional<HostFacts> ReadAnswer(std::string_view datagram);

// True when `text` is four decimal numbers 0 to 255 with dots between, nothing else.
bool IsDottedIPv4(std::string_view text);

// The host's limit: each asker address at most once per kAskerPauseMs, all askers together
// at most kMostAnswersPerSecond a second; the askers remembered are bounded.
constexpr uint32_t kAskerPauseMs = 1000;
constexpr int kMostAnswersPerSecond = 20;
constexpr std::size_t kMostAskersKept = 64;

class AnswerLimiter {
 public:
  // True when an answer to `asker` (an IPv4 address) may go out at `now` (a tick count); the
  // answer is then counted.
  bool MayAnswer(uint32_t asker, uint32_t now);

 private:
  struct Asker {
    uint32_t address = 0;
    uint32_t answeredAt = 0;
  };
  std::vector<Asker> askers_;  // oldest answer first
  uint32_t secondStart_ = 0;
  int answersThisSecond_ = 0;
  bool started_ = false;
};

}  // namespace chat
