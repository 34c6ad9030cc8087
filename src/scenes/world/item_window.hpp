#pragma once
// Pieces the item windows share: the framed box with an item's text (bag, shop, trade, equipment,
// enhancement) and the question asked before a sale or a purchase (bag, shop).
#include <functional>
#include <string>

#include "engine/ui/ui.hpp"

namespace q::scenes::world {

// A framed box `name` at `place` on `parent` holding the text "Info" (at `infoPlace` in the box,
// upper left, truncated below); returns the text.
Text& InfoBox(GameObject& parent, const std::string& name, const ui::Place& place, float fontSize,
              const ui::Place& infoPlace, std::string text = {});

// The description panel of an item window: the hint that stands at `place` until an item is
// clicked, and over it the box "Description" with its text "Info" (the caller hides it once its
// buttons are on it).
struct Description {
  GameObject& panel;
  Text& info;
};
Description DescriptionPanel(GameObject& window, const ui::Place& place, std::string hint,
                             float fontSize, const ui::Place& infoPlace);

// A hidden question over everything below it: the dimmer `name` with its box, the question
// `textName` and the two buttons, the confirming one red. The question's parent is the dimmer,
// so whoever hides the question's parent closes it.
struct ConfirmButton {
  const char* name;
  const char* label;
  std::function<void()> onClick;
};
struct Confirmation {
  GameObject& window;
  Text& question;
};
Confirmation ConfirmWindow(GameObject& canvas, const char* name, const char* textName,
                           ConfirmButton confirm, ConfirmButton cancel);

}  // namespace q::scenes::world
