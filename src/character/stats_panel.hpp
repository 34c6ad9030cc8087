#pragma once
// The HUD's stats panel for a character sheet: level, experience, occupation and the base stats,
// one a line. The maximum health and mana are shown, not the current ones.
#include <string>

namespace q {
class PlayerStats;
}

namespace q::character {

std::string StatsPanelText(const PlayerStats& s);

}  // namespace q::character
