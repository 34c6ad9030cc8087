/*
 * Runs one battle in its window as a chain of routines, with the figures of both sides moving on
 * their stations. OnEnable starts the set-up and the idle loops; a button starts PlayerAttack or
 * PlayerHeal, which leads to MonsterTurn, and that gives the turn back to the player. Once a hit
 * brings either side's HP to zero or below, EndBattle settles the result instead. state says whose
 * turn it is. The HP, damage and sprites of the fight live in the BattleManager snapshot, not
 * here, so the methods that need them fetch the manager first and do nothing without one.
 */
#include "battle/battle_system.hpp"

#include <algorithm>

#include "audio/play.hpp"
#include "battle/battle_manager.hpp"
#include "battle/battle_texts.hpp"
#include "battle/monster_reward.hpp"
#include "character/player_stats.hpp"
#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/text/rich_text.hpp"
#include "engine/ui/ui.hpp"
#include "world/camera/player_camera.hpp"

namespace q {

BattleSystem* BattleSystem::instance = nullptr;

namespace {

void ShowFrame(const Ref<GameObject>& figure, const Sprite& frame) {
  if (!figure) return;
  if (auto* image = figure->GetComponent<Image>()) image->sprite = frame;
}

void SetText(const Ref<GameObject>& holder, const std::string& text) {
  if (!holder) return;
  if (auto* t = holder->GetComponent<Text>()) t->text = text;
}

void MoveBy(const Ref<GameObject>& station, Vec3 by) {
  if (station) station->transform().SetPosition(station->transform().position() + by);
}

void MoveTo(const Ref<GameObject>& station, Vec3 to) {
  if (station) station->transform().SetPosition(to);
}

Vec3 PositionOf(const Ref<GameObject>& station) {
  return station ? station->transform().position() : Vec3{};
}

PlayerStats* StatsOf(const BattleManager& m) {
  return m.curPlayer ? m.curPlayer->GetComponent<PlayerStats>() : nullptr;
}

}  // namespace

void BattleSystem::Awake() {
  instance = this;
}

void BattleSystem::OnDestroy() {
  // A newer instance may already have taken the place, which this one must not clear.
  if (instance == this) instance = nullptr;
}

// The opening: both idle loops start after the set-up's first step has made the figures.
void BattleSystem::OnEnable() {
  state = BattleState::START;
  playerAnimTrueOrFalse = true;
  enemyAnimTrueOrFalse = true;
  if (battleButton) battleButton->SetActive(false);
  for (const Ref<Text>& t : {enemyHitText, playerHitText})
    if (t) t->gameObject().SetActive(false);
  StartRoutine(SetupBattle());
  RestartPlayerAnim();
  RestartEnemyAnim();
}

// A player object that goes away mid-battle takes the battle with it.
void BattleSystem::Update() {
  BattleManager* m = manager.get();
  if (m && !m->curPlayer) AbandonBattle();
}

// Ends the battle with no end window and no pay from here; state decides what happens to the
// monster. With WON, BattleManager::Update picks up reloadOrNot and starts the timed respawn.
void BattleSystem::AbandonBattle() {
  BattleManager* m = manager.get();
  Log::Warning("the player left the battle against " + (m ? m->monsterName : std::string()) +
               "; it ends without a result");
  // A monster already beaten waits for its respawn; any other goes back onto the map.
  if (m && state == BattleState::WON) m->reloadOrNot = true;
  if (m && state != BattleState::WON && m->curMonster) m->curMonster->SetActive(true);
  DestroyFigures();
  CloseBattleWindow();
}

void BattleSystem::SetPlayerHUD() {
  BattleManager* m = manager.get();
  if (!m) return;
  // The nickname is player text: it must show as typed.
  if (playerNameText) playerNameText->text = text::EscapeForMarkup(m->playerName);
  if (playerLevelText) playerLevelText->text = "Lv" + std::to_string(m->playerLevel);
  // The maxima come first, so that the values set after them are measured against this battle's
  // range and not the last one's.
  if (playerHpSlider) playerHpSlider->SetMaxValue(static_cast<float>(m->baseHP));
  if (playerSpSlider) playerSpSlider->SetMaxValue(static_cast<float>(m->baseSP));
  SetPlayerHpAndSp();
}

void BattleSystem::SetPlayerHpAndSp() {
  BattleManager* m = manager.get();
  if (!m) return;
  if (playerHpSlider) playerHpSlider->SetValue(static_cast<float>(m->currentHP));
  if (playerSpSlider) playerSpSlider->SetValue(static_cast<float>(m->currentSP));
  SetText(HPValue, std::to_string(m->currentHP) + "/" + std::to_string(m->baseHP));
  SetText(SPValue, std::to_string(m->currentSP) + "/" + std::to_string(m->baseSP));
}

void BattleSystem::SetMonsterHUD() {
  BattleManager* m = manager.get();
  if (!m) return;
  if (enemyNameText) enemyNameText->text = m->monsterName;
  if (enemyLevelText) enemyLevelText->text = "Lv" + std::to_string(m->monsterLevel);
  if (enemyFace && m->monsterFace.valid()) enemyFace->sprite = m->monsterFace;
  if (field && m->battleField.valid()) field->sprite = m->battleField;
  if (enemyHpSlider) enemyHpSlider->SetMaxValue(static_cast<float>(m->monsterMaxHP));
  SetMonsterHP();
}

void BattleSystem::SetMonsterHP() {
  BattleManager* m = manager.get();
  if (!m) return;
  if (enemyHpSlider) enemyHpSlider->SetValue(static_cast<float>(m->monsterCurrentHP));
  if (enemyHpText) enemyHpText->text = battle::HealthNumbers(m->monsterCurrentHP, m->monsterMaxHP);
}

void BattleSystem::Float(const Ref<Text>& text, RoutineId& running, std::string number,
                         Color color) {
  if (!text) return;
  // Each text has its own routine id. The running float is stopped first, or two routines would
  // set the same text's position and colour in turn.
  StopRoutine(running);
  running = StartRoutine(FloatUp(text, std::move(number), color));
}

Routine BattleSystem::FloatUp(Ref<Text> text, std::string number, Color color) {
  if (!text) co_return;
  GameObject& obj = text->gameObject();
  text->text = std::move(number);
  obj.SetActive(true);
  const double start = Engine::Current().time();
  for (;;) {
    // t runs from 0 to 1 over kFloatSeconds. The alpha is 1 up to t = 0.5, then 0.5 at t = 0.75
    // and 0 at t = 1, when the object is hidden.
    const double t = std::min(1.0, (Engine::Current().time() - start) / kFloatSeconds);
    // The text may have been destroyed during the frame just awaited, and obj with it, so this
    // must come before obj is used again.
    if (!text) co_return;
    obj.transform().SetLocalPosition({0, kFloatRise * static_cast<float>(t), 0});
    // Whole for the first half, then fading out.
    text->color = Color{color.r, color.g, color.b, static_cast<float>(std::min(1.0, 2 - 2 * t))};
    if (t >= 1) break;
    co_await NextFrame{};
  }
  obj.SetActive(false);
}

void BattleSystem::SetDialog(const std::string& line) {
  if (dialogText) dialogText->text = line;
}

// --- commands ---

void BattleSystem::OnAttackButton() {
  if (state != BattleState::PLAYERTURN) return;
  // state stays PLAYERTURN until PlayerAttack is through, so the check above does not hold off a
  // second press; the button is hidden for that time.
  if (battleButton) battleButton->SetActive(false);
  StartRoutine(PlayerAttack());
}

void BattleSystem::OnHealButton() {
  if (state != BattleState::PLAYERTURN) return;
  if (battleButton) battleButton->SetActive(false);
  StartRoutine(PlayerHeal(kHealAmount));
}

// --- opening and idle loops ---

Routine BattleSystem::SetupBattle() {
  BattleManager* m = manager.get();
  if (!m) co_return;
  DestroyFigures();
  Engine& engine = Engine::Current();
  // The figure is a child of its station, so moving the station in a lunge or a shake carries the
  // figure along.
  if (playerPrefab && playerBattleStation)
    player = &engine.Instantiate(*playerPrefab, &playerBattleStation->transform());
  if (enemyPrefab && enemyBattleStation)
    enemy = &engine.Instantiate(*enemyPrefab, &enemyBattleStation->transform());
  // The floating numbers are drawn over the figures.
  for (const Ref<Text>& t : {enemyHitText, playerHitText})
    if (t) t->transform().SetAsLastSibling();
  SetPlayerHUD();
  SetMonsterHUD();
  SetDialog(battle::OpeningLine(m->monsterName));
  co_await Wait(kOpeningSeconds);
  state = BattleState::PLAYERTURN;
  if (battleButton) battleButton->SetActive(true);
  SetDialog(std::string(battle::kPlayerTurnLine));
}

Routine BattleSystem::PlayerAnim() {
  // The manager is fetched again after each wait, as it may have gone meanwhile. A cycle lasts
  // about a second, so a cleared flag can take that long to end the loop.
  while (playerAnimTrueOrFalse) {
    if (BattleManager* m = manager.get()) ShowFrame(player, m->playerSprite1);
    co_await Wait(0.5);
    if (BattleManager* m = manager.get()) ShowFrame(player, m->playerSprite2);
    co_await Wait(0.5);
  }
}

Routine BattleSystem::EnemyAnim() {
  while (enemyAnimTrueOrFalse) {
    if (BattleManager* m = manager.get()) ShowFrame(enemy, m->monsterSprite1);
    co_await Wait(0.5);
    if (BattleManager* m = manager.get()) ShowFrame(enemy, m->monsterSprite2);
    co_await Wait(0.5);
  }
}

// An idle loop looks at its flag only once a cycle, so an old loop could still be waiting when
// the attack starts a new one; the old one is ended first, or the two would take turns.
void BattleSystem::RestartPlayerAnim() {
  StopRoutine(playerAnim_);
  playerAnim_ = StartRoutine(PlayerAnim());
}

void BattleSystem::RestartEnemyAnim() {
  StopRoutine(enemyAnim_);
  enemyAnim_ = StartRoutine(EnemyAnim());
}

// --- turns ---

bool BattleSystem::PlayerTakeDamage(int enemyDamage) {
  BattleManager* m = manager.get();
  if (!m) return false;
  // A negative damage counts as 0 and cannot heal. HP is not stopped at zero: 5 HP and 12 damage
  // leave -7, which is still a defeat.
  m->currentHP -= std::max(enemyDamage, 0);
  SetPlayerHpAndSp();
  return m->currentHP <= 0;
}

// Unlike PlayerTakeDamage this leaves the display alone; the caller follows with SetMonsterHP.
bool BattleSystem::MonsterTakeDamage(int playerDamage) {
  BattleManager* m = manager.get();
  if (!m) return false;
  m->monsterCurrentHP -= std::max(playerDamage, 0);
  return m->monsterCurrentHP <= 0;
}

void BattleSystem::MonsterHeal(int amount) {
  BattleManager* m = manager.get();
  if (!m) return;
  // The inner min caps at the maximum, the outer max keeps HP from falling: 90 of 100 plus 25
  // gives 100, while 120 of 100 stays 120.
  m->monsterCurrentHP =
      std::max(m->monsterCurrentHP, std::min(m->monsterCurrentHP + amount, m->monsterMaxHP));
}

// Moves the attacker 10 units a frame toward the other station, shifted on x, following it if it
// moves, until it is within 1 unit.
Routine BattleSystem::Lunge(Ref<GameObject> mover, Ref<GameObject> target, float offsetX) {
  if (mover) mover->transform().SetAsLastSibling();  // the attacker is drawn over the other
  // Both are tested again each frame, as either may be destroyed on the way. The step is per
  // frame, not per second: from 31 units off the distance goes to 21, 11 and 1, and the lunge
  // stops there.
  while (mover && target) {
    Vec3 at = mover->transform().position();
    Vec3 to = target->transform().position() + Vec3{offsetX, 0, 0};
    if (Vec3::Distance(at, to) <= kLungeReach) break;
    mover->transform().SetPosition(Vec3::MoveTowards(at, to, kLungeStep));
    co_await NextFrame{};
  }
}

Routine BattleSystem::PlayerAttack() {
  BattleManager* m = manager.get();
  if (!m) co_return;
  // Taken before the lunge, which moves the player's station; both stations are put back to these
  // places later.
  const Vec3 playerOldPosition = PositionOf(playerBattleStation);
  const Vec3 enemyOldPosition = PositionOf(enemyBattleStation);
  co_await Lunge(playerBattleStation, enemyBattleStation, kLungeGap);
  co_await Wait(0.3);
  playerAnimTrueOrFalse = false;
  ShowFrame(player, m->playerSprite3);
  // The HP drops at once, but the outcome waits until the moves have played out, 1.8 seconds of
  // waits later.
  const bool isDead = MonsterTakeDamage(m->baseDamage);
  audio::Play(audio::Cue::Strike);
  SetDialog(std::string(battle::kAttackLine));
  SetMonsterHP();
  Float(enemyHitText, enemyFloat_, battle::HitNumber(std::max(m->baseDamage, 0)), kHitColor);
  MoveBy(enemyBattleStation, {-15, 15, 0});
  co_await Wait(0.1);
  MoveBy(enemyBattleStation, {0, -30, 0});
  co_await Wait(0.1);
  MoveBy(enemyBattleStation, {7, 15, 0});
  co_await Wait(0.1);
  // The three shakes add up to -8 on x and 0 on y, so the station must be set back to its saved
  // place, or it would drift 8 units with each hit.
  MoveTo(enemyBattleStation, enemyOldPosition);
  co_await Wait(0.2);
  ShowFrame(player, m->playerSprite2);
  co_await Wait(0.3);
  MoveTo(playerBattleStation, playerOldPosition);
  // Set before the restart, since PlayerAnim tests it first and would end if it were false.
  playerAnimTrueOrFalse = true;
  RestartPlayerAnim();
  co_await Wait(1);
  if (isDead) {
    // Set before EndBattle starts, which quits on any state but WON or LOST.
    state = BattleState::WON;
    StartRoutine(EndBattle());
  } else {
    state = BattleState::ENEMYTURN;
    StartRoutine(MonsterTurn());
  }
}

Routine BattleSystem::MonsterTurn() {
  BattleManager* m = manager.get();
  if (!m) co_return;
  SetDialog(std::string(battle::kEnemyTurnLine));
  co_await Wait(1);
  const Vec3 playerOldPosition = PositionOf(playerBattleStation);
  const Vec3 enemyOldPosition = PositionOf(enemyBattleStation);
  co_await Lunge(enemyBattleStation, playerBattleStation, -kLungeGap);
  co_await Wait(0.3);
  enemyAnimTrueOrFalse = false;
  ShowFrame(enemy, m->monsterSprite3);
  const bool isDead = PlayerTakeDamage(m->monsterDamage);
  audio::Play(audio::Cue::Strike);
  Float(playerHitText, playerFloat_, battle::HitNumber(std::max(m->monsterDamage, 0)), kHitColor);
  MoveBy(playerBattleStation, {15, -15, 0});
  co_await Wait(0.1);
  MoveBy(playerBattleStation, {0, 30, 0});
  co_await Wait(0.1);
  MoveBy(playerBattleStation, {-7, -15, 0});
  co_await Wait(0.1);
  MoveTo(playerBattleStation, playerOldPosition);
  co_await Wait(0.2);
  ShowFrame(enemy, m->monsterSprite2);
  co_await Wait(0.3);
  MoveTo(enemyBattleStation, enemyOldPosition);
  enemyAnimTrueOrFalse = true;
  RestartEnemyAnim();
  co_await Wait(1);
  if (isDead) {
    state = BattleState::LOST;
    StartRoutine(EndBattle());
  } else {
    // state goes back to PLAYERTURN before the button shows, as a press is dropped in any other
    // state.
    state = BattleState::PLAYERTURN;
    SetDialog(std::string(battle::kPlayerTurnLine));
    if (battleButton) battleButton->SetActive(true);
  }
}

// A heal never lowers HP: a player above the maximum (equipment taken off) keeps what they have.
Routine BattleSystem::PlayerHeal(int amount) {
  BattleManager* m = manager.get();
  if (!m) co_return;
  // Kept to show the HP really gained: 95 of 100 with an amount of 20 floats a gain of 5, and a
  // full bar a gain of 0.
  const int before = m->currentHP;
  m->currentHP = std::max(m->currentHP, std::min(m->currentHP + amount, m->baseHP));
  SetPlayerHpAndSp();
  audio::Play(audio::Cue::Heal);
  SetDialog(std::string(battle::kHealLine));
  Float(playerHitText, playerFloat_, battle::HealNumber(m->currentHP - before), kHealColor);
  co_await Wait(2);
  state = BattleState::ENEMYTURN;
  StartRoutine(MonsterTurn());
}

// --- the end ---

Routine BattleSystem::EndBattle() {
  BattleManager* m = manager.get();
  if (!m || (state != BattleState::WON && state != BattleState::LOST)) co_return;
  const bool won = state == BattleState::WON;
  SetDialog(std::string(won ? battle::kWonTitle : battle::kLostTitle));
  PlayerStats* stats = StatsOf(*m);
  // The world HP is refilled to the battle's maximum after a defeat as well as after a win.
  if (stats) stats->currentHP = m->baseHP;
  if (won) {
    const std::optional<MonsterDrop> dropped = PayOut(*m, stats);
    ShowEndLines(battle::VictoryLines(m->deathExperience, m->deathMoney, dropped));
    feed(battle::VictoryFeedLine(m->monsterName, m->deathExperience, m->deathMoney));
  } else {
    Revive(*m);
    ShowEndLines(battle::DefeatLines());
    feed(battle::DefeatFeedLine(m->monsterName));
  }
  co_await Wait(1);
  if (endBattleUI) endBattleUI->SetActive(true);
  audio::Play(won ? audio::Cue::Win : audio::Cue::Loss);
  // BattleManager::Update acts on this flag and the next: it starts the respawn wait of hidden
  // monsters and closes the end window after kEndWindowSeconds.
  if (won) m->reloadOrNot = true;
  m->closeOrNot = true;
  co_await Wait(1);
  // A monster that won comes back without the respawn wait; Revive has already dealt with the
  // player's place by now.
  if (!won && m->curMonster) m->curMonster->SetActive(true);
  DestroyFigures();
  // Comes last, because BattleManager::Update takes the hidden window as its sign to release the
  // player's body when changeBodyType is set.
  CloseBattleWindow();
}

std::optional<MonsterDrop> BattleSystem::PayOut(const BattleManager& m, PlayerStats* stats) {
  MonsterReward* drop = drops.get();
  // Reward runs before dropped is read below. Without a drop component neither happens, and the
  // copper goes unpaid too, with a warning.
  if (drop) drop->Reward();
  if (stats) stats->currentExp += m.deathExperience;
  if (drop && drop->sink.addCopper) {
    drop->sink.addCopper(m.deathMoney);
  } else {
    Log::Warning("no bag is connected; " + std::to_string(m.deathMoney) +
                 " copper of the battle are not paid");
  }
  Log::Info("战斗结束，获得" + std::to_string(m.deathMoney) + "铜钱和" +
            std::to_string(m.deathExperience) + "经验。");
  return drop ? drop->dropped() : std::optional<MonsterDrop>{};
}

void BattleSystem::Revive(const BattleManager& m) {
  if (m.curPlayer && m.revivePlace)
    m.curPlayer->transform().SetPosition(m.revivePlace->transform().position());
  // The bounds belong to the revive place, so they change together with the player's position.
  if (PlayerCamera* camera = PlayerCamera::instance)
    camera->SetBounds(m.reviveCameraMaxPostion, m.reviveCameraMinPostion);
}

void BattleSystem::ShowEndLines(const battle::EndWindowLines& lines) {
  if (title) title->text = lines.title;
  if (exp) exp->text = lines.exp;
  if (money) money->text = lines.money;
  if (reward) reward->text = lines.reward;
}

void BattleSystem::DestroyFigures() {
  Engine& engine = Engine::Current();
  if (GameObject* p = player.get()) engine.Destroy(*p);
  if (GameObject* e = enemy.get()) engine.Destroy(*e);
  // Cleared so that a further call finds nothing to destroy.
  player = nullptr;
  enemy = nullptr;
}

void BattleSystem::CloseBattleWindow() {
  if (BattleUI) BattleUI->SetActive(false);
}

}  // namespace q
