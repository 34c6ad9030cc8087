#pragma once
// The dungeon keeper's service and the stay in the dungeon. The keeper's button opens a
// confirmation; confirming uses one of the day's two entries, sends the player to the
// dungeon's entry point and starts the stay: a countdown of 30 minutes, after which (or as soon
// as the stay is ended early) the player is back on the town position.
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"
#include "world/feed/system_feed.hpp"
#include "world/hud/dungeon_stay.hpp"

namespace q {

class BattleManager;
class DialogSystem;
class GameSLManager;
class Text;

class EnterDungeon : public Component, public DungeonStay {
 public:
  static EnterDungeon* instance;

  static constexpr int kEntriesPerDay = 2;
  static constexpr int kStaySeconds = 1800;

  Ref<Text> countDownText;  // its object shows during a stay
  int dungeonTime = 0;      // seconds left in the stay
  int dungeonTimes = 0;     // entries left today, as the entry test last found them
  bool isInDungeon = false;
  Ref<GameObject> dialogUI;  // the dialogue window
  // The confirmation window (entering here, leaving at the exit) and its question.
  Ref<GameObject> confirmDungeonWindow;
  Ref<Text> confirmDungeonWindowText;
  // The dungeon: revive place, entry point and camera bounds.
  Ref<GameObject> revivePlace;
  Ref<GameObject> playerPosition;
  Ref<GameObject> cameraMaxPosition;
  Ref<GameObject> cameraMinPosition;
  // Handed in by the scene: the system feed, the save that counts the day's entries, the
  // battle whose revive place follows the player.
  FeedWriter feed{"EnterDungeon: the system feed"};
  Wired<void(std::string_view)> notice{"EnterDungeon: the HUD's notice"};
  Part<GameSLManager> save{"EnterDungeon: the save"};
  Part<BattleManager> battle{"EnterDungeon: the battle's revive place"};

  // Registers, and offers the dungeon keeper's button of the dialogue window.
  void Awake() override;
  void OnDestroy() override;

  // The keeper's button: the confirmation naming the target's dungeon, and the keeper's warning.
  void DungeonBtnClicked(DialogSystem& window);
  // The confirmation's enter button: the entry test and, if an entry is left, the entry.
  void ConfirmDungeon();
  // The confirmation's cancel button: closes it and the dialogue window.
  void RethinkDungeon();

  // One stay with its countdown. Starting it ends a stay that is running.
  Routine DungeonTimeOut();
  void CountDown();
  // Shows the dialogue window again once the move into the dungeon has closed it.
  Routine ReopenDialogUI();
  void SuccessEnterDungeon();

  // DungeonStay: clears isInDungeon.
  void EndStay() override;

  // The texts, for the tests.
  static std::string ConfirmText(const std::string& dungeonName);
  static std::string CountDownText(int secondsLeft);
  // The notice and the feed line when the time is up and the player is back in town.
  static constexpr std::string_view kTimeUpNotice = "副本时间已到，你回到了城镇。";
  static constexpr std::string_view kFeedTimeUp = "\n[系]副本时间已到，回到了城镇。";

 private:
  DialogSystem* Dialog() const;
  void CloseConfirmation();
  void Enter();
  // Back on the town position, with the town's camera bounds and revive place.
  void SendToTown();

  unsigned stays_ = 0;  // stays begun; only the latest one's timer runs
};

}  // namespace q
