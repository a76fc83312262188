// Fuzzes the discovery datagrams' readers on raw bytes: only the exact question is one, every
// answer read is within its limits and builds back to itself, and nothing built outgrows the
// question.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/discovery.h"

namespace {

using namespace chat;

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_discovery: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (IsQuestion(bytes)) Check(bytes == QuestionDatagram(), "a question that is not the one");
  if (const auto facts = ReadAnswer(bytes)) {
    Check(facts->name.size() <= kMostNameBytes && !facts->name.empty(), "name out of limits");
    Check(facts->version.size() <= kMostVersionBytes, "version out of limits");
    Check(facts->port != 0 && facts->present >= 0 && facts->present <= kMostPresent,
          "number out of range");
    Check(IsDottedIPv4(facts->address), "address not dotted");
    Check(ReadAnswer(AnswerDatagram(*facts)) == facts, "an answer that does not build back");
  }
  // The same bytes as a host's facts: what goes out never outgrows the question.
  const HostFacts built{std::string(bytes), std::string(bytes), static_cast<uint16_t>(size),
                        static_cast<int>(size), std::string(bytes)};
  Check(AnswerDatagram(built).size() <= kQuestionSize, "an answer larger than the question");
  return 0;
}
