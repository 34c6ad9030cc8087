/*
 * Turns a level or an amount of gold into a title by scanning a table of bands, and words the
 * level-up notice.
 */
#include "character/role_titles.hpp"

namespace q::character {

namespace {
struct Band {
  long long from;  // the band's lowest value
  std::string_view title;
};

// Highest band first; the first band whose lower end is reached names the title.
constexpr Band kLevelBands[] = {
    {70, "开山鼻祖"}, {65, "超越极限"}, {60, "登峰造极"}, {55, "江湖侠隐"},
    {50, "炉火纯青"}, {45, "了然于胸"}, {40, "江湖枭雄"}, {30, "名震江湖"},
    {25, "出人头地"}, {15, "初露锋芒"}, {10, "小试牛刀"}, {5, "初学乍练"},
};
constexpr Band kMoneyBands[] = {
    {200000, "富可敌国"}, {150000, "富甲一方"}, {100000, "富商巨贾"},
    {50000, "家财万贯"},  {10000, "腰缠万贯"},  {1000, "财运亨通"},
    {500, "理财有方"},    {100, "生财有道"},    {10, "衣食无忧"},
};

// Relies on the tables' descending order, since the first match wins: level 33 fails 70 down to 40
// and stops at 30. A value under the last band, such as level 4 or 9 gold, gets lowest.
template <std::size_t N>
std::string_view Pick(const Band (&bands)[N], long long value, std::string_view lowest) {
  for (const Band& b : bands)
    if (value >= b.from) return b.title;
  return lowest;
}
}  // namespace

std::string LevelUpNotice(int level) {
  return "等级提升至" + std::to_string(level) + "级！";
}

std::string_view LevelTitle(int playerLevel) {
  return Pick(kLevelBands, playerLevel, "不堪一击");
}

std::string_view MoneyTitle(long long gold) {
  return Pick(kMoneyBands, gold, "一贫如洗");
}

}  // namespace q::character
