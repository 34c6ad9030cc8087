// The intro panel with the poem, over everything else while it is typed; a tap or F skips the
// typing.
#include "scenes/signin/panels.hpp"
#include "scenes/style.hpp"
#include "signin/signup_and_login.hpp"

namespace q::scenes::signin {

using ui::Place;
using namespace style;

void BuildIntro(const PanelContext& p) {
  Image& intro = Dimmer(p.canvas, "IntroPanel", Color::Bytes(6, 8, 12, 250));
  // A tap anywhere on it skips the typing, as F does: a phone has no F key.
  Button& skip = intro.gameObject().AddComponent<Button>();
  skip.colors.highlightedColor = skip.colors.pressedColor = Color{1, 1, 1, 1};
  skip.onClick.AddListener([&s = p.signIn] { s.SkipPoem(); });
  ui::TextOptions poem;
  poem.fontSize = 54;
  poem.color = kLight;
  poem.alignment = TextAnchor::MiddleCenter;
  poem.richText = false;
  Text& poemText =
      ui::MakeText(intro.gameObject(), "PoemText", Place::Center({0, 40}, {1400, 700}), "", poem);
  poemText.lineSpacing = 1.35f;
  ui::TextOptions hint;
  hint.fontSize = 30;
  hint.color = Color::Bytes(200, 190, 170, 180);
  ui::MakeText(intro.gameObject(), "SkipHint", Place::At({0.5f, 0}, {0, 70}, {900, 50}),
               "点击或按F键跳过", hint);

  p.signIn.textLabel = &poemText;
}

}  // namespace q::scenes::signin
