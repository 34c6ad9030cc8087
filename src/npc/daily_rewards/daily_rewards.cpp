/*
 * Grants the daily chest through an offer to DialogServices: Awake registers the click handler,
 * and DialogServices::Run calls it with the window in use. The handler checks the date, draws a
 * template and tries the bag; only then does it stamp the date, hide the button and save. Every
 * earlier return therefore leaves the stored date as it was.
 */
#include "npc/daily_rewards/daily_rewards.hpp"

#include <string>

#include "engine/services/date_time.hpp"
#include "engine/services/log.hpp"
#include "engine/services/random.hpp"
#include "engine/text/rich_text.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text.hpp"
#include "items/inventory_manager.hpp"
#include "items/treasure_chest.hpp"
#include "npc/dialog_services.hpp"
#include "npc/dialog_system.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "world/hud/ui_manager.hpp"

namespace q {

DailyRewards* DailyRewards::instance = nullptr;

namespace {

constexpr std::string_view kAlreadyGot = "今日已领取。";
constexpr std::string_view kAlreadyGotLabel = "你今天已经领取过了，明天再来吧。";
constexpr std::string_view kBagFull = "背包已满。";
constexpr std::string_view kFeedBagFull = "\n[系]背包已满。";

void SetChestText(std::string_view text) {
  UIManager* ui = UIManager::instance;
  if (ui && ui->gotChestText) ui->gotChestText->text = std::string(text);
}

void HideButton(DialogSystem& window) {
  if (window.dailyRewardsBtn) window.dailyRewardsBtn->gameObject().SetActive(false);
}

}  // namespace

void DailyRewards::Awake() {
  instance = this;
  DialogServices::Offer(DialogService::DailyRewards, *this,
                        [this](DialogSystem& window) { DailyRewardsBtnClicked(window); });
}

void DailyRewards::OnDestroy() {
  DialogServices::Withdraw(DialogService::DailyRewards, *this);
  // Another component may have taken over instance since; its registration must survive this one's
  // end.
  if (instance == this) instance = nullptr;
}

void DailyRewards::DailyRewardsBtnClicked(DialogSystem& window) {
  GameSLManager* save = this->save.get();
  InventoryManager* bag = this->bag.get();
  if (!save || !bag) {
    Log::Error("每日宝箱无法发放：存档或背包不存在。");
    return;
  }
  const DateTime today = DateTime::Today();
  // A stored date later than today also refuses, so after the clock is set back from the 10th to
  // the 8th nothing is given until the 11th.
  if (!(today > save->gotChestTime)) {
    SetChestText(kAlreadyGot);
    // ChangeTextLabelForNotGotDailyRewards
    window.WriteAfterManualBreak(std::string(kAlreadyGotLabel));
    HideButton(window);
    return;
  }

  if (chest.empty()) {
    Log::Error("每日宝箱无法发放：没有宝箱模板。");
    return;
  }
  randomNum_ = Random::Range(0, static_cast<int>(chest.size()));
  const GameObject* tmpl = chest[static_cast<std::size_t>(randomNum_)].get();
  const TreasureChest* kind = tmpl ? tmpl->GetComponent<TreasureChest>() : nullptr;
  if (!kind) {
    Log::Error("每日宝箱无法发放：第 " + std::to_string(randomNum_) + " 个宝箱模板不是宝箱。");
    return;
  }
  // The bag comes before the date: on refusal the button stays, and another click the same day
  // draws afresh.
  if (!bag->AddChest(*tmpl)) {
    SetChestText(kBagFull);
    feed(kFeedBagFull);
    return;
  }

  // Set in memory before SaveGame, so even if the write fails a second click today is refused.
  save->gotChestTime = today;
  // Only the name is escaped; escaping the colour as well would show its tag as text.
  HideButton(window);
  // The colour tag is the catalogue's; the name is shown as written.
  const std::string named = kind->color + text::EscapeForMarkup(tmpl->name) + "</color>";
  SetChestText("获得 " + named);
  // ChangeTextLabelForGotDailyRewards
  window.WriteAfterManualBreak("这个" + named + "拿好了，明天也要记得来领取哦。");
  feed("\n[系]获得 " + named);
  // The day is used now: a crash before the next save must not hand out a second chest.
  if (!save->SaveGame()) Log::Warning("每日宝箱的日期未能写入存档。");
}

}  // namespace q
