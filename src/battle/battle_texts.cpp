/*
 * Builds the battle's strings from plain values and keeps no state, so the functions can be called
 * in any order. The two end-window builders fill one struct each, the victory one through the
 * money and drop helpers. Amounts of money arrive as one copper total and are split into coins
 * here.
 */
#include "battle/battle_texts.hpp"

#include "money/coins.hpp"

namespace q::battle {

std::string HitNumber(int damage) {
  return "-" + std::to_string(damage);
}

std::string HealNumber(int amount) {
  return "+" + std::to_string(amount);
}

// Only the current value is clamped: -3 of 20 gives "0/20", while the maximum is printed as it
// comes.
std::string HealthNumbers(int current, int maximum) {
  return std::to_string(current < 0 ? 0 : current) + "/" + std::to_string(maximum);
}

std::string OpeningLine(std::string_view monsterName) {
  return "一只凶猛的" + std::string(monsterName) + "袭来！";
}

// The drop's colour goes in as it is and only the closing tag is added here, so it has to hold a
// whole opening tag.
std::string DropLine(const std::optional<MonsterDrop>& drop) {
  if (!drop) return "敌人仓皇逃窜，什么也没有留下。";
  return "敌人仓皇逃窜，你隐约看到" + drop->color + drop->name + "</color>从它身上掉了下来。";
}

std::string MoneyWords(int copper) {
  const money::Coins c = money::Split(copper);
  std::string words;
  if (c.gold > 0) words += std::to_string(c.gold) + "金";
  if (c.silver > 0) words += std::to_string(c.silver) + "银";
  // With no gold or silver the copper is written even when it is 0, so the sentence never lacks an
  // amount.
  if (c.copper > 0 || words.empty()) words += std::to_string(c.copper) + "铜";
  return words;
}

std::string MoneyText(int copper) {
  const money::Coins c = money::Split(copper);
  return "<color=yellow>+" + std::to_string(c.gold) + "金</color><color='#C0C0C0'>" +
         std::to_string(c.silver) + "银</color><color='#CD661D'>" + std::to_string(c.copper) +
         "铜</color>";
}

EndWindowLines VictoryLines(int experience, int copper, const std::optional<MonsterDrop>& drop) {
  // The values follow the order of the struct's members: title, exp, money, reward.
  return {std::string(kWonTitle), "<color=yellow>+" + std::to_string(experience) + "</color>",
          MoneyText(copper), DropLine(drop)};
}

EndWindowLines DefeatLines() {
  return {std::string(kLostTitle), "+0", "+0", std::string(kLostLine)};
}

std::string VictoryFeedLine(std::string_view monsterName, int experience, int copper) {
  return "\n[系]击败了" + std::string(monsterName) + "，获得<color=yellow>" +
         std::to_string(experience) + "</color>点经验和<color=yellow>" + MoneyWords(copper) +
         "</color>。";
}

std::string DefeatFeedLine(std::string_view monsterName) {
  return "\n[系]<color=#FF6A6A>不敌" + std::string(monsterName) + "</color>，您已回到出生点。";
}

}  // namespace q::battle
