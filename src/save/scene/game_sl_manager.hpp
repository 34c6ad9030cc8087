#pragma once
// The scene side of the save: gathers the save record from the player, the camera, the bag,
// the stone slots and the equipment slots, writes it every 120 s, on the menu's save control
// and when the player goes, and applies it once when the player starts. It holds the item
// templates it loads (`itemList`, index = saveID) and the dungeon counter and dates. The parts
// it reads are handed in by the scene.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"
#include "engine/services/date_time.hpp"
#include "engine/services/wired.hpp"
#include "save/game_data.hpp"
#include "save/record_check.hpp"
#include "save/save_file_store.hpp"
#include "world/feed/system_feed.hpp"

namespace q {

class EnhanceManager;
class EquipmentManager;
class InventoryManager;
class PlayerCamera;
class Text;

class GameSLManager : public Component {
 public:
  static GameSLManager* instance;

  static constexpr double kAutoSaveInterval = 120;
  static constexpr double kNoticeSeconds = 2;

  std::vector<Ref<GameObject>> itemList;  // the item templates; index = saveID
  Ref<Text> savedText;                    // the save notice
  int remainingDungeonTimes = 0;
  DateTime enterDungeonTime;  // the smallest date until set
  DateTime gotChestTime;
  // Where the save file goes; empty: the persistent data directory.
  std::filesystem::path dataDirectory;
  // Handed in by the scene.
  Wired<GameObject*()> localPlayer{"GameSLManager: the local player"};
  Part<PlayerCamera> camera{"GameSLManager: the camera"};
  Part<InventoryManager> bag{"GameSLManager: the bag"};
  Part<EquipmentManager> equipment{"GameSLManager: the equipment window"};
  Part<EnhanceManager> enhance{"GameSLManager: the enhancement window"};
  FeedWriter feed{"GameSLManager: the system feed"};

  // The server's copy of the character, connected by the scene (none in a scene without it).
  // Every record written to the file, as its JSON text, and the record when a trade opens.
  std::function<void(const std::string& json)> uploadRecord;
  // Neither the file nor its backup could be read: ask the server for its copy, which comes
  // back through RestoreFromServer.
  std::function<void()> askServerCopy;
  // The character is in play: loaded from the file, restored, or begun afresh.
  std::function<void()> characterReady;
  static constexpr double kServerCopyWait = 10;

  // The ids are assigned here already when the catalogue is filled before the object wakes,
  // and again (harmlessly) before the first frame and before every load.
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Gathers the record and writes the file; false (with the reason in the log) when it could
  // not be gathered or written.
  bool SaveGame();
  // Reads the file and applies it; false when there was nothing to apply. An unreadable file
  // adds a line to the system feed.
  bool LoadGame();
  // Bound to the game menu's save control.
  void SaveManually();
  // Saves; a failure shows "保存失败" and its feed line, as the manual save does.
  bool SaveOrShowFailure();
  // Hands the current record to uploadRecord without writing the file.
  void UploadRecordNow();
  // The server's copy, or none (no copy, or no answer in kServerCopyWait). It becomes the save
  // file, and is played on from, only while no local file has appeared since the load.
  void RestoreFromServer(const std::optional<std::string>& json);
  bool WaitingForServerCopy() const { return waitingForServerCopy_; }

  // saveID of every equipment and stone template = its index in itemList.
  void AssignItemIds();
  // What the running game offers to load into: the catalogue's kinds and the slot counts.
  save::SaveLayout Layout() const;
  // The record of the current state; nothing when the player or a manager it reads is missing
  // (a save then would lose what the file holds).
  std::optional<GameData> SaveData() const;
  // Applies a checked record: stats, position, camera bounds, money, dates, then the items.
  void LoadData(const save::CheckedRecord& record);

  Routine AutoSaveGame();
  Routine ShowAutoSavedText();
  Routine ShowManualSavedText();

 private:
  Routine ShowSaveNotice(std::string notice, std::string feedLine);
  save::SaveFileStore& Store();
  // The bounds a load gives the camera: markers of this manager's own, so that the markers of
  // the maps (the town's bounds among them) keep their places.
  void SetLoadedCameraBounds(Vec3 max, Vec3 min);

  Routine GiveUpOnServerCopy();
  void ApplyServerCopy(const std::optional<std::string>& json);
  void Ready();

  std::optional<save::SaveFileStore> store_;
  bool waitingForServerCopy_ = false;
  bool serverAsked_ = false;
  bool manualSaveWaiting_ = false;  // asked for while the server's copy was awaited
  RoutineId serverCopyWait_ = 0;
  Ref<GameObject> loadedCameraMax_;
  Ref<GameObject> loadedCameraMin_;
};

}  // namespace q
