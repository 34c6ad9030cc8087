#pragma once
// A monster's battle values, on the monster's scene object next to its patrol and its
// encounter trigger. The rewards are drawn anew each time the object is shown, so every
// appearance pays its own amount.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/render/sprite.hpp"

namespace q {

// One item a monster may drop: its catalogue id, and the name and colour tag the end window
// shows for it.
struct MonsterDrop {
  int itemId = 0;
  std::string name;
  std::string color;  // opening colour tag of the item
};

class MonsterStats : public Component {
 public:
  Q_CLONEABLE(MonsterStats)

  int monsterID = 0;
  std::string monsterName;
  int monsterLevel = 1;
  int monsterDamage = 1;     // damage of each of its hits
  int monsterMaxHP = 1;      // the HP bar's maximum
  int monsterCurrentHP = 1;  // every battle starts from it; battles never write it back
  int deathExperience = 0;   // drawn when the object is shown
  int deathMoney = 0;        // copper, drawn when the object is shown
  Sprite monsterSprite1, monsterSprite2;  // the battle figure's idle frames
  Sprite monsterSprite3;                  // its strike frame
  Sprite monsterFace;                     // shown on its battle HUD
  Sprite battleField;                     // the battle's background: that of its map

  // Reward ranges: the lower end included, the upper excluded. Each kind of monster brings its
  // own from the content data.
  int minExperience = 500, maxExperience = 3500;
  int minMoney = 0, maxMoney = 400000;
  // What a won battle may drop, each equally likely.
  std::vector<MonsterDrop> reward;

  void OnEnable() override;
};

}  // namespace q
