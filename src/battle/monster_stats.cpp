/*
 * Rolls experience and money on enable; with the default range money is 0 to 399999.
 */
#include "battle/monster_stats.hpp"

#include "engine/services/random.hpp"

namespace q {

void MonsterStats::OnEnable() {
  deathExperience = Random::Range(minExperience, maxExperience);
  deathMoney = Random::Range(minMoney, maxMoney);
}

}  // namespace q
