#pragma once
// The turn-based battle, on the battle window: the opening, both HUDs, the attack and heal
// turns, the monster's turn, the lunges and the end of the battle (the payout, the end window's
// lines, the feed line, the revive). It works on the snapshot of the BattleManager the scene
// hands in; hiding the window ends every routine here.
#include <optional>
#include <string>

#include "battle/battle_state.hpp"
#include "battle/battle_texts.hpp"
#include "battle/monster_stats.hpp"
#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/render/sprite.hpp"
#include "engine/services/wired.hpp"
#include "world/feed/system_feed.hpp"

namespace q {

class BattleManager;
class Image;
class MonsterReward;
class PlayerStats;
class Slider;
class Text;

class BattleSystem : public Component {
 public:
  Q_CLONEABLE(BattleSystem)

  static BattleSystem* instance;

  static constexpr double kOpeningSeconds = 2;
  static constexpr int kHealAmount = 5;
  static constexpr float kLungeStep = 10;  // units per frame
  static constexpr float kLungeReach = 1;  // a lunge ends this close to its target
  static constexpr float kLungeGap = 100;  // the attacker stops this far short of the other

  Ref<GameObject> BattleUI;  // the battle window
  BattleState state = BattleState::START;
  Ref<Text> dialogText;          // the one-line message
  Ref<GameObject> battleButton;  // holds the attack and heal buttons

 private:
  bool playerAnimTrueOrFalse = true;  // the idle loops go on while set
  bool enemyAnimTrueOrFalse = true;
  Ref<GameObject> player;  // the battle figures of the running battle
  Ref<GameObject> enemy;

 public:
  Ref<GameObject> playerPrefab;  // figure templates, each with an Image
  Ref<Text> playerNameText;
  Ref<Text> playerLevelText;            // the player's level beside the name
  Ref<GameObject> playerBattleStation;  // the figure is made as its child; lunges move it
  Ref<Slider> playerHpSlider;
  Ref<Slider> playerSpSlider;
  Ref<GameObject> HPValue;  // carries a Text
  Ref<GameObject> SPValue;  // carries a Text
  Ref<GameObject> enemyPrefab;
  Ref<GameObject> enemyBattleStation;
  Ref<Text> enemyNameText;
  Ref<Text> enemyLevelText;
  Ref<Slider> enemyHpSlider;
  Ref<Text> enemyHpText;  // the numbers on the monster's bar
  Ref<Image> enemyFace;   // the monster's face on its HUD
  Ref<Image> field;       // the background, that of the map where the battle happens
  // The numbers that float up from each figure as a hit or a heal lands (hidden between).
  Ref<Text> enemyHitText;
  Ref<Text> playerHitText;
  static constexpr double kFloatSeconds = 0.9;
  static constexpr float kFloatRise = 90;  // canvas units
  static constexpr Color kHitColor{1, 0.35f, 0.25f, 1};
  static constexpr Color kHealColor{0.35f, 1, 0.45f, 1};
  Ref<GameObject> endBattleUI;
  Ref<Text> title, exp, money, reward;  // the end window's four lines
  // Handed in by the scene.
  Part<BattleManager> manager{"BattleSystem: the battle's bookkeeping"};
  Part<MonsterReward> drops{"BattleSystem: the monster's reward"};
  FeedWriter feed{"BattleSystem: the system feed"};

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

  void SetPlayerHUD();
  void SetMonsterHUD();
  void SetPlayerHpAndSp();
  void SetMonsterHP();

  // Bound to the two buttons; only in the player's turn.
  void OnAttackButton();
  void OnHealButton();

  Routine SetupBattle();
  Routine PlayerAnim();
  Routine EnemyAnim();
  Routine PlayerAttack();
  Routine PlayerHeal(int amount);
  Routine MonsterTurn();
  Routine EndBattle();

  // Hits never heal: a damage below zero counts as zero.
  bool PlayerTakeDamage(int enemyDamage);
  bool MonsterTakeDamage(int playerDamage);
  void MonsterHeal(int amount);

  GameObject* playerFigure() const { return player.get(); }
  GameObject* enemyFigure() const { return enemy.get(); }

 private:
  Routine Lunge(Ref<GameObject> mover, Ref<GameObject> target, float offsetX);
  void SetDialog(const std::string& line);
  void RestartPlayerAnim();
  void RestartEnemyAnim();
  void DestroyFigures();
  void CloseBattleWindow();
  // The end of a won battle: the drop, the experience and the money; gives the drop.
  std::optional<MonsterDrop> PayOut(const BattleManager& m, PlayerStats* stats);
  // The beaten player goes to the revive place, the camera to its bounds.
  void Revive(const BattleManager& m);
  void ShowEndLines(const battle::EndWindowLines& lines);
  void AbandonBattle();
  // Floats `number` up from where `text` rests and fades it; a new number on the same text
  // replaces the one still rising.
  void Float(const Ref<Text>& text, RoutineId& running, std::string number, Color color);
  static Routine FloatUp(Ref<Text> text, std::string number, Color color);

  RoutineId playerAnim_ = 0;  // the running idle loops, so a new one replaces the old
  RoutineId enemyAnim_ = 0;
  RoutineId enemyFloat_ = 0;
  RoutineId playerFloat_ = 0;
};

}  // namespace q
