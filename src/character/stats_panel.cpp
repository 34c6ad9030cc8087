/*
 * Builds the panel's whole text as one string from a sheet it only reads, so a caller has to ask
 * again to show changed values.
 */
#include "character/stats_panel.hpp"

#include "character/player_stats.hpp"
#include "engine/services/format.hpp"

namespace q::character {

std::string StatsPanelText(const PlayerStats& s) {
  std::string out;
  out += "等级：" + FormatInt(s.playerLevel);
  // Gathered and needed experience share a line, 0/10 on a new sheet. Each break precedes its
  // line, so the text ends without one.
  out += "\n经验：" + FormatInt(s.currentExp) + "/" + FormatInt(s.levelUpExp);
  out += "\n职业：" + s.playerOccupation;
  out += "\n敏捷：" + FormatInt(s.baseAgile);
  out += "\n力量：" + FormatInt(s.basePower);
  out += "\n智慧：" + FormatInt(s.baseWise);
  out += "\n气血：" + FormatInt(s.baseHP);
  out += "\n法力：" + FormatInt(s.baseSP);
  out += "\n物攻：" + FormatInt(s.baseDamage);
  out += "\n护甲：" + FormatInt(s.baseArmor);
  out += "\n躲闪：" + FormatFloat(s.baseEvation);
  out += "\n命中：" + FormatFloat(s.baseHitRate);
  out += "\n暴击：" + FormatFloat(s.baseCritical);
  out += "\n抗性：" + FormatInt(s.baseResisitance);
  return out;
}

}  // namespace q::character
