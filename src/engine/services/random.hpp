#pragma once
// Uniform random numbers: an integer draw from a to b includes a and excludes b; a real
// draw includes both ends.
#include <cstdint>

namespace q {

struct Random {
  static int Range(int minInclusive, int maxExclusive);
  static float Range(float minInclusive, float maxInclusive);
  static void Seed(std::uint64_t seed);
};

}  // namespace q
