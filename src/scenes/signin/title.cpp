// The sign-in scene's background and title.
#include "scenes/content.hpp"
#include "scenes/signin/panels.hpp"
#include "scenes/style.hpp"

namespace q::scenes::signin {

using ui::Place;
using namespace style;

// Stores no handle in the sign-in manager, as nothing here changes later. Creation order is
// drawing order, so the background comes first, then the vignette, and the ornament before the
// text on it.
void BuildTitle(const PanelContext& p) {
  ui::MakeImage(p.canvas, "Background", Place::Fill(), Color{1, 1, 1, 1},
                Picture("signin/background.png"), false);
  ui::MakeImage(p.canvas, "Vignette", Place::Fill(), Color{1, 1, 1, 0.85f},
                Picture("ui/vignette.png"), false);

  GameObject& title =
      ui::MakeObject(p.canvas, "Title", Place::At({0.5f, 1}, {0, -40}, {1000, 260}));
  ui::MakeImage(title, "Ornament", Place::Fill(), Color{1, 1, 1, 1},
                Picture("ui/title_ornament.png"), false);
  // The name's box reaches down to 18 - 65 = -47 and the subtitle's up to -62 + 22 = -40, so the
  // boxes overlap by 7.
  Heading(title, "Name", Place::Center({0, 18}, {900, 130}),
          Value<std::string>(p.values, "title", "江湖行"), 104);
  ui::TextOptions sub;
  sub.fontSize = 30;
  sub.color = Color::Bytes(230, 220, 200, 220);
  ui::MakeText(title, "Subtitle", Place::Center({0, -62}, {900, 44}),
               Value<std::string>(p.values, "subtitle", "QUENDRITH"), sub);
}

}  // namespace q::scenes::signin
