#pragma once
// The world scene's head-up display and game menu: the level, the experience bar and the stats
// panel (read through the readouts the scene connects), the off-line panel, the notices, stuck
// recovery, the moving-mode switch and the exit. Its three parts of its own are the player anchor
// (the local player, world/anchor/player_anchor.hpp), the system feed
// (world/feed/system_feed.hpp) and the markers of the places the player is sent to
// (world/anchor/world_markers.hpp); the game reaches them through what the scene hands in, not
// through this class. Every other window gets a manager of its own and a window file in
// scenes/world/ (docs/developing.md).
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"
#include "world/anchor/player_anchor.hpp"
#include "world/anchor/world_markers.hpp"
#include "world/feed/system_feed.hpp"
#include "world/hud/hud_readouts.hpp"

namespace q {

class Slider;
class Text;

class UIManager : public Component, public PlayerAnchor, public SystemFeed, public WorldMarkers {
 public:
  Q_CLONEABLE(UIManager)

  static UIManager* instance;

  Vec2 direction;                   // input of the direction buttons; decayed by the movement step
  bool isMovingBtnUp = true;        // no direction button is held
  Ref<GameObject> playerLevelText;  // carries a Text
  Ref<Slider> expSlider;
  Ref<GameObject> announcement;
  Ref<GameObject> offLine;

 private:
  bool isOffline = false;

 public:
  Ref<GameObject> systemMenu;
  Ref<Text> playerNameText;
  Ref<Text> playerStatsText;
  std::string titleStats = "level";  // "level" or "money"
  Ref<Text> changeTitleText;
  Ref<GameObject> pleaseWait;
  Ref<Text> gotChestText;  // its parent is the chest panel
  Ref<Text> disengageStuckText;
  Ref<Slider> loadingSlider;  // its parent is the loading panel
  Ref<Text> noticeText;       // the game's own notice in the top band
  Ref<GameObject> movingCircle;
  Ref<GameObject> movingButton;
  // Which control set drives the player. The values are those of the scene data; any other
  // value (a scene may give one) means neither.
  enum class MovingMode : int { Joystick = 1, DirectionButtons = 2 };
  MovingMode movingMode = MovingMode::DirectionButtons;
  Ref<GameObject> ExitGameUI;
  // A line of the exit confirmation shown only while the player is in the dungeon: the day's
  // entry is spent and a quit does not give it back.
  Ref<GameObject> exitInDungeonNote;
  // The character's values the HUD shows; connected by the scene.
  HudReadouts readouts;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Handlers bound to the HUD's controls.
  void ConfirmAnnouncement();
  void SystemMenuClicked();
  void TitleLevelBtn();
  void TitleMoneyBtn();
  void PleaseWaitBtn();
  void GotChestTextBtn();
  void PlayerGetStuck();
  void SwitchMovingMode();
  void ExitGameBtnOnClicked();
  // Escape and the menu's exit button: the exit confirmation, with the dungeon's note when the
  // player is there.
  void AskToExit();

  // A notice in the top band (a level reached, the dungeon's time up) for `seconds`; a newer
  // one takes its place at once.
  void ShowNotice(std::string text, double seconds = kNoticeSeconds);
  static constexpr double kNoticeSeconds = 3;

  // The loading bar's visual steps, 1.5 s in all. It belongs to whichever component starts
  // it (hiding that component's object ends it early) and keeps no hold on this manager.
  Routine LoadingSlider();

  Routine ShowPlayerStats();
  Routine ChangeTitleText();
  Routine PleaseWait();
  Routine GotChestText();
  Routine ShowDisengageStuckText();

 private:
  RoutineId notice_ = 0;
};

}  // namespace q
