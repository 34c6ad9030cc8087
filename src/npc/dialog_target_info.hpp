#pragma once
// The NPC the player talks to now: what the dialogue window reads when it opens. NPC triggers
// set and clear it; there is one in the scene.
#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/render/sprite.hpp"
#include "npc/dialog_file.hpp"

namespace q {

class DialogPrefabInfo;

class DialogTargetInfo : public Component {
 public:
  Q_CLONEABLE(DialogTargetInfo)

  static DialogTargetInfo* instance;

  std::shared_ptr<const DialogFile> dialogFile;  // null: no target
  Sprite facePlayer;
  Sprite faceNPC;
  int interactiveType = 0;
  std::string dungeonName;  // plain text: escape it before putting it into mark-up
  std::string npcName;      // shown over the NPC's pages (content text, not mark-up)

  void Awake() override;
  void OnDestroy() override;

  // Copies the NPC's dialogue, faces, service and names.
  void SetTarget(const DialogPrefabInfo& npc);
  void ClearTarget();
};

}  // namespace q
