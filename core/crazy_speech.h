// Crazy-Speech: swaps some letters of a line for look-alikes, one random draw per letter
// that has a rule, in order.
#pragma once

#include <string>
#include <string_view>

#include "core/random.h"

namespace chat {

std::string CrazySpeech(std::string_view text, RandomSource& random);

}  // namespace chat
