// The messages of one received block, taken the way the client's network step takes them,
// for the tools and benchmarks that read like a client. The one place that names the rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace chat::testing {

// Every whole message of `block`, in order.
inline std::vector<std::string> MessagesOfBlock(std::string_view block) {
  // The client's rule: one receive is one message, cut at its first zero byte.
  return {TextFromBuffer(block.data(), static_cast<int>(block.size()))};
}

}  // namespace chat::testing
