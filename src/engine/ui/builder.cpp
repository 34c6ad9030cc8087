/*
 * Builds UI elements by creating a child object, giving it a RectTransform from a Place, and then
 * adding and wiring components. The larger widgets are made from the smaller helpers: buttons,
 * inputs and sliders start from an Image, and scrolling text starts from a Text. The parent takes
 * ownership of each child, so the returned references and the pointers between components own
 * nothing.
 */
#include "engine/ui/builder.hpp"

#include <memory>

#include "engine/core/engine.hpp"

namespace q::ui {

namespace {

RectTransform& Element(GameObject& obj, const Place& place) {
  auto& rt = obj.AddComponent<RectTransform>();
  Apply(rt, place);
  return rt;
}

void Style(Text& t, const TextOptions& o) {
  t.fontSize = o.fontSize;
  t.color = o.color;
  t.alignment = o.alignment;
  t.wrap = o.wrap;
  t.richText = o.richText;
  t.bold = o.bold;
  t.raycastTarget = o.raycastTarget;
}

bool HasBorders(const Sprite& s) {
  return s.borderLeft > 0 || s.borderBottom > 0 || s.borderRight > 0 || s.borderTop > 0;
}

}  // namespace

// Overwrites all five layout values, so nothing set on them earlier survives. For Place::Fill(16,
// 8, 16, 8) the size is (-32, -16): with stretched anchors it is added to the parent's size, which
// makes the element smaller than its parent.
void Apply(RectTransform& rt, const Place& place) {
  rt.anchorMin = place.anchorMin;
  rt.anchorMax = place.anchorMax;
  rt.pivot = place.pivot;
  rt.sizeDelta = place.size;
  rt.SetAnchoredPosition(place.position);
}

GameObject& MakeCanvas(std::string name, int sortingOrder) {
  GameObject& obj = Engine::Current().CreateObject(std::move(name));
  obj.AddComponent<RectTransform>();
  obj.AddComponent<Canvas>().sortingOrder = sortingOrder;
  return obj;
}

GameObject& MakeObject(GameObject& parent, std::string name, const Place& place) {
  GameObject& obj = parent.AddChild(std::make_unique<GameObject>(std::move(name)));
  Element(obj, place);
  return obj;
}

Image& MakeImage(GameObject& parent, std::string name, const Place& place, Color color,
                 Sprite sprite, bool raycastTarget) {
  GameObject& obj = MakeObject(parent, std::move(name), place);
  auto& img = obj.AddComponent<Image>();
  img.color = color;
  img.raycastTarget = raycastTarget;
  // The borders have to be read before the sprite is moved into the image on the next line. One
  // border above zero is enough to select slicing.
  if (HasBorders(sprite)) img.type = Image::Type::Sliced;
  img.sprite = std::move(sprite);
  return img;
}

Image& MakePanel(GameObject& parent, std::string name, const Place& place, Color color,
                 Sprite sprite) {
  return MakeImage(parent, std::move(name), place, color, std::move(sprite), true);
}

Text& MakeText(GameObject& parent, std::string name, const Place& place, std::string text,
               const TextOptions& options) {
  GameObject& obj = MakeObject(parent, std::move(name), place);
  auto& t = obj.AddComponent<Text>();
  Style(t, options);
  t.text = std::move(text);
  return t;
}

// The image catches the pointer by default while the default label options do not, so a press on
// the label reaches the button's image.
Button& MakeButton(GameObject& parent, std::string name, const Place& place, std::string label,
                   std::function<void()> onClick, const TextOptions& labelOptions) {
  Image& img = MakeImage(parent, std::move(name), place);
  GameObject& obj = img.gameObject();
  auto& button = obj.AddComponent<Button>();
  button.targetGraphic = &img;
  // An empty std::function throws when called, so it is not registered as a listener.
  if (onClick) button.onClick.AddListener(std::move(onClick));
  MakeText(obj, "Text", Place::Fill(), std::move(label), labelOptions);
  return button;
}

// Depends on the child name "Text" that MakeButton gives the label; renaming either side alone
// breaks the lookup.
Text* LabelOf(const Button& button) {
  GameObject* label = button.gameObject().FindChild("Text");
  return label ? label->GetComponent<Text>() : nullptr;
}

InputField& MakeInput(GameObject& parent, std::string name, const Place& place,
                      std::string placeholder, InputField::ContentType contentType,
                      int characterLimit, float fontSize) {
  Image& img = MakeImage(parent, std::move(name), place);
  GameObject& obj = img.gameObject();
  obj.AddComponent<RectMask>();
  TextOptions hint;
  hint.fontSize = fontSize;
  hint.color = Color::Bytes(50, 50, 50, 128);
  hint.alignment = TextAnchor::MiddleLeft;
  hint.wrap = false;
  hint.richText = false;
  Text& hintText =
      MakeText(obj, "Placeholder", Place::Fill(16, 8, 16, 8), std::move(placeholder), hint);
  // Copying the hint's options keeps size and alignment equal, so typed text sits where the
  // placeholder was. Only the colour differs. Rich text stays off in both, so markup typed by the
  // user is not interpreted.
  TextOptions body = hint;
  body.color = Color::Bytes(50, 50, 50);
  Text& bodyText = MakeText(obj, "Text", Place::Fill(16, 8, 16, 8), "", body);
  auto& field = obj.AddComponent<InputField>();
  field.targetGraphic = &img;
  field.textComponent = &bodyText;
  field.placeholder = &hintText.gameObject();
  field.contentType = contentType;
  field.characterLimit = characterLimit;
  field.SetTextWithoutNotify("");
  return field;
}

Slider& MakeSlider(GameObject& parent, std::string name, const Place& place, float minValue,
                   float maxValue, float value, bool interactable, bool handle, Color fillColor) {
  Image& track = MakeImage(parent, std::move(name), place, Color::Bytes(40, 40, 40, 200));
  GameObject& obj = track.gameObject();
  // The fill doesn't catch the pointer, which leaves hits to the track or the handle.
  Image& fill = MakeImage(obj, "Fill", Place::Fill(), fillColor, {}, false);
  Image* knob = nullptr;
  if (handle) {
    // Anchored to the track's left edge and stretched over its height. The size adds to that span,
    // so on a track 40 units high the handle is 24 wide and 56 high, reaching 8 past the top and
    // bottom.
    Place p{{0, 0}, {0, 1}, {0.5f, 0.5f}, {0, 0}, {24, 16}};
    knob = &MakeImage(obj, "Handle", p, Color{1, 1, 1, 1});
  }
  auto& slider = obj.AddComponent<Slider>();
  slider.interactable = interactable;
  if (!interactable) {
    // All five colour slots hold the same white, so no state of the slider changes how the bar
    // looks.
    Color white{1, 1, 1, 1};
    slider.colors = {white, white, white, white, white, 1, 0};
  }
  slider.targetGraphic = knob ? static_cast<Graphic*>(knob) : &track;
  slider.fillRect = fill.rectTransform();
  if (knob) slider.handleRect = knob->rectTransform();
  // The range goes in before the value, so a value such as 50 in 0 to 100 meets its final limits
  // and not the slider's initial ones.
  slider.SetMinValue(minValue);
  slider.SetMaxValue(maxValue);
  slider.SetValueWithoutNotify(value);
  return slider;
}

// `options` is a copy, so forcing these three settings leaves the caller's object unchanged, while
// font size, colour and the rest are taken as given. The text starts empty.
ScrollText& MakeScrollText(GameObject& parent, std::string name, const Place& place,
                           bool stickToBottom, TextOptions options) {
  options.alignment = TextAnchor::UpperLeft;
  options.wrap = true;
  options.raycastTarget = true;
  Text& t = MakeText(parent, std::move(name), place, "", options);
  auto& scroll = t.gameObject().AddComponent<ScrollText>();
  scroll.stickToBottom = stickToBottom;
  return scroll;
}

}  // namespace q::ui
