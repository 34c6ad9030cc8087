#pragma once
// The world scene's head-up display and game menu, the system feed, and the anchor through
// which the rest of the game finds the local player, the town and the square. It holds the
// HUD's and the menu's own handles only: every other window gets a manager of its own and a
// window file in scenes/world/ (docs/developing.md).
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"

namespace q {

class Slider;
class Text;

class UIManager : public Component {
 public:
  Q_CLONEABLE(UIManager)

  static UIManager* instance;

  Ref<GameObject> playerPrefab;  // template of the local player
  Ref<GameObject> birthPoint;
  Ref<GameObject> player;     // made from playerPrefab at the birth point when the scene starts
  Vec2 direction;             // input of the direction buttons; decayed by the movement step
  bool isMovingBtnUp = true;  // no direction button is held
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
  // The two views of the system feed. Each scrolls with a ScrollText beside its Text, which
  // start adds (sticking to the end) when the scene gave it none.
  Ref<Text> systemChannel;
  Ref<Text> smallChannel;
  Ref<Text> disengageStuckText;
  Ref<GameObject> squarePlayerPosition;
  Ref<GameObject> squareCameraMaxPosition;
  Ref<GameObject> squareCameraMinPosition;
  Ref<GameObject> dungeonMaxPosition;
  Ref<GameObject> dungeonMinPosition;
  Ref<GameObject> playerPosition;  // the town position
  Ref<GameObject> cameraMaxPosition;
  Ref<GameObject> cameraMinPosition;
  Ref<Slider> loadingSlider;  // its parent is the loading panel
  Ref<GameObject> movingCircle;
  Ref<GameObject> movingButton;
  // Which control set drives the player. The values are those of the scene data; any other
  // value (a scene may give one) means neither.
  enum class MovingMode : int { Joystick = 1, DirectionButtons = 2 };
  MovingMode movingMode = MovingMode::DirectionButtons;
  Ref<GameObject> ExitGameUI;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Appends one line to the system feed: the small view first, then the large one. Lines
  // start with "\n[系]". Each view keeps its newest kFeedLines lines (a flood must not grow the
  // client without end), and a line equal to the one before it is counted at the end of that
  // one ("…（×3）") instead of being added again (TextLog).
  static constexpr std::size_t kFeedLines = 2000;
  void AppendSystemFeed(std::string_view line);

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

  // The loading bar's visual steps, 1.5 s in all. It belongs to whichever component starts
  // it (hiding that component's object ends it early) and keeps no hold on this manager.
  Routine LoadingSlider();

  Routine ShowPlayerStats();
  Routine ChangeTitleText();
  Routine PleaseWait();
  Routine GotChestText();
  Routine ShowDisengageStuckText();

  // The stats panel's text for the player's current values.
  std::string PlayerStatsText() const;
};

}  // namespace q
