/*
 * Keeps one NPC's dialogue data behind a static pointer, so readers need no reference to the NPC.
 */
#include "npc/dialog_target_info.hpp"

#include "npc/dialog_prefab_info.hpp"

namespace q {

DialogTargetInfo* DialogTargetInfo::instance = nullptr;

void DialogTargetInfo::Awake() {
  instance = this;
}

void DialogTargetInfo::OnDestroy() {
  // The test keeps a newer object's registration when an older one is destroyed after it.
  if (instance == this) instance = nullptr;
}

void DialogTargetInfo::SetTarget(const DialogPrefabInfo& npc) {
  dialogFile = npc.dialogFile;
  facePlayer = npc.facePlayer;
  faceNPC = npc.faceNPC;
  interactiveType = npc.interactiveType;
  dungeonName = npc.dungeonName;
  npcName = npc.npcName;
}

void DialogTargetInfo::ClearTarget() {
  dialogFile = nullptr;
  facePlayer = {};
  faceNPC = {};
  interactiveType = 0;
  dungeonName.clear();
  npcName.clear();
}

}  // namespace q
