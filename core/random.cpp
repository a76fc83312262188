// The random source of one program instance: a seeded Mersenne Twister, or a script in tests.
#include "core/random.h"

namespace chat {

void SeedRandom(RandomSource& random, uint32_t seed) { random.engine.seed(seed); }

int RandomUpTo(RandomSource& random, int n) {
  if (random.scripted) return random.scripted(n);
  if (n <= 0) return 0;
  return std::uniform_int_distribution<int>(0, n)(random.engine);
}

}  // namespace chat
