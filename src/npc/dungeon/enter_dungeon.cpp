#include "npc/dungeon/enter_dungeon.hpp"

#include "battle/battle_manager.hpp"
#include "engine/services/date_time.hpp"
#include "engine/services/format.hpp"
#include "engine/services/log.hpp"
#include "engine/text/rich_text.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text.hpp"
#include "npc/dialog_services.hpp"
#include "npc/dialog_system.hpp"
#include "npc/dialog_target_info.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "world/camera/player_camera.hpp"
#include "world/hud/ui_manager.hpp"

namespace q {

EnterDungeon* EnterDungeon::instance = nullptr;

namespace {

constexpr std::string_view kConfirmEnter = "确认进入";
constexpr std::string_view kWarning =
    "梦境副本可以产出许多强力装备，不过可小心有命进去没命出来啊。";
constexpr std::string_view kExhausted = "你今天的副本次数已经用完了，明天再来吧。";
constexpr std::string_view kFarewell = "去吧，两刻钟后我会来带你离开";
constexpr std::string_view kFeedEntered = "\n[系]进入了梦境副本(初级)";

void SetShown(GameObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

// Turns an unset label into null, which SetShown ignores.
GameObject* ObjectOf(const Ref<Text>& t) {
  return t ? &t->gameObject() : nullptr;
}

// The two steps are independent: without a player or a place the camera bounds still change. The
// bounds come by value, so moving them on leaves the caller's references set.
void PutPlayerAt(const Ref<GameObject>& place, Ref<GameObject> cameraMax,
                 Ref<GameObject> cameraMin) {
  UIManager* ui = UIManager::instance;
  if (ui && ui->player && place) ui->player->transform().SetPosition(place->transform().position());
  if (PlayerCamera* camera = PlayerCamera::instance)
    camera->SetBounds(std::move(cameraMax), std::move(cameraMin));
}

}  // namespace

std::string EnterDungeon::ConfirmText(const std::string& dungeonName) {
  // The name is escaped because it sits between real colour tags, where a "<" of its own would be
  // read as mark-up.
  return std::string(kConfirmEnter) + "<color=\"#FF0000\">" + text::EscapeForMarkup(dungeonName) +
         "</color>？";
}

std::string EnterDungeon::CountDownText(int secondsLeft) {
  // 1800 seconds split into 30 and 0, 65 seconds into 1 and 5.
  return "传出计时: " + FormatInt(secondsLeft / 60) + ":" + FormatInt(secondsLeft % 60);
}

void EnterDungeon::Awake() {
  instance = this;
  DungeonStay::current = this;
  // The callback holds a bare this, so OnDestroy has to withdraw the offer before the object is
  // gone.
  DialogServices::Offer(DialogService::Dungeon, *this,
                        [this](DialogSystem& window) { DungeonBtnClicked(window); });
}

void EnterDungeon::OnDestroy() {
  DialogServices::Withdraw(DialogService::Dungeon, *this);
  if (DungeonStay::current == this) DungeonStay::current = nullptr;
  if (instance == this) instance = nullptr;
}

DialogSystem* EnterDungeon::Dialog() const {
  return dialogUI ? dialogUI->GetComponent<DialogSystem>() : nullptr;
}

void EnterDungeon::DungeonBtnClicked(DialogSystem& window) {
  if (window.dungeonBtn) window.dungeonBtn->gameObject().SetActive(false);
  const DialogTargetInfo* target = DialogTargetInfo::instance;
  if (confirmDungeonWindowText)
    confirmDungeonWindowText->text = ConfirmText(target ? target->dungeonName : std::string());
  SetShown(confirmDungeonWindow.get(), true);
  // ChangeTextLabelForDungeon
  window.WriteAfterManualBreak(std::string(kWarning));
}

void EnterDungeon::CloseConfirmation() {
  SetShown(confirmDungeonWindow.get(), false);
  // Drops the dungeon's name from the question; the next click on the keeper's button builds it
  // anew.
  if (confirmDungeonWindowText) confirmDungeonWindowText->text = std::string(kConfirmEnter);
}

void EnterDungeon::ConfirmDungeon() {
  GameSLManager* save = this->save.get();
  if (!save) {
    // The day's count lives in the save: without it no entry can be counted.
    Log::Error("副本次数无法记录：存档管理器不存在。");
    CloseConfirmation();
    return;
  }
  const DateTime today = DateTime::Today();
  if (today > save->enterDungeonTime) {
    save->remainingDungeonTimes = kEntriesPerDay;
    save->enterDungeonTime = today;
    dungeonTimes = kEntriesPerDay;
  } else {
    dungeonTimes = save->remainingDungeonTimes;
  }
  if (dungeonTimes < 1) {
    CloseConfirmation();
    // ExhaustionOfDungeonTimes: a page still being typed stops, one already shown stays put
    // until the text comes.
    if (DialogSystem* window = Dialog())
      window->WriteAfterManualBreak(std::string(kExhausted), false);
    return;
  }
  dungeonTimes -= 1;
  save->remainingDungeonTimes = dungeonTimes;
  CloseConfirmation();
  Enter();
  // The entry is used now: a crash during the stay must not give it back.
  if (!save->SaveGame()) Log::Warning("副本次数未能写入存档。");
}

void EnterDungeon::Enter() {
  if (DialogSystem* window = Dialog()) window->WriteNow(std::string(kFarewell));
  // The move takes the player out of the keeper's trigger, which closes the window.
  StartRoutine(ReopenDialogUI());
  feed(kFeedEntered);
  PutPlayerAt(playerPosition, cameraMaxPosition, cameraMinPosition);
  if (BattleManager* revive = battle.get())
    revive->SetRevivePlace(revivePlace, cameraMaxPosition, cameraMinPosition);
  StartRoutine(DungeonTimeOut());
}

void EnterDungeon::RethinkDungeon() {
  // No entry is lost here, since the count is lowered only in ConfirmDungeon.
  CloseConfirmation();
  SetShown(dialogUI.get(), false);
}

void EnterDungeon::CountDown() {
  StartRoutine(DungeonTimeOut());
}

Routine EnterDungeon::DungeonTimeOut() {
  // A new stay supersedes a running one, whose timer then ends at its next step without a word:
  // one countdown at a time, at one second a step.
  const unsigned mine = ++stays_;
  dungeonTime = kStaySeconds;
  isInDungeon = true;
  SetShown(ObjectOf(countDownText), true);
  while (dungeonTime >= 0 && isInDungeon) {
    if (countDownText) countDownText->text = CountDownText(dungeonTime);
    co_await Wait(1);
    if (mine != stays_) co_return;
    dungeonTime -= 1;
  }
  // Run out, not ended early by the exit or the stuck recovery: the player is told why.
  const bool timeUp = isInDungeon;
  isInDungeon = false;
  SetShown(ObjectOf(countDownText), false);
  SendToTown();
  if (timeUp) {
    notice(kTimeUpNotice);
    feed(kFeedTimeUp);
  }
}

void EnterDungeon::SendToTown() {
  UIManager* ui = UIManager::instance;
  if (!ui) return;
  PutPlayerAt(ui->playerPosition, ui->cameraMaxPosition, ui->cameraMinPosition);
  // A battle lost after the stay must not bring the player back into the dungeon.
  if (BattleManager* revive = battle.get())
    revive->SetRevivePlace(ui->playerPosition, ui->cameraMaxPosition, ui->cameraMinPosition);
}

Routine EnterDungeon::ReopenDialogUI() {
  // The move's trigger exit is reported by physics and hides the window, so showing it before that
  // step would be undone.
  co_await EndOfFrame{};
  co_await NextPhysicsStep{};
  SetShown(dialogUI.get(), true);
}

void EnterDungeon::SuccessEnterDungeon() {
  StartRoutine(ReopenDialogUI());
}

void EnterDungeon::EndStay() {
  isInDungeon = false;
}

}  // namespace q
