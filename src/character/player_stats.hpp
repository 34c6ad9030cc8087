#pragma once
// The local player's character sheet, on the player's template next to its movement. It names
// the player after the nickname, starts the load when the player starts and the save when the
// player goes (through the hooks the scene connects to the save), raises the level from the
// experience, shows the role title, and derives the base stats from the equipment totals every
// frame.
#include <functional>
#include <string>

#include "engine/core/component.hpp"
#include "engine/render/sprite.hpp"
#include "engine/services/wired.hpp"

namespace q {

// The values below are the template's: those of a new character without a save file and
// without equipment (the base stats are the fixed base a character has without equipment).
class PlayerStats : public Component {
 public:
  Q_CLONEABLE(PlayerStats)

  static constexpr int kMaxLevel = 70;

  int playerLevel = 1;  // 70 at most
  std::string playerOccupation = "侠客";
  int baseAgile = 1;
  int basePower = 1;
  int baseWise = 1;
  int baseDamage = 4;  // damage per hit in battle
  int baseHP = 10;     // maximum health
  int currentHP = 10;
  int baseSP = 5;  // maximum mana
  int currentSP = 5;
  int baseArmor = 0;
  float baseEvation = 0;
  float baseHitRate = 0;
  float baseCritical = 0;
  int baseResisitance = 0;
  int currentExp = 0;   // gathered toward the next level
  int levelUpExp = 10;  // needed for the next level: level × level × 10
  Sprite playerSprite1, playerSprite2, playerSprite3;  // battle frames
  Ref<GameObject> roleName;   // carries the Text with the name above the figure
  Ref<GameObject> roleTitle;  // carries the Text with the role title
  // The player's start (after the naming, before a player saved in the dungeon is sent to town)
  // and its going: the scene connects them to loading and writing the save.
  Wired<void()> onStart{"PlayerStats: the load when the player starts"};
  Wired<void()> onGone{"PlayerStats: the save when the player goes"};
  // Told the new level each time the experience raises it (the HUD's notice); may be empty.
  std::function<void(int level)> levelledUp;

 private:
  std::string titleStats;  // copy of UIManager's title kind, taken every frame

 public:
  // Names the player's object and its label after the session's nickname (so that the HUD
  // and the triggers that react to the local player find it), runs onStart (the load), and
  // sends a player saved inside the dungeon back to town.
  void Start() override;
  // LevelUp, RefreshRoleTitle, then the base stats from the equipment totals.
  void Update() override;
  // Leaving the scene or quitting runs onGone (the save).
  void OnDestroy() override;

  // At most one level a frame: levelUpExp = level × level × 10 is spent when it is reached.
  void LevelUp();
  // The title above the figure by the title kind of the HUD: "level" or "money".
  void RefreshRoleTitle();
  // The base stats from the equipment window's totals (a loaded game derives them at once, so
  // that the first frame's encounter already counts the equipment).
  void DeriveBaseStats();

 private:
  void LeaveDungeon();
};

}  // namespace q
