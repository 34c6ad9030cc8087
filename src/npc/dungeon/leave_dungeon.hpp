#pragma once
// The exit inside the dungeon: the local player stepping into it is asked whether to leave
// early. Leaving ends the stay (on the town position a second later); the entry stays used.
#include "engine/core/component.hpp"

namespace q {

class Button;
class Text;

class LeaveDungeon : public Component {
 public:
  Q_CLONEABLE(LeaveDungeon)

  Ref<Text> textLabel;  // the dialogue window's page label
  Ref<GameObject> confirmLeaveDungeonWindow;
  Ref<Text> confirmLeaveDungeonWindowText;
  Ref<Button> confirmEnterDungeonBtn;
  Ref<Button> confirmLeaveDungeonBtn;

  // The dialogue window shows the question without starting a conversation, and the
  // confirmation window offers leaving in place of entering.
  void OnTriggerEnter2D(Collider2D& other) override;
  // Both windows close and the confirmation offers entering again.
  void OnTriggerExit2D(Collider2D& other) override;
  // The confirmation's leave button.
  void ConfirmLeaveDungeon();

 private:
  void OfferEntering();
};

}  // namespace q
