/*
 * Wraps the generic UI builders so that scenes get finished widgets in the game's sprites and
 * colours. Each helper creates its object under the given parent, restyles it where needed and
 * returns a reference for the caller to place handlers or keep handles. The small helpers feed the
 * larger ones: the loading and exit panels are a dimmer filled with headings, a paper box and
 * styled buttons. Those two are returned hidden, so the caller has to switch them on.
 */
#include "scenes/style.hpp"

#include "scenes/content.hpp"

namespace q::scenes::style {

GameObject& Canvas(std::string name, int sortingOrder) {
  GameObject& canvas = ui::MakeCanvas(std::move(name), sortingOrder);
  // The type needs its q:: prefix, because inside this namespace the plain name Canvas means this
  // function.
  if (auto* c = canvas.GetComponent<q::Canvas>()) c->expand = true;
  return canvas;
}

Image& LacquerPanel(GameObject& parent, std::string name, const ui::Place& place) {
  return ui::MakePanel(parent, std::move(name), place, Color{1, 1, 1, 1},
                       Picture("ui/panel_lacquer.png"));
}

Image& PaperPanel(GameObject& parent, std::string name, const ui::Place& place) {
  return ui::MakePanel(parent, std::move(name), place, Color{1, 1, 1, 1},
                       Picture("ui/panel_paper.png"));
}

Image& Dimmer(GameObject& parent, std::string name, Color color) {
  // No sprite is passed, so the colour alone makes the layer; its alpha decides how much shows
  // through.
  return ui::MakePanel(parent, std::move(name), ui::Place::Fill(), color);
}

Button& StyledButton(GameObject& parent, std::string name, const ui::Place& place,
                     std::string label, std::function<void()> onClick, ButtonKind kind,
                     float fontSize) {
  // A kind that is neither Red nor Jade gets the dark sprite, so a new ButtonKind needs its own
  // branch here.
  const char* normal = kind == ButtonKind::Red    ? "ui/button_red_normal.png"
                       : kind == ButtonKind::Jade ? "ui/button_jade_normal.png"
                                                  : "ui/button_dark_normal.png";
  ui::TextOptions opt;
  opt.fontSize = fontSize;
  opt.color = kind == ButtonKind::Dark ? kGold : kLight;
  opt.bold = true;
  Button& b =
      ui::MakeButton(parent, std::move(name), place, std::move(label), std::move(onClick), opt);
  // The sprite replaces the look MakeButton gave. White keeps the picture's own colours, and
  // slicing stretches the middle while the borders keep their size, so one picture serves buttons
  // of different widths.
  if (auto* img = b.gameObject().GetComponent<Image>()) {
    img->sprite = Picture(normal);
    img->type = Image::Type::Sliced;
    img->color = Color{1, 1, 1, 1};
  }
  // These tints are applied over the sprite, so they stay near white for highlighting and go
  // darker for a press; one set serves all three kinds.
  b.colors.highlightedColor = Color::Bytes(255, 248, 235);
  b.colors.pressedColor = Color::Bytes(190, 170, 150);
  b.colors.disabledColor = Color::Bytes(140, 140, 140, 200);
  return b;
}

InputField& StyledInput(GameObject& parent, std::string name, const ui::Place& place,
                        std::string placeholder, InputField::ContentType type) {
  InputField& f =
      ui::MakeInput(parent, std::move(name), place, std::move(placeholder), type, 0, 36);
  if (auto* img = f.gameObject().GetComponent<Image>()) {
    img->sprite = Picture("ui/input_frame.png");
    img->type = Image::Type::Sliced;
    img->color = Color{1, 1, 1, 1};
  }
  // The typed text and the placeholder are separate objects, each checked before use; the
  // placeholder gets a fainter colour so that a hint is not mistaken for input.
  if (f.textComponent) f.textComponent->color = kLight;
  if (f.placeholder)
    if (auto* hint = f.placeholder->GetComponent<Text>())
      hint->color = Color::Bytes(190, 175, 150, 150);
  f.caretColor = kLight;
  return f;
}

Text& PromptBar(GameObject& parent, std::string name, const ui::Place& place, std::string text) {
  GameObject& obj = ui::MakeObject(parent, std::move(name), place);
  Image& bar = obj.AddComponent<Image>();
  bar.sprite = Picture("ui/prompt_bar.png");
  bar.type = Image::Type::Sliced;
  // Neither the bar nor its text takes the pointer, so a prompt lying over a button or field
  // doesn't block it.
  bar.raycastTarget = false;
  Text& t = obj.AddComponent<Text>();
  t.text = std::move(text);
  t.fontSize = 36;
  t.color = kLight;
  t.alignment = TextAnchor::MiddleCenter;
  t.raycastTarget = false;
  return t;
}

Button& IconButton(GameObject& parent, std::string name, const ui::Place& place, const char* icon,
                   std::function<void()> onClick) {
  // The label is empty because the icon takes its place as a child image, drawn over the button's
  // background.
  Button& b = ui::MakeButton(parent, std::move(name), place, "", std::move(onClick));
  if (auto* img = b.gameObject().GetComponent<Image>()) {
    img->sprite = Picture("icons/button_bg.png");
    img->color = Color{1, 1, 1, 1};
  }
  // The margin of 14 on each side scales with nothing: a button of 112 gets an icon of 112 - 28 =
  // 84.
  ui::MakeImage(b.gameObject(), "Icon", ui::Place::Fill(14, 14, 14, 14), Color{1, 1, 1, 1},
                Picture(icon), false);
  return b;
}

Text& Heading(GameObject& parent, std::string name, const ui::Place& place, std::string text,
              float size) {
  ui::TextOptions opt;
  opt.fontSize = size;
  opt.color = kGold;
  opt.bold = true;
  return ui::MakeText(parent, std::move(name), place, std::move(text), opt);
}

// Returns the bar, not the panel around it. The bar itself stays active, so to show the loading
// screen the caller must switch on the panel, the bar's parent.
Slider& LoadingPanel(GameObject& parent, std::string heading) {
  Image& panel = Dimmer(parent, "LoadingPanel", Color::Bytes(6, 8, 12, 230));
  Heading(panel.gameObject(), "LoadingText", ui::Place::Center({0, 80}, {900, 80}),
          std::move(heading), 48);
  Slider& bar =
      ui::MakeSlider(panel.gameObject(), "LoadingSlider", ui::Place::Center({0, -20}, {1000, 36}),
                     0, 1, 0, false, false, Color{1, 1, 1, 1});
  if (auto* track = bar.gameObject().GetComponent<Image>()) {
    track->sprite = Picture("ui/slider_track.png");
    track->type = Image::Type::Sliced;
    track->color = Color{1, 1, 1, 1};
  }
  // The fill is a separate object that may be absent, so it is styled only when both it and its
  // image exist.
  if (bar.fillRect)
    if (auto* fill = bar.fillRect->gameObject().GetComponent<Image>()) {
      fill->sprite = Picture("ui/slider_fill.png");
      fill->type = Image::Type::Sliced;
    }
  panel.gameObject().SetActive(false);
  return bar;
}

// The buttons do nothing but call the two callbacks; closing the panel on cancel is therefore the
// job of onCancel.
GameObject& ExitPanel(GameObject& parent, std::string question, std::function<void()> onConfirm,
                      std::function<void()> onCancel) {
  Image& exit = Dimmer(parent, "ExitPanel");
  Image& box = PaperPanel(exit.gameObject(), "Box", ui::Place::Center({0, 0}, {760, 420}));
  ui::TextOptions ask;
  ask.fontSize = 46;
  ask.color = kPaperText;
  ask.bold = true;
  ui::MakeText(box.gameObject(), "Question", ui::Place::At({0.5f, 1}, {0, -130}, {640, 90}),
               std::move(question), ask);
  // Offsets of 150 to either side at a width of 260 leave 40 between the two buttons.
  StyledButton(box.gameObject(), "ExitConfirm", ui::Place::At({0.5f, 0}, {-150, 100}, {260, 96}),
               "退出", std::move(onConfirm), ButtonKind::Red);
  StyledButton(box.gameObject(), "ExitCancel", ui::Place::At({0.5f, 0}, {150, 100}, {260, 96}),
               "取消", std::move(onCancel), ButtonKind::Dark);
  exit.gameObject().SetActive(false);
  // The dimmer is returned rather than the box, so one switch shows or hides the question together
  // with the layer that blocks the scene behind it.
  return exit.gameObject();
}

}  // namespace q::scenes::style
