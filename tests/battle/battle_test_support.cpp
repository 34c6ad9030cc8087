/*
 * Builds a complete battle world in code for the battle tests and drives it frame by frame. The
 * constructor makes the windows and figures, hands them to the battle system and the HUD, and
 * diverts the spoils into lists the tests can read. Monsters are added afterwards, and the
 * fixture's helpers then start a fight by moving the player and press the buttons only when it is
 * the player's turn.
 */
#include "battle_test_support.hpp"

#include "engine/physics/physics.hpp"

namespace q::testing {

using ui::Place;

// The id travels in the rectangle's x, so a test can tell which picture is shown without loading
// an image. PicId reads it back.
Sprite Pic(float id) {
  Sprite s;
  s.rect = {id, 0, 1, 1};
  return s;
}

float PicId(const Sprite& s) {
  return s.rect.x;
}

namespace {
Text& AText(GameObject& parent, const char* name) {
  return ui::MakeText(parent, name, Place::Center({}, {300, 40}), "");
}
}  // namespace

BattleScene::BattleScene(Engine& engine) : hud(engine) {
  PlayerStats& sheet = *hud.playerTemplate.GetComponent<PlayerStats>();
  // The player's pictures are 1 to 3 and a monster's 11 to 13, so an id tells both the side and
  // the picture.
  sheet.playerSprite1 = Pic(1);
  sheet.playerSprite2 = Pic(2);
  sheet.playerSprite3 = Pic(3);
  for (GameObject* figure : {&playerFigure, &enemyFigure}) {
    figure->AddComponent<RectTransform>();
    figure->AddComponent<Image>();
  }

  GameObject& canvas = ui::MakeCanvas("Battle", 15);
  window = &ui::MakePanel(canvas, "BattleUI", Place::Fill()).gameObject();
  GameObject& w = *window;
  playerStation = &ui::MakeObject(w, "PlayerStation", Place::Center({400, 0}, {192, 192}));
  enemyStation = &ui::MakeObject(w, "EnemyStation", Place::Center({-400, 0}, {192, 192}));
  buttons = &ui::MakeObject(w, "BattleButton", Place::Center({0, -400}, {600, 100}));
  dialog = &AText(w, "Dialog");
  playerName = &AText(w, "PlayerName");
  playerLevel = &AText(w, "PlayerLevel");
  enemyName = &AText(w, "EnemyName");
  enemyLevel = &AText(w, "EnemyLevel");
  hpValue = &AText(w, "HPValue").gameObject();
  spValue = &AText(w, "SPValue").gameObject();
  playerHp = &ui::MakeSlider(w, "PlayerHp", Place::Center({}, {300, 30}));
  playerSp = &ui::MakeSlider(w, "PlayerSp", Place::Center({}, {300, 30}));
  enemyHp = &ui::MakeSlider(w, "EnemyHp", Place::Center({}, {300, 30}));
  enemyHpText = &AText(enemyHp->gameObject(), "EnemyHpValue");
  enemyHit = &AText(*enemyStation, "EnemyHitNumber");
  playerHit = &AText(*playerStation, "PlayerHitNumber");
  buttons->SetActive(false);
  // Both windows start hidden, as a battle has yet to begin.
  w.SetActive(false);
  system = &w.AddComponent<BattleSystem>();

  // A child of the canvas, not of the battle window, so it can stay open after the battle window
  // is hidden.
  endWindow = &ui::MakePanel(canvas, "EndBattleUI", Place::Center({}, {900, 600})).gameObject();
  title = &AText(*endWindow, "Title");
  exp = &AText(*endWindow, "Exp");
  money = &AText(*endWindow, "Money");
  reward = &AText(*endWindow, "Reward");
  endWindow->SetActive(false);

  BattleSystem& b = *system;
  b.BattleUI = window;
  b.dialogText = dialog;
  b.battleButton = buttons;
  b.playerPrefab = playerFigure;
  b.playerNameText = playerName;
  b.playerLevelText = playerLevel;
  b.playerBattleStation = playerStation;
  b.playerHpSlider = playerHp;
  b.playerSpSlider = playerSp;
  b.HPValue = hpValue;
  b.SPValue = spValue;
  b.enemyPrefab = enemyFigure;
  b.enemyBattleStation = enemyStation;
  b.enemyNameText = enemyName;
  b.enemyLevelText = enemyLevel;
  b.enemyHpSlider = enemyHp;
  b.enemyHpText = enemyHpText;
  b.enemyHitText = enemyHit;
  b.playerHitText = playerHit;
  b.endBattleUI = endWindow;
  b.title = title;
  b.exp = exp;
  b.money = money;
  b.reward = reward;
  battle().BattleUI = window;
  battle().endBattleUI = endWindow;

  drops = &battle().gameObject().AddComponent<MonsterReward>();
  // Both parts are filled in before Connect runs; keep that order when adding another.
  hud.parts.battleSystem = system;
  hud.parts.reward = drops;
  hud.Connect();
  // The spoils are the tests' to see: the bag and the pickups stand outside this world.
  drops->sink.addCopper = [this](int c) { copperPaid.push_back(c); };
  drops->sink.dropItem = [this](int id, Vec3 where, GameObject* parent) {
    dropped.push_back({id, where, parent});
  };
  monsters = &engine.CreateObject("Monsters");
}

// The object's name and the monster's displayed name are separate: the first comes from the
// argument, the second from the values.
GameObject& BattleScene::AddMonster(const std::string& name, Vec3 at, const MonsterValues& v) {
  GameObject& m = Engine::Current().CreateObject(name, &monsters->transform());
  // Hidden while it is filled in, because the rewards are drawn on every appearance. Showing it
  // before the ranges are set would draw from the wrong ones.
  m.SetActive(false);
  m.transform().SetPosition(at);
  auto& box = m.AddComponent<BoxCollider2D>();
  box.isTrigger = true;
  box.size = {1, 0.7f};
  auto& s = m.AddComponent<MonsterStats>();
  s.monsterID = 9;
  s.monsterName = v.name;
  s.monsterLevel = v.level;
  s.monsterDamage = v.damage;
  s.monsterMaxHP = v.hp;
  s.monsterCurrentHP = v.hp;
  s.minExperience = v.experience;
  // The upper end is excluded from the draw, so a range of 30 to 31 yields 30 each time and the
  // tests can expect exact rewards. Money works the same way.
  s.maxExperience = v.experience + 1;
  s.minMoney = v.money;
  s.maxMoney = v.money + 1;
  s.monsterSprite1 = Pic(11);
  s.monsterSprite2 = Pic(12);
  s.monsterSprite3 = Pic(13);
  s.reward = v.drops;
  m.AddComponent<IntoBattle>().BattleUI = window;
  m.SetActive(true);
  battle().monsterList.emplace_back(&m);
  return m;
}

// Puts the player right on the monster's trigger box, then runs one frame for the contact to be
// noticed.
void BattleTest::Meet(GameObject& monster) {
  player().transform().SetPosition(monster.transform().position());
  Frame();
}

// Tests the condition before running a frame, so one that already holds costs no time. The limit
// is in engine seconds, not real ones, and the last frame may pass it; the condition is still
// tested after that frame.
bool BattleTest::RunUntil(const std::function<bool()>& done, double limit) {
  const double until = engine.time() + limit;
  while (!done()) {
    if (engine.time() > until) return false;
    Frame();
  }
  return true;
}

void BattleTest::Attack() {
  // A failed ASSERT leaves only this helper, so the button is not pressed out of turn, but the
  // calling test goes on.
  ASSERT_TRUE(RunUntil([&] { return InTurn(); }));
  system.OnAttackButton();
}

void BattleTest::Heal() {
  ASSERT_TRUE(RunUntil([&] { return InTurn(); }));
  system.OnHealButton();
}

}  // namespace q::testing
