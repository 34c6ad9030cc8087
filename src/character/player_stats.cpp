/*
 * Keeps the player's sheet current by polling: every frame it may spend experience on a level,
 * words the title anew and copies the equipment totals into the base stats, so this class needs no
 * notice when equipment or gold changes. While an equipment window exists, a base stat set
 * elsewhere lasts only until the next frame. The start has a fixed order: name, load hook, then
 * the dungeon check on the resulting position.
 */
#include "character/player_stats.hpp"

#include <algorithm>
#include <limits>

#include "audio/play.hpp"
#include "character/role_titles.hpp"
#include "engine/text/rich_text.hpp"
#include "engine/ui/text.hpp"
#include "items/equipment_manager.hpp"
#include "items/inventory_manager.hpp"
#include "session/session.hpp"
#include "world/camera/player_camera.hpp"
#include "world/hud/ui_manager.hpp"

namespace q {

void PlayerStats::Start() {
  const std::string nickname = Session::Current().nickname;
  gameObject().name = nickname;
  if (roleName)
    if (Text* label = roleName->GetComponent<Text>())
      // A nickname shows as typed: mark-up in it must not change the label.
      label->text = label->richText ? text::EscapeForMarkup(nickname) : nickname;
  onStart();
  LeaveDungeon();
}

void PlayerStats::LeaveDungeon() {
  UIManager* ui = UIManager::instance;
  if (!ui || !ui->playerPosition || !ui->InDungeon(transform().position())) return;
  transform().SetPosition(ui->playerPosition->transform().position());
  if (PlayerCamera* camera = PlayerCamera::instance)
    camera->SetBounds(ui->cameraMaxPosition, ui->cameraMinPosition);
}

void PlayerStats::Update() {
  LevelUp();
  RefreshRoleTitle();
  DeriveBaseStats();
}

void PlayerStats::OnDestroy() {
  onGone();
}

// At level 3 the need is 10 × 3 × 3 = 90: 100 experience gives level 4 and leaves 10. At level 70
// the 49000 are still spent when reached, but 71 is clamped back to 70, so neither the sound nor
// levelledUp follows.
void PlayerStats::LevelUp() {
  const long long need = 10LL * playerLevel * playerLevel;
  levelUpExp = static_cast<int>(std::min<long long>(need, std::numeric_limits<int>::max()));
  const int was = playerLevel;
  if (currentExp >= levelUpExp) {
    playerLevel += 1;
    currentExp -= levelUpExp;
    if (playerLevel <= kMaxLevel) audio::Play(audio::Cue::LevelUp);
  }
  if (playerLevel > kMaxLevel) playerLevel = kMaxLevel;
  if (playerLevel > was && levelledUp) levelledUp(playerLevel);
}

void PlayerStats::RefreshRoleTitle() {
  // Without a UIManager the last copied kind stays in force.
  if (UIManager* ui = UIManager::instance) titleStats = ui->titleStats;
  Text* title = roleTitle ? roleTitle->GetComponent<Text>() : nullptr;
  if (!title) return;
  if (titleStats == "level") {
    title->color = character::kLevelTitleColor;
    title->text = character::LevelTitle(playerLevel);
  } else if (titleStats == "money") {
    const InventoryManager* bag = InventoryManager::instance;
    title->color = character::kMoneyTitleColor;
    title->text = character::MoneyTitle(bag ? bag->gold : 0);
  }
}

void PlayerStats::DeriveBaseStats() {
  // A scene without the equipment window leaves the sheet as it was made.
  const EquipmentManager* e = EquipmentManager::instance;
  if (!e) return;
  // Adds in 64 bits and caps at the int maximum, so a huge total cannot wrap to a negative stat.
  auto plus = [](int sum, int base) {
    return static_cast<int>(
        std::min<long long>(static_cast<long long>(sum) + base, std::numeric_limits<int>::max()));
  };
  baseAgile = plus(e->sumAgile, 1);
  basePower = plus(e->sumPower, 1);
  baseWise = plus(e->sumWise, 1);
  baseDamage = plus(e->sumDamage, 4);
  baseHP = plus(e->sumHP, 10);
  baseSP = plus(e->sumSP, 5);
  baseArmor = e->sumArmor;
  baseEvation = e->sumEvation;
  baseHitRate = e->sumHitRate;
  baseCritical = e->sumCritical;
  baseResisitance = e->sumResistance;
}

}  // namespace q
