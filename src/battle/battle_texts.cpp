/*
 * Builds the battle's variable sentences, with rich-text colour tags around the parts that stand
 * out.
 */
#include "battle/battle_texts.hpp"

namespace q::battle {

std::string OpeningLine(std::string_view monsterName) {
  return "一只凶猛的" + std::string(monsterName) + "袭来！";
}

std::string DropLine(const std::optional<MonsterDrop>& drop) {
  if (!drop) return "敌人仓皇逃窜，什么也没有留下。";
  // The drop's color must be a complete opening tag, since just the closing one is added here.
  return "敌人仓皇逃窜，你隐约看到" + drop->color + drop->name + "</color>从它身上掉了下来。";
}

// 50012 becomes 5金12铜, as its silver part is 500 % 100 = 0; the empty check keeps a sum of 0 from
// giving no text.
std::string MoneyWords(int copper) {
  std::string words;
  if (copper / 10000 > 0) words += std::to_string(copper / 10000) + "金";
  if (copper / 100 % 100 > 0) words += std::to_string(copper / 100 % 100) + "银";
  if (copper % 100 > 0 || words.empty()) words += std::to_string(copper % 100) + "铜";
  return words;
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
