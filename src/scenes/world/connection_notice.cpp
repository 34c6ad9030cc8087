// The notice of a lost game link and of an operator's kick: a modal window on the notices canvas,
// above every other window and the battle, dimming and blocking everything below it. Its title,
// its text and which of its two buttons show are the manager's; this file makes the window and
// how it is shown, the one place to change when the window goes into a stack of windows.
#include "connection/connection_manager.hpp"
#include "engine/ui/rect_transform.hpp"
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

namespace {
constexpr Vec2 kLeftButton{-170, 70};
constexpr Vec2 kRightButton{170, 70};
constexpr Vec2 kButtonSize{280, 96};
}  // namespace

void BuildConnectionNotice(const WindowContext& w, ConnectionManager& connection) {
  Image& window = Dimmer(w.canvas, "ConnectionNotice");
  GameObject& wo = window.gameObject();
  Image& box = PaperPanel(wo, "Box", Place::Center({0, 40}, {860, 440}));
  GameObject& bo = box.gameObject();
  ui::TextOptions titleOpt;
  titleOpt.fontSize = 48;
  titleOpt.color = kPaperText;
  titleOpt.bold = true;
  Text& title = ui::MakeText(bo, "Title", Place::At({0.5f, 1}, {0, -80}, {760, 70}), "", titleOpt);
  ui::TextOptions textOpt;
  textOpt.fontSize = 34;
  textOpt.color = kPaperText;
  Text& text = ui::MakeText(bo, "Text", Place::At({0.5f, 1}, {0, -175}, {760, 120}), "", textOpt);
  text.richText = false;  // a kick's reason is the operator's text, shown as typed
  Button& reconnect = StyledButton(
      bo, "Reconnect", Place::At({0.5f, 0}, kLeftButton, kButtonSize), "重新连接",
      [&connection] { connection.ReconnectBtnOnClicked(); }, ButtonKind::Red);
  Button& signIn = StyledButton(
      bo, "SignIn", Place::At({0.5f, 0}, kRightButton, kButtonSize), "返回登录",
      [&connection] { connection.SignInBtnOnClicked(); }, ButtonKind::Dark);
  wo.SetActive(false);

  connection.noticeTitle = &title;
  connection.noticeText = &text;
  connection.reconnectButton = &reconnect.gameObject();
  connection.signInButton = &signIn.gameObject();
  connection.showNotice = [window = Ref<GameObject>(&wo),
                           reconnectObj = Ref<GameObject>(&reconnect.gameObject()),
                           signInObj = Ref<GameObject>(&signIn.gameObject())](bool shown) {
    if (!window) return;
    // A lone button stands in the middle.
    if (shown && reconnectObj && signInObj)
      if (auto* rt = signInObj->GetComponent<RectTransform>())
        rt->SetAnchoredPosition(reconnectObj->activeSelf() ? kRightButton
                                                           : Vec2{0, kRightButton.y});
    window->SetActive(shown);
  };
}

}  // namespace q::scenes::world
