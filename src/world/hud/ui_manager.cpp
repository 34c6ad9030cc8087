/*
 * Runs the HUD: Start makes the player and starts the stats routine, Update copies level and
 * experience into their widgets and tracks the off-line panel, and the button handlers show or
 * hide objects. Timed messages share ShowFor, a coroutine that shows an object, waits and hides
 * it. A missing widget is skipped, through SetShown or a check at the point of use. Stuck recovery
 * ends a dungeon stay, moves the player, swaps the camera bounds and then starts its message and
 * loading bar.
 */
#include "world/hud/ui_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/services/format.hpp"
#include "engine/services/log.hpp"
#include "engine/text/rich_text.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "world/camera/player_camera.hpp"
#include "world/hud/dungeon_stay.hpp"

namespace q {

UIManager* UIManager::instance = nullptr;

namespace {

// A player's name put into a text: with mark-up on, it must show exactly as typed.
std::string AsShown(const Text& t, std::string_view playerText) {
  // Without mark-up the escapes themselves would show, so plain text is passed through unchanged.
  return t.richText ? text::EscapeForMarkup(playerText) : std::string(playerText);
}

void SetShown(const Ref<GameObject>& obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

// Shows `obj` for `seconds`, then hides it.
Routine ShowFor(Ref<GameObject> obj, double seconds) {
  SetShown(obj, true);
  co_await Wait(seconds);
  SetShown(obj, false);
}

GameObject* ObjectOf(const Ref<Text>& t) {
  return t ? &t->gameObject() : nullptr;
}

GameObject* ParentOf(GameObject* obj) {
  return obj ? obj->parent() : nullptr;
}

Routine RunLoadingBar(Ref<Slider> bar) {
  // Kept in a Ref of its own, so the panel can still be hidden at the end if the bar has gone by
  // then.
  Ref<GameObject> panel = bar ? ParentOf(&bar->gameObject()) : nullptr;
  SetShown(panel, true);
  static constexpr float kSteps[] = {0, 0.25f, 0.5f, 0.75f, 1};
  // Five values with 0.3 s after each: the bar reaches 1 after 1.2 s and stays full for the last
  // 0.3 s before the panel hides.
  for (float v : kSteps) {
    if (bar) bar->SetValue(v);
    co_await Wait(0.3);
  }
  SetShown(panel, false);
}

}  // namespace

void UIManager::ShowNotice(std::string text, double seconds) {
  if (!noticeText) return;
  noticeText->text = std::move(text);
  // The older timer must stop first, or it would hide the newer text early: a notice given 2 s
  // into a 3 s one would vanish after 1 s.
  StopRoutine(notice_);
  notice_ = StartRoutine(ShowFor(ObjectOf(noticeText), seconds));
}

void UIManager::Awake() {
  instance = this;
}

void UIManager::OnDestroy() {
  // Only the registered manager clears the pointer, so destroying an older one after a newer one's
  // Awake leaves the newer registered.
  if (instance == this) instance = nullptr;
}

void UIManager::Start() {
  Engine& engine = Engine::Current();
  engine.SetTargetFrameRate(120);
  MakeViewsScroll();
  // A missing template is logged and the start goes on; the code that uses `player` below
  // therefore checks it for null.
  if (!MakePlayer()) Log::Error("UIManager 没有玩家模板，无法创建玩家。");
  StartRoutine(ShowPlayerStats());
}

void UIManager::Update() {
  if (const auto progress = player ? readouts.progress(*player) : std::nullopt) {
    if (playerLevelText)
      if (auto* t = playerLevelText->GetComponent<Text>()) t->text = FormatInt(progress->level);
    if (expSlider) {
      expSlider->SetMaxValue(static_cast<float>(progress->levelUpExp));
      expSlider->SetValue(static_cast<float>(progress->currentExp));
    }
  }

  // The off-line panel changes only when the player's object goes missing or comes back.
  // The player itself, when active, is the object searched for; otherwise another active
  // object of that name counts as found.
  bool found = player && ((player->inScene() && player->activeInHierarchy()) ||
                          Engine::Current().FindActiveNamed(player->name));
  if (!found && !isOffline) {
    SetShown(offLine, true);
    isOffline = true;
  } else if (found && isOffline) {
    SetShown(offLine, false);
    isOffline = false;
  }
  // Escape belongs to keyboard play: it closes the front window or opens the game menu.
}

void UIManager::AskToExit() {
  // Set on every call, in both directions, so a note shown on an earlier visit disappears once the
  // player is outside the dungeon.
  SetShown(exitInDungeonNote, player && InDungeon(player->transform().position()));
  SetShown(ExitGameUI, true);
}

// Loops without an exit of its own and checks `player` afresh on each pass, so a player that is
// missing at first is picked up within half a second.
Routine UIManager::ShowPlayerStats() {
  for (;;) {
    if (player) {
      if (playerNameText) playerNameText->text = AsShown(*playerNameText, player->name);
      if (playerStatsText)
        if (auto text = readouts.statsText(*player)) playerStatsText->text = std::move(*text);
    }
    co_await Wait(0.5);
  }
}

void UIManager::ConfirmAnnouncement() {
  SetShown(announcement, false);
}

void UIManager::SystemMenuClicked() {
  // Toggles on the menu's own flag, so a hidden parent does not affect which way it flips.
  if (systemMenu) systemMenu->SetActive(!systemMenu->activeSelf());
}

void UIManager::TitleLevelBtn() {
  titleStats = "level";
  if (changeTitleText) changeTitleText->text = "已切换为<color='#00FF00'>等级</color>称号";
  StartRoutine(ChangeTitleText());
}

void UIManager::TitleMoneyBtn() {
  titleStats = "money";
  if (changeTitleText) changeTitleText->text = "已切换为<color='#FFFF00'>金钱</color>称号";
  StartRoutine(ChangeTitleText());
}

void UIManager::PleaseWaitBtn() {
  StartRoutine(PleaseWait());
}

void UIManager::GotChestTextBtn() {
  StartRoutine(GotChestText());
}

// Not a coroutine itself: the target object is looked up during the call and handed to ShowFor,
// which holds it by Ref. The other message routines below work the same way.
Routine UIManager::ChangeTitleText() {
  return ShowFor(ObjectOf(changeTitleText), 2);
}

Routine UIManager::PleaseWait() {
  return ShowFor(pleaseWait, 1);
}

Routine UIManager::GotChestText() {
  return ShowFor(ParentOf(ObjectOf(gotChestText)), 2);
}

Routine UIManager::ShowDisengageStuckText() {
  if (disengageStuckText) disengageStuckText->text = "已脱离卡死";
  return ShowFor(ObjectOf(disengageStuckText), 2);
}

Routine UIManager::LoadingSlider() {
  // The bar's Ref goes by value into a free coroutine, so the running routine never touches this
  // object.
  return RunLoadingBar(loadingSlider);
}

void UIManager::PlayerGetStuck() {
  // A stay in the dungeon ends too, a second later, on the town position.
  if (DungeonStay* stay = DungeonStay::current) stay->EndStay();
  if (player && squarePlayerPosition)
    player->transform().SetPosition(squarePlayerPosition->transform().position());
  // The bounds must change along with the position, or the camera would stay clamped to the map
  // the player has left. If a square marker is missing, PlayerCamera gets an empty bound and stops
  // clamping.
  if (PlayerCamera* camera = PlayerCamera::instance)
    camera->SetBounds(squareCameraMaxPosition, squareCameraMinPosition);
  StartRoutine(ShowDisengageStuckText());
  StartRoutine(LoadingSlider());
}

void UIManager::SwitchMovingMode() {
  switch (movingMode) {
    case MovingMode::DirectionButtons:
      SetShown(movingCircle, true);
      SetShown(movingButton, false);
      movingMode = MovingMode::Joystick;
      AppendSystemFeed("\n[系]移动方式切换为摇杆。");
      break;
    case MovingMode::Joystick:
      SetShown(movingCircle, false);
      SetShown(movingButton, true);
      movingMode = MovingMode::DirectionButtons;
      AppendSystemFeed("\n[系]移动方式切换为按键。");
      break;
    // A mode from the scene data that is neither value stays as it is, and both control sets are
    // left untouched.
    default:
      AppendSystemFeed("\n[系]没有启用任何一种移动方式。");
      break;
  }
}

void UIManager::ExitGameBtnOnClicked() {
  Engine::Current().Quit();
}

}  // namespace q
