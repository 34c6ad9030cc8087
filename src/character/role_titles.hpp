#pragma once
// The titles shown above the player's figure: one earned by level, one by whole gold; and the
// notice of a level reached.
#include <string>
#include <string_view>

#include "engine/core/math.hpp"

namespace q::character {

// The HUD's notice when the experience raises the level.
std::string LevelUpNotice(int level);

inline constexpr Color kLevelTitleColor{0, 1, 0, 1};
inline constexpr Color kMoneyTitleColor{1, 0.92156863f, 0.015686275f, 1};

std::string_view LevelTitle(int playerLevel);
// By the bag's gold only: silver and copper never count.
std::string_view MoneyTitle(long long gold);

}  // namespace q::character
