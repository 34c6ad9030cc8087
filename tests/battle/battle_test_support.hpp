#pragma once
// The HUD scene of the world tests with the battle added: a battle window wired as the scene
// builder wires it (hidden, BattleSystem on it), the end window, the drop maker with a sink that
// records what it is handed, and monsters made on demand. The player stands at (3, 4).
#include <string>
#include <vector>

#include "battle/battle_manager.hpp"
#include "battle/battle_system.hpp"
#include "battle/into_battle.hpp"
#include "battle/monster_move.hpp"
#include "battle/monster_reward.hpp"
#include "battle/monster_stats.hpp"
#include "world/world_test_support.hpp"

namespace q::testing {

// Frames the tests tell apart by their rect's x (no pictures are loaded headless).
Sprite Pic(float id);
float PicId(const Sprite& s);

struct MonsterValues {
  std::string name = "山林野猪";
  int level = 7;
  int damage = 2;
  int hp = 8;
  int experience = 30;  // drawn from [experience, experience + 1)
  int money = 123456;
  std::vector<MonsterDrop> drops = {{5, "桃木护符", "<color=#FFFFFF>"}};
};

struct BattleScene {
  explicit BattleScene(Engine& engine);

  HudScene hud;
  GameObject playerFigure{"PlayerFigure"}, enemyFigure{"EnemyFigure"};  // figure templates
  GameObject* window = nullptr;
  BattleSystem* system = nullptr;
  GameObject* endWindow = nullptr;
  GameObject* buttons = nullptr;
  GameObject* playerStation = nullptr;
  GameObject* enemyStation = nullptr;
  GameObject* hpValue = nullptr;
  GameObject* spValue = nullptr;
  GameObject* monsters = nullptr;  // the parent of the monsters
  Text *dialog, *playerName, *playerLevel, *enemyName, *enemyLevel, *title, *exp, *money, *reward;
  Slider *playerHp, *playerSp, *enemyHp;
  Text *enemyHpText, *enemyHit, *playerHit;  // the monster's bar numbers, the floating numbers
  MonsterReward* drops = nullptr;

  struct Drop {
    int itemId;
    Vec3 where;
    GameObject* parent;
  };
  std::vector<int> copperPaid;
  std::vector<Drop> dropped;

  BattleManager& battle() const { return *hud.battle; }
  // A monster with a trigger at `at`, listed in monsterList.
  GameObject& AddMonster(const std::string& name, Vec3 at, const MonsterValues& v = {});
};

// A test on the battle scene, signed in as 小明; the player exists after the first frame.
struct BattleTest : EngineTest {
  BattleScene scene{engine};
  BattleManager& battle = scene.battle();
  BattleSystem& system = *scene.system;

  explicit BattleTest(const std::string& nickname = "小明") {
    SignIn(nickname);
    scene.battle().reloadTime = 10;
    Frames(2);  // the player is made, then named
  }

  GameObject& player() { return scene.hud.player(); }
  PlayerStats& stats() { return scene.hud.stats(); }
  BodyType body() { return player().GetComponent<Rigidbody2D>()->bodyType; }
  // Puts the player onto the monster; the encounter comes with the next physics step.
  void Meet(GameObject& monster);
  // Frames until `done` holds, at most `limit` seconds; false if it never did.
  bool RunUntil(const std::function<bool()>& done, double limit = 30);
  // Waits for the player's turn and presses a button by its handler.
  void Attack();
  void Heal();
  bool InTurn() { return system.state == BattleState::PLAYERTURN && scene.buttons->activeSelf(); }
};

}  // namespace q::testing
