/*
 * Builds the pieces item windows share: a framed text box, a description panel with a hint beneath
 * it, and a modal question with two buttons. The description panel is the text box laid over the
 * hint at the same place, so hiding the box uncovers the hint. The callers fill the texts and
 * decide when each piece shows.
 */
#include "scenes/world/item_window.hpp"

#include "scenes/content.hpp"
#include "scenes/style.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

Text& InfoBox(GameObject& parent, const std::string& name, const Place& place, float fontSize,
              const Place& infoPlace, std::string text) {
  Image& box = ui::MakePanel(parent, name, place, Color{1, 1, 1, 1}, Picture("ui/slot.png"));
  ui::TextOptions info;
  info.fontSize = fontSize;
  info.color = kLight;
  info.alignment = TextAnchor::UpperLeft;
  Text& t = ui::MakeText(box.gameObject(), "Info", infoPlace, std::move(text), info);
  t.verticalOverflow = Text::VerticalOverflow::Truncate;
  return t;
}

Description DescriptionPanel(GameObject& window, const Place& place, std::string hint,
                             float fontSize, const Place& infoPlace) {
  ui::TextOptions o;
  o.fontSize = 30;
  o.color = Color::Bytes(190, 175, 150, 200);
  ui::MakeText(window, "Hint", place, std::move(hint), o);
  Text& info = InfoBox(window, "Description", place, fontSize, infoPlace);
  // The text's parent is the box made in InfoBox, so switching the panel takes both along, while
  // the hint, its sibling, stays.
  return {*info.gameObject().parent(), info};
}

Confirmation ConfirmWindow(GameObject& canvas, const char* name, const char* textName,
                           ConfirmButton confirm, ConfirmButton cancel) {
  Image& window = Dimmer(canvas, name);
  GameObject& wo = window.gameObject();
  // The box is a sibling of the text and buttons, so it must be made first to lie behind them.
  LacquerPanel(wo, "Box", Place::Center({0, 0}, {900, 420}));
  ui::TextOptions o;
  o.fontSize = 38;
  o.color = kLight;
  Text& text = ui::MakeText(wo, textName, Place::Center({0, 60}, {780, 200}), "", o);
  // Neither button gets any hiding of the window here; that is left to the callbacks passed in.
  StyledButton(wo, confirm.name, Place::Center({-160, -120}, {260, 96}), confirm.label,
               std::move(confirm.onClick), ButtonKind::Red);
  StyledButton(wo, cancel.name, Place::Center({160, -120}, {260, 96}), cancel.label,
               std::move(cancel.onClick), ButtonKind::Dark);
  wo.SetActive(false);
  return {wo, text};
}

}  // namespace q::scenes::world
