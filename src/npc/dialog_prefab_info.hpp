#pragma once
// What an NPC says and offers. The local player walking into the NPC's trigger makes it the
// dialogue target and shows its talk button; walking out clears the target and closes the
// window once the player is more than 3 units away.
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"
#include "engine/render/sprite.hpp"
#include "npc/dialog_file.hpp"

namespace q {

// Which service button the NPC's window shows.
enum InteractiveType : int { kDungeon = 1, kShop = 2, kSkills = 3, kActivity = 4 };

class DialogPrefabInfo : public Component {
 public:
  Q_CLONEABLE(DialogPrefabInfo)

  static constexpr float kCloseDistance = 3.0f;
  static constexpr double kCloseCheckInterval = 0.2;
  // While the player stands in the trigger the NPC is drawn under the figures.
  static constexpr const char* kTalkingLayer = "地面细节";
  static constexpr int kTalkingOrder = 2;
  static constexpr const char* kStandingLayer = "NPC";

  Ref<GameObject> button;    // the talk button
  Ref<GameObject> dialogUI;  // the dialogue window
  std::shared_ptr<const DialogFile> dialogFile;
  Sprite facePlayer;
  Sprite faceNPC;
  int interactiveType = 0;  // InteractiveType; any other value offers nothing
  std::string dungeonName;
  std::string npcName;

  void OnTriggerEnter2D(Collider2D& other) override;
  void OnTriggerExit2D(Collider2D& other) override;

  // Bound to the talk button: shows the window, which starts the conversation.
  void Talk();
  // Every 0.2 s, starting at once: hides the window as soon as the player is more than 3 units
  // from this NPC, then ends.
  Routine CloseDialogByDistance();

 private:
  void DrawOn(const char* layer, int order);
  RoutineId closing_ = 0;  // one distance check per NPC, however often the player steps out
};

}  // namespace q
