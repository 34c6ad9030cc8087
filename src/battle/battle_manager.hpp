#pragma once
// The world scene's battle bookkeeping: the snapshot of the met monster and the player for the
// running battle, the monsters' respawns, the closing of the end window, the release of the
// player's body after a battle and the place a beaten player is sent back to. Always active.
#include <string>
#include <vector>

#include "battle/monster_stats.hpp"
#include "engine/core/component.hpp"
#include "engine/render/sprite.hpp"
#include "engine/services/wired.hpp"

namespace q {

class BattleManager : public Component {
 public:
  Q_CLONEABLE(BattleManager)

  static BattleManager* instance;

  static constexpr float kEndWindowSeconds = 4;

  // --- the battle snapshot, overwritten at each encounter ---
  Ref<GameObject> curMonster;  // the met monster's object (the one carrying IntoBattle)
  int curMonsterID = 0;
  std::string monsterName;
  int monsterLevel = 0;
  Ref<GameObject> monsterPosition;  // the monster's object; the drop lands beside it
  int monsterDamage = 0;
  int monsterMaxHP = 0;
  int monsterCurrentHP = 0;  // the monster's HP in this battle
  int deathExperience = 0;
  int deathMoney = 0;  // copper
  Sprite monsterSprite1, monsterSprite2, monsterSprite3;
  Sprite monsterFace;
  Sprite battleField;                      // the background of the met monster's map
  std::vector<MonsterDrop> monsterReward;  // the met monster's drop list
  Ref<GameObject> curPlayer;               // the player's world object
  std::string playerName;                  // the nickname
  int playerLevel = 0;
  std::string playerOccupation;
  int baseAgile = 0, basePower = 0, baseWise = 0;
  int baseDamage = 0;  // damage of each player hit
  int baseHP = 0;      // the HP bar's maximum and the cap of healing
  int currentHP = 0;   // the player's HP in this battle
  int baseSP = 0;
  int currentSP = 0;  // shown only
  int baseArmor = 0;
  float baseEvation = 0, baseHitRate = 0, baseCritical = 0;
  int baseResisitance = 0;
  int currentExp = 0, levelUpExp = 0;
  Sprite playerSprite1, playerSprite2, playerSprite3;

  // --- respawns, windows and the player's body ---
  std::vector<Ref<GameObject>> monsterList;  // every monster of the scene
  Ref<GameObject> BattleUI;                  // the battle window
  Ref<GameObject> endBattleUI;               // the end-of-battle window
  bool reloadOrNot = true;                   // a respawn check is due
  bool closeOrNot = true;                    // the end window is to be closed once it shows
  bool changeBodyType = false;  // the player's body is to be released once the window hides
  float reloadTime = 20;        // seconds from a respawn check to the monster's return
  // Where a beaten player is put, with the camera bounds that go with it. Map exits reassign
  // all three together.
  Ref<GameObject> revivePlace;
  Ref<GameObject> reviveCameraMaxPostion;
  Ref<GameObject> reviveCameraMinPostion;
  // The hold on the local player's movement, which lives in the world: set while a battle runs
  // (BattleRunning), connected by the scene.
  Wired<void(bool held)> holdPlayer{"BattleManager: the hold on the player's movement"};

  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Assigns the revive place and its camera bounds at once.
  void SetRevivePlace(Ref<GameObject> place, Ref<GameObject> cameraMax, Ref<GameObject> cameraMin);

  // From an encounter until the player's body is dynamic again. Encounters during it are
  // ignored and the player does not walk.
  bool BattleRunning() const;
  // Sets or lifts the hold on the player's movement as BattleRunning says; wherever that may have
  // changed (an encounter, the end of the release, every frame) this is called.
  void SyncHold();

  Routine ReloadMonster(int whichMonster);
  void CloseEndBattleUI();
  Routine ChangeBodyType();

 private:
  bool RespawnPending(const GameObject& monster) const;

  std::vector<Ref<GameObject>> pendingRespawns_;  // monsters with a ReloadMonster under way
  bool releasingBody_ = false;                    // ChangeBodyType has started, not finished
  bool holding_ = false;                          // what the hold was last set to
  RoutineId closeCall_ = 0;
};

}  // namespace q
