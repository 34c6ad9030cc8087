#pragma once
// Short-hands for building UI trees in scene code.
//
//   GameObject& canvas = ui::MakeCanvas("HUD", 10);
//   Image& panel = ui::MakePanel(canvas, "登录面板", ui::Place::Center({0, 0}, {800, 600}),
//                                Color::Bytes(30, 30, 40, 220));
//   InputField& account = ui::MakeInput(panel.gameObject(), "账号", ui::Place::At({0.5f, 1},
//                                       {0, -120}, {600, 80}), "请输入账号");
//   Button& login = ui::MakeButton(panel.gameObject(), "登录", ui::Place::At({0.5f, 0},
//                                  {0, 80}, {300, 90}), "登录", [] { ... });
//
// Every function makes a child of `parent` (in the scene or in a template) carrying a
// RectTransform set from the Place, and returns the main component; its object is
// `.gameObject()`. The child objects each widget gets are listed with the function.
#include <functional>
#include <string>

#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_text.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"

namespace q::ui {

// Where an element goes in its parent: RectTransform values.
struct Place {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 position{};      // anchored position
  Vec2 size{100, 100};  // size delta

  // A fixed-size element whose anchor and pivot are the same point of the parent (0..1 on each
  // axis): At({0, 1}, {20, -20}, {300, 80}) is 300×80 with its top-left corner 20 units in from
  // the parent's top-left corner.
  static Place At(Vec2 anchor, Vec2 position, Vec2 size) {
    return {anchor, anchor, anchor, position, size};
  }
  // A fixed-size element centred on the parent's centre, moved by `position`.
  static Place Center(Vec2 position, Vec2 size) { return At({0.5f, 0.5f}, position, size); }
  // Stretches over the parent, inset by the margins.
  static Place Fill(float left = 0, float bottom = 0, float right = 0, float top = 0) {
    return {{0, 0},
            {1, 1},
            {0.5f, 0.5f},
            {(left - right) / 2, (bottom - top) / 2},
            {-(left + right), -(bottom + top)}};
  }
};

void Apply(RectTransform& rt, const Place& place);

struct TextOptions {
  float fontSize = 28;
  Color color = Color::Bytes(50, 50, 50);
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;
  bool richText = true;
  bool bold = false;
  bool raycastTarget = false;  // labels let the pointer through unless asked otherwise
};

// A new root object of the running scene with a Canvas (1920×1080 reference) and a RectTransform.
GameObject& MakeCanvas(std::string name, int sortingOrder = 0);
// A bare element: a child with a RectTransform only.
GameObject& MakeObject(GameObject& parent, std::string name, const Place& place);
// An Image: a plain rectangle of `color`, or the sprite tinted by it.
Image& MakeImage(GameObject& parent, std::string name, const Place& place, Color color = {},
                 Sprite sprite = {}, bool raycastTarget = true);
// A panel: an Image that catches the pointer (it blocks what lies below it); Sliced when the
// sprite has borders.
Image& MakePanel(GameObject& parent, std::string name, const Place& place, Color color = {},
                 Sprite sprite = {});
Text& MakeText(GameObject& parent, std::string name, const Place& place, std::string text,
               const TextOptions& options = {});
// Image + Button, with a child "Text" holding the label (rich text; not hit by the pointer).
Button& MakeButton(GameObject& parent, std::string name, const Place& place, std::string label,
                   std::function<void()> onClick = {}, const TextOptions& labelOptions = {});
// The label of a button made by MakeButton, or null.
Text* LabelOf(const Button& button);
// Image + RectMask + InputField, with children "Placeholder" (grey text shown while empty) and
// "Text" (the field's textComponent; one line, left-aligned, vertically centred), inset 16×8.
InputField& MakeInput(GameObject& parent, std::string name, const Place& place,
                      std::string placeholder,
                      InputField::ContentType contentType = InputField::ContentType::Standard,
                      int characterLimit = 0, float fontSize = 32);
// Image (the track) + Slider, with a child "Fill" (the fillRect) and, when `handle` is on, a
// child "Handle" (the handleRect, also the target graphic). A slider that is not interactable
// (the default, for bars) keeps its colours untinted.
Slider& MakeSlider(GameObject& parent, std::string name, const Place& place, float minValue = 0,
                   float maxValue = 1, float value = 0, bool interactable = false,
                   bool handle = false, Color fillColor = Color::Bytes(80, 200, 90));
// Text + ScrollText on one object: a scrolling text that wraps at the rect's width, starts at
// the top-left and catches the pointer so it can be dragged and wheeled.
ScrollText& MakeScrollText(GameObject& parent, std::string name, const Place& place,
                           bool stickToBottom = false, TextOptions options = {});

}  // namespace q::ui
