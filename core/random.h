// The random source of one program instance, behind RandomUpTo; tests may script its draws.
#pragma once

#include <cstdint>
#include <functional>
#include <random>

namespace chat {

struct RandomSource {
  std::mt19937 engine;                  // seeded once at start-up from the tick count
  std::function<int(int n)> scripted;   // when set, draws come from here instead
};

void SeedRandom(RandomSource& random, uint32_t seed);
// A whole number from 0 to n inclusive, each equally likely; n is 0 or more.
int RandomUpTo(RandomSource& random, int n);

}  // namespace chat
