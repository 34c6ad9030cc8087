// The announcement on paper, shown when the world opens; its text is a scene value.
#include "scenes/content.hpp"
#include "scenes/style.hpp"
#include "scenes/world/windows.hpp"
#include "world/hud/ui_manager.hpp"

namespace q::scenes::world {

using ui::Place;
using namespace style;

// Builds the notice and hands its object to the UI manager. Nothing here deactivates it, so it is
// up as soon as it is built; the button only calls ConfirmAnnouncement on the manager, which the
// click handler holds by reference and which must therefore outlive the button.
void BuildAnnouncement(const WindowContext& w) {
  UIManager& m = w.ui;
  Image& ann = PaperPanel(w.canvas, "Announcement", Place::Center({0, 0}, {1100, 720}));
  ui::TextOptions head;
  head.fontSize = 54;
  head.color = Color::Bytes(150, 40, 30);
  head.bold = true;
  ui::MakeText(ann.gameObject(), "Header", Place::At({0.5f, 1}, {0, -80}, {900, 80}), "江湖公告",
               head);
  ui::TextOptions body;
  body.fontSize = 36;
  body.color = kPaperText;
  body.alignment = TextAnchor::UpperLeft;
  // The margins run left, bottom, right, top: in the 1100 by 720 panel they leave 920 by 400 for
  // the text.
  ui::MakeText(ann.gameObject(), "Body", Place::Fill(90, 170, 90, 150),
               Value<std::string>(w.values, "announcement", ""), body);
  StyledButton(
      ann.gameObject(), "Confirm", Place::At({0.5f, 0}, {0, 90}, {300, 96}), "知道了",
      [&m] { m.ConfirmAnnouncement(); }, ButtonKind::Red);

  m.announcement = &ann.gameObject();
}

}  // namespace q::scenes::world
