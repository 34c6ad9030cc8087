// The area list: the two areas and the button that enters the chosen one.
#include "scenes/content.hpp"
#include "scenes/signin/panels.hpp"
#include "scenes/style.hpp"
#include "signin/signup_and_login.hpp"

namespace q::scenes::signin {

using ui::Place;
using namespace style;

namespace {

// `y` counts from the panel's top edge and is negative. The buttons are 96 high, so the rows at
// -160 and -272 leave a gap of 16.
Button& AreaButton(GameObject& parent, const char* name, float y, const std::string& label,
                   std::function<void()> onClick) {
  return StyledButton(parent, name, Place::At({0.5f, 1}, {0, y}, {460, 96}), label,
                      std::move(onClick), ButtonKind::Jade, 44);
}

// The mark at the right end of the chosen area's button (hidden).
GameObject& ChosenMark(Button& area) {
  // A child of the area's button, so it moves and hides with it.
  Text& mark =
      PromptBar(area.gameObject(), "Chosen", Place::At({1, 0.5f}, {-14, 0}, {96, 52}), "已选");
  mark.fontSize = 28;
  mark.color = kGold;
  mark.bold = true;
  mark.gameObject().SetActive(false);
  return mark.gameObject();
}

}  // namespace

void BuildAreaList(const PanelContext& p) {
  SignupAndLogin& s = p.signIn;
  // A missing or mistyped list gives both default names; a list with one name gets the second
  // default below. The names change only the labels: each button's handler goes by its position.
  const auto areas = Value<std::vector<std::string>>(p.values, "areas", {"天地会", "桃花岛"});
  Image& rooms = LacquerPanel(p.canvas, "RoomList", Place::Center({0, -110}, {820, 560}));
  GameObject& rp = rooms.gameObject();
  Heading(rp, "Header", Place::At({0.5f, 1}, {0, -70}, {700, 70}), "选择区服", 52);
  Button& first = AreaButton(rp, "TianDiHuiButton", -160, areas.size() > 0 ? areas[0] : "天地会",
                             [&s] { s.TianDiHuiButton(); });
  Button& second = AreaButton(rp, "TaoHuaDaoButton", -272, areas.size() > 1 ? areas[1] : "桃花岛",
                              [&s] { s.TaoHuaDaoButton(); });
  StyledButton(
      rp, "ConfirmAreaButton", Place::At({0.5f, 0}, {0, 60}, {360, 96}), "进入区服",
      [&s] { s.ConfirmAreaButton(); }, ButtonKind::Red);
  rp.SetActive(false);

  s.roomListUI = &rp;
  // Both marks start hidden; the sign-in object gets them to show which area is chosen.
  s.tianDiHuiChosen = &ChosenMark(first);
  s.taoHuaDaoChosen = &ChosenMark(second);
  // These are the objects of the button labels, not the buttons, and null when a button has no
  // label.
  s.tianDiHui = ui::LabelOf(first) ? &ui::LabelOf(first)->gameObject() : nullptr;
  s.taoHuaDao = ui::LabelOf(second) ? &ui::LabelOf(second)->gameObject() : nullptr;
}

}  // namespace q::scenes::signin
