/*
 * Borrows the dialogue and confirmation windows for the exit's question while the local player
 * stands in the trigger. The dialogue window and the running stay are reached through
 * EnterDungeon::instance; without it those steps are skipped. Both ways out, stepping away and
 * confirming, switch the conversation on again and bring back the enter button, because the keeper
 * uses the same windows.
 */
#include "npc/dungeon/leave_dungeon.hpp"

#include "engine/physics/physics.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text.hpp"
#include "npc/dialog_system.hpp"
#include "npc/dungeon/enter_dungeon.hpp"
#include "session/session.hpp"

namespace q {

namespace {

void SetShown(GameObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

void SetShown(const Ref<Button>& button, bool shown) {
  if (button) button->gameObject().SetActive(shown);
}

GameObject* DialogUI() {
  EnterDungeon* dungeon = EnterDungeon::instance;
  return dungeon ? dungeon->dialogUI.get() : nullptr;
}

// The dialogue window's conversation: off while the window asks the exit's question.
void SetConversation(bool on) {
  GameObject* window = DialogUI();
  if (auto* dialog = window ? window->GetComponent<DialogSystem>() : nullptr)
    dialog->SetEnabled(on);
}

}  // namespace

void LeaveDungeon::OnTriggerEnter2D(Collider2D& other) {
  if (!IsLocalPlayer(other.gameObject())) return;
  // Comes before the window is shown, so that the dialogue component is already off when its
  // object becomes active.
  SetConversation(false);
  if (textLabel) textLabel->text = "要白白浪费掉这次副本次数吗。";
  SetShown(DialogUI(), true);
  if (confirmLeaveDungeonWindowText) confirmLeaveDungeonWindowText->text = "确定离开？";
  SetShown(confirmLeaveDungeonWindow.get(), true);
  SetShown(confirmEnterDungeonBtn, false);
  SetShown(confirmLeaveDungeonBtn, true);
}

void LeaveDungeon::OnTriggerExit2D(Collider2D& other) {
  if (!IsLocalPlayer(other.gameObject())) return;
  SetConversation(true);
  SetShown(DialogUI(), false);
  SetShown(confirmLeaveDungeonWindow.get(), false);
  OfferEntering();
}

void LeaveDungeon::ConfirmLeaveDungeon() {
  SetShown(DialogUI(), false);
  SetConversation(true);
  OfferEntering();
  SetShown(confirmLeaveDungeonWindow.get(), false);
  // The player is not moved here: the countdown does that once its current wait is over.
  if (EnterDungeon* dungeon = EnterDungeon::instance) dungeon->EndStay();
}

void LeaveDungeon::OfferEntering() {
  SetShown(confirmEnterDungeonBtn, true);
  SetShown(confirmLeaveDungeonBtn, false);
}

}  // namespace q
