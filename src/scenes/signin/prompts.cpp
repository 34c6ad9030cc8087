// The prompts of the sign-in and the cover while a request waits.
#include "scenes/content.hpp"
#include "scenes/signin/panels.hpp"
#include "scenes/style.hpp"
#include "signin/signup_and_login.hpp"

namespace q::scenes::signin {

using ui::Place;
using namespace style;

void BuildPrompts(const PanelContext& p) {
  SignupAndLogin& s = p.signIn;
  // The animated waiting prompt above the panel, the login prompt below it.
  Text& anim = PromptBar(p.canvas, "AnimPrompt", Place::At({0.5f, 1}, {0, -305}, {640, 64}), "");
  Text& prompt = PromptBar(p.canvas, "LoginPrompt", Place::At({0.5f, 0}, {0, 70}, {760, 72}),
                           Value<std::string>(p.values, "loginPrompt", "欢迎来到江湖"));
  prompt.gameObject().SetActive(false);

  // The cover while a request waits: it blocks the panel below it.
  Image& cover = Dimmer(p.canvas, "Cover", Color::Bytes(8, 10, 16, 120));
  cover.gameObject().SetActive(false);
  // The waiting prompt must stay visible above the cover.
  anim.gameObject().transform().SetAsLastSibling();

  s.animLoginPromptText = &anim;
  s.loginPromptText = &prompt;
  s.coverImg = &cover.gameObject();
}

}  // namespace q::scenes::signin
