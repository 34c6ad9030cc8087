// The character panel: the nickname, its input and prompt, confirming it and entering the game.
#include "scenes/signin/panels.hpp"
#include "scenes/style.hpp"
#include "signin/signup_and_login.hpp"

namespace q::scenes::signin {

using ui::Place;
using namespace style;

void BuildCharacterPanel(const PanelContext& p) {
  // The click handlers below capture s by reference, which binds them to the manager itself, not
  // to this local name, so they stay valid after the builder returns as long as the manager lives.
  SignupAndLogin& s = p.signIn;
  Image& players = LacquerPanel(p.canvas, "PlayerList", Place::Center({0, -110}, {820, 560}));
  GameObject& pp = players.gameObject();
  Heading(pp, "Header", Place::At({0.5f, 1}, {0, -70}, {700, 70}), "我的角色", 52);
  ui::TextOptions nick;
  nick.fontSize = 60;
  nick.color = kLight;
  nick.bold = true;
  nick.richText = false;  // a nickname is shown exactly as typed
  Text& nickname =
      ui::MakeText(pp, "NicknameText", Place::At({0.5f, 1}, {0, -210}, {700, 100}), "", nick);
  // Lies almost on top of the nickname text, 5 units apart in height, so the two must not show
  // together; the field starts hidden.
  InputField& nickInput = StyledInput(
      pp, "NicknameInput", Place::At({0.5f, 1}, {0, -205}, {560, 84}), "输入昵称（最多七个字）");
  nickInput.gameObject().SetActive(false);
  // Has the same place and size as the join button, so one has to be hidden while the other shows.
  Button& confirmNick = StyledButton(
      pp, "ConfirmNicknameButton", Place::At({0.5f, 0}, {0, 90}, {360, 96}), "确定昵称",
      [&s] { s.ConfirmNicknameButton(); }, ButtonKind::Jade);
  confirmNick.gameObject().SetActive(false);
  Button& join = StyledButton(
      pp, "JoinGameButton", Place::At({0.5f, 0}, {0, 90}, {360, 96}), "进入游戏",
      [&s] { s.JoinGameButton(); }, ButtonKind::Red);
  Text& nickPrompt =
      PromptBar(pp, "NicknamePrompt", Place::At({0.5f, 1}, {0, -305}, {640, 64}), "");
  nickPrompt.gameObject().SetActive(false);
  // The children keep their own flags: switching the panel on alone brings up the header, nickname
  // text and join button.
  pp.SetActive(false);

  s.playerListUI = &pp;
  s.nicknameText = &nickname;
  s.nicknameInputField = &nickInput;
  s.confirmNicknameButton = &confirmNick;
  s.joinGameButton = &join;
  s.nicknamePromptText = &nickPrompt;
}

}  // namespace q::scenes::signin
