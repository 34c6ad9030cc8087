/*
 * Turns a touch between a monster's trigger and the local player into a battle. The handler first
 * rules out the cases where no fight may start, then fills the BattleManager's snapshot from both
 * sides, freezes the player's body and shows the battle window. The monster's object is switched
 * off at the end.
 */
#include "battle/into_battle.hpp"

#include "battle/arrival_grace.hpp"
#include "battle/battle_manager.hpp"
#include "battle/monster_stats.hpp"
#include "character/player_stats.hpp"
#include "engine/physics/physics.hpp"
#include "engine/services/log.hpp"
#include "session/session.hpp"

namespace q {

namespace {

// Besides the numbers and pictures, the snapshot keeps the monster's object itself, under both
// curMonster and monsterPosition.
void CopyMonster(BattleManager& b, GameObject& monster, const MonsterStats& s) {
  b.curMonster = &monster;
  b.monsterPosition = &monster;
  b.curMonsterID = s.monsterID;
  b.monsterName = s.monsterName;
  b.monsterLevel = s.monsterLevel;
  b.monsterDamage = s.monsterDamage;
  b.monsterMaxHP = s.monsterMaxHP;
  b.monsterCurrentHP = s.monsterCurrentHP;
  b.deathExperience = s.deathExperience;
  b.deathMoney = s.deathMoney;
  b.monsterSprite1 = s.monsterSprite1;
  b.monsterSprite2 = s.monsterSprite2;
  b.monsterSprite3 = s.monsterSprite3;
  b.monsterFace = s.monsterFace;
  b.battleField = s.battleField;
  b.monsterReward = s.reward;
}

// The shown name is that of the player's object; the other values come from its PlayerStats.
void CopyPlayer(BattleManager& b, GameObject& player, const PlayerStats& s) {
  b.curPlayer = &player;
  b.playerName = player.name;
  b.playerLevel = s.playerLevel;
  b.playerOccupation = s.playerOccupation;
  b.baseAgile = s.baseAgile;
  b.basePower = s.basePower;
  b.baseWise = s.baseWise;
  b.baseDamage = s.baseDamage;
  b.baseHP = s.baseHP;
  b.currentHP = s.currentHP;
  b.baseSP = s.baseSP;
  b.currentSP = s.currentSP;
  b.baseArmor = s.baseArmor;
  b.baseEvation = s.baseEvation;
  b.baseHitRate = s.baseHitRate;
  b.baseCritical = s.baseCritical;
  b.baseResisitance = s.baseResisitance;
  b.currentExp = s.currentExp;
  b.levelUpExp = s.levelUpExp;
  b.playerSprite1 = s.playerSprite1;
  b.playerSprite2 = s.playerSprite2;
  b.playerSprite3 = s.playerSprite3;
}

}  // namespace

void IntoBattle::OnTriggerEnter2D(Collider2D& other) {
  GameObject& player = other.gameObject();
  // Remote avatars and other monsters never start a battle.
  if (!IsLocalPlayer(player)) return;
  BattleManager* battle = BattleManager::instance;
  if (!battle) return;
  // Two monsters met in one physics step: the first one is fought, the second stays.
  if (battle->BattleRunning()) return;
  // A player just placed is let be (the monster goes on its way).
  if (const auto* grace = player.GetComponent<ArrivalGrace>(); grace && grace->Holds()) return;
  const MonsterStats* monster = gameObject().GetComponent<MonsterStats>();
  const PlayerStats* stats = player.GetComponent<PlayerStats>();
  // Checked before the first write, so an encounter that lacks either component leaves the
  // snapshot, the player's body and the window as they were.
  if (!monster || !stats) {
    Log::Warning("a battle with " + gameObject().name + " needs MonsterStats and PlayerStats");
    return;
  }
  // Both copies come before the window is shown, because the battle on it works from this snapshot
  // and would otherwise open on the values of an earlier fight.
  CopyMonster(*battle, gameObject(), *monster);
  CopyPlayer(*battle, player, *stats);
  battle->changeBodyType = true;
  if (auto* body = player.GetComponent<Rigidbody2D>()) body->bodyType = BodyType::Static;
  if (BattleUI) BattleUI->SetActive(true);
  battle->SyncHold();
  // The monster is deactivated and not destroyed here, so the object the snapshot refers to still
  // exists during the battle.
  gameObject().SetActive(false);
}

}  // namespace q
