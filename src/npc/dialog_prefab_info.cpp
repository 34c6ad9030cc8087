/*
 * Ties an NPC's trigger to the dialogue window. Entering makes this NPC the target and shows the
 * talk button, which activates the window; the target has to be set by then, because the window
 * reads it when it is enabled. Leaving starts a routine that watches the distance, and closing_
 * holds its id so that coming back stops it.
 */
#include "npc/dialog_prefab_info.hpp"

#include "engine/physics/physics.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "npc/dialog_target_info.hpp"
#include "session/session.hpp"
#include "world/hud/ui_manager.hpp"

namespace q {

namespace {
void SetShown(const Ref<GameObject>& obj, bool shown) {
  if (obj) obj->SetActive(shown);
}
}  // namespace

void DialogPrefabInfo::DrawOn(const char* layer, int order) {
  if (auto* sprite = gameObject().GetComponent<SpriteRenderer>()) {
    sprite->SetSortingLayerName(layer);
    sprite->sortingOrder = order;
  }
}

void DialogPrefabInfo::OnTriggerEnter2D(Collider2D& other) {
  if (!IsLocalPlayer(other.gameObject())) return;
  StopRoutine(closing_);  // back within reach: nothing to close
  closing_ = 0;
  if (DialogTargetInfo::instance) DialogTargetInfo::instance->SetTarget(*this);
  SetShown(button, true);
  DrawOn(kTalkingLayer, kTalkingOrder);
}

void DialogPrefabInfo::OnTriggerExit2D(Collider2D& other) {
  if (!IsLocalPlayer(other.gameObject())) return;
  if (DialogTargetInfo::instance) DialogTargetInfo::instance->ClearTarget();
  SetShown(button, false);
  DrawOn(kStandingLayer, 0);
  StopRoutine(closing_);
  closing_ = StartRoutine(CloseDialogByDistance());
}

void DialogPrefabInfo::Talk() {
  SetShown(dialogUI, true);
}

Routine DialogPrefabInfo::CloseDialogByDistance() {
  for (;;) {
    // Looked up again on each pass, as the player may be gone after a wait; the routine then ends
    // and leaves the window as it is.
    const GameObject* player = UIManager::instance ? UIManager::instance->player.get() : nullptr;
    if (!player) break;
    const float distance = Vec3::Distance(player->transform().position(), transform().position());
    // Leaving the trigger at 2.5 units keeps the window open, and so does exactly 3.
    if (distance > kCloseDistance) {
      SetShown(dialogUI, false);
      break;
    }
    co_await Wait(kCloseCheckInterval);
  }
  closing_ = 0;
}

}  // namespace q
