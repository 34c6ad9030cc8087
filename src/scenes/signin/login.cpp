// The login panel: account, password, register and login.
#include "scenes/signin/panels.hpp"
#include "scenes/style.hpp"
#include "signin/signup_and_login.hpp"

namespace q::scenes::signin {

using ui::Place;
using namespace style;

void BuildLoginPanel(const PanelContext& p) {
  SignupAndLogin& s = p.signIn;
  // Same place and size as the character panel. That one is built hidden and this one is left
  // active, so they don't cover each other at the start.
  Image& login = LacquerPanel(p.canvas, "LoginPanel", Place::Center({0, -110}, {820, 560}));
  GameObject& lp = login.gameObject();
  Heading(lp, "Header", Place::At({0.5f, 1}, {0, -70}, {700, 70}), "登录江湖", 52);
  ui::TextOptions label;
  label.fontSize = 38;
  label.color = kGold;
  label.alignment = TextAnchor::MiddleRight;
  ui::MakeText(lp, "AccountLabel", Place::At({0, 1}, {60, -150}, {140, 84}), "账号", label);
  InputField& account =
      StyledInput(lp, "Account", Place::At({0, 1}, {230, -150}, {520, 84}), "8到10位");
  // The second row sits 110 below the first; with fields 84 high that leaves 26 between them.
  ui::MakeText(lp, "PasswordLabel", Place::At({0, 1}, {60, -260}, {140, 84}), "密码", label);
  InputField& password = StyledInput(lp, "Password", Place::At({0, 1}, {230, -260}, {520, 84}),
                                     "8到10位", InputField::ContentType::Password);
  // Neither button is kept: they reach the manager through their handlers. Offsets of 175 to
  // either side at a width of 300 leave 50 between them.
  StyledButton(
      lp, "RegisterButton", Place::At({0.5f, 0}, {-175, 60}, {300, 96}), "注册",
      [&s] { s.RegisterButtonOnClick(); }, ButtonKind::Dark);
  StyledButton(
      lp, "LoginButton", Place::At({0.5f, 0}, {175, 60}, {300, 96}), "登录",
      [&s] { s.LoginButtonOnClick(); }, ButtonKind::Red);

  s.logInUI = &lp;
  s.accountUI = &account;
  s.passwordUI = &password;
}

}  // namespace q::scenes::signin
