#include "engine/services/random.hpp"

#include <random>

namespace q {

namespace {
std::mt19937_64& Gen() {
  static std::mt19937_64 gen{std::random_device{}()};
  return gen;
}
}  // namespace

int Random::Range(int a, int b) {
  if (b <= a) return a;  // an empty range gives its lower end
  return std::uniform_int_distribution<int>(a, b - 1)(Gen());
}

float Random::Range(float a, float b) {
  if (b <= a) return a;
  // uniform_real_distribution excludes its upper end; widen it by one step to include b.
  float v = std::uniform_real_distribution<float>(a, std::nextafter(b, b + 1))(Gen());
  return v > b ? b : v;
}

void Random::Seed(std::uint64_t seed) {
  Gen().seed(seed);
}

}  // namespace q
