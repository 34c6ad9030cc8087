#pragma once
// The battle's texts: the message line, the end window's lines and the feed lines.
#include <optional>
#include <string>
#include <string_view>

#include "battle/monster_stats.hpp"

namespace q::battle {

inline constexpr std::string_view kPlayerTurnLine = "我方回合";
inline constexpr std::string_view kEnemyTurnLine = "敌方回合";
inline constexpr std::string_view kAttackLine = "攻击成功";
inline constexpr std::string_view kHealLine = "治疗成功";
inline constexpr std::string_view kWonTitle = "战斗<color=green>胜利</color>";
inline constexpr std::string_view kLostTitle = "战斗<color=\"#FF0000\">失败</color>";
inline constexpr std::string_view kLostLine = "战斗失败，您已回到出生点。";

std::string OpeningLine(std::string_view monsterName);
// The numbers that float up from a figure: damage taken ("-7") and health healed ("+5").
std::string HitNumber(int damage);
std::string HealNumber(int amount);
// A health bar's numbers: "7/20", never below 0.
std::string HealthNumbers(int current, int maximum);
// "敌人仓皇逃窜，你隐约看到<colour>name</color>从它身上掉了下来。", or the line for no drop.
std::string DropLine(const std::optional<MonsterDrop>& drop);
// Money in words for the feed, leaving out empty units: 5银12铜, 3金, 0铜.
std::string MoneyWords(int copper);
// The end window's money line: gold, silver and copper, zeros included.
std::string MoneyText(int copper);
// The end window's four lines.
struct EndWindowLines {
  std::string title, exp, money, reward;
};
EndWindowLines VictoryLines(int experience, int copper, const std::optional<MonsterDrop>& drop);
EndWindowLines DefeatLines();

std::string VictoryFeedLine(std::string_view monsterName, int experience, int copper);
std::string DefeatFeedLine(std::string_view monsterName);

}  // namespace q::battle
