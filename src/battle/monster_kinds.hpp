#pragma once
// The kinds of monster, read from the content data (assets/monsters/monsters.json). The maps
// give each route a figure (wolf, boar, bandit); the kind for the map and the figure gives the
// monster on it its name, level, strength, rewards, drops and pictures.
#include <string>
#include <string_view>
#include <vector>

namespace q::items {
class ItemCatalogue;
}

namespace q::battle {

struct MonsterKind {
  int id = 0;          // monsterID
  std::string map;     // the map key it lives in
  std::string figure;  // the routes' `monster` property it stands on
  std::string name;
  int level = 1;
  int maxHP = 1;
  int currentHP = 1;                         // what every battle starts from (defaults to maxHP)
  int damage = 1;                            // per hit, at least 1
  int minExperience = 0, maxExperience = 1;  // lower end included, upper excluded
  int minMoney = 0, maxMoney = 1;            // copper, likewise
  std::vector<int> drops;                    // catalogue ids of equipment and stones
  float speed = 0.02f;                       // patrol step per frame, in world units
  std::string sheet;                         // walking sheet under sprites/
  std::string battle;                        // battle frames: <battle>_1.png, _2, _3 under sprites/
  std::string face;                          // face under sprites/
};

class MonsterKinds {
 public:
  static constexpr std::string_view kPath = "monsters/monsters.json";

  // Reads and checks the text. Each problem goes into `errors` as one line naming the kind; a
  // kind with a problem is left out, so no route gets a monster that cannot be fought.
  static MonsterKinds Parse(std::string_view json, const items::ItemCatalogue& items,
                            std::vector<std::string>& errors);
  // The shipped kinds; every problem goes to the log as an error.
  static MonsterKinds Load(const items::ItemCatalogue& items);

  const std::vector<MonsterKind>& kinds() const { return kinds_; }
  // The kind for a route of `map` whose figure is `figure`, or null.
  const MonsterKind* For(std::string_view map, std::string_view figure) const;

 private:
  std::vector<MonsterKind> kinds_;
};

}  // namespace q::battle
