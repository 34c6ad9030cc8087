/*
 * Answers questions about live scene objects: where to press them, what text they show and how
 * they look as JSON. Objects under a canvas and plain world objects take different routes to a
 * screen point, while the text lookup and the dump share one rule for an object's own text.
 * Nothing is kept between calls.
 */
#include "app/scene_probe.hpp"

#include <nlohmann/json.hpp>

#include "engine/render/camera.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"

namespace q::app {

namespace {
bool IsUi(const GameObject& obj) {
  return ui::RootCanvas(obj) != nullptr;
}

std::optional<std::string> OwnText(const GameObject& obj) {
  // The input field is asked first, so on an object carrying both components the Text is ignored.
  if (auto* f = obj.GetComponent<InputField>()) return f->text();
  if (auto* t = obj.GetComponent<Text>()) return t->text;
  return std::nullopt;
}

nlohmann::json DumpObject(const GameObject& obj) {
  nlohmann::json j;
  j["name"] = obj.name;
  j["active"] = obj.activeSelf();
  if (!obj.activeSelf()) return j;  // a hidden subtree shows only that it is hidden
  Vec3 p = obj.transform().position();
  j["position"] = {p.x, p.y, p.z};
  if (auto* rt = obj.GetComponent<RectTransform>()) {
    Rect r = rt->screenRect();
    j["screenRect"] = {r.x, r.y, r.w, r.h};
  }
  if (auto* f = obj.GetComponent<InputField>();
      f && f->contentType == InputField::ContentType::Password) {
    // A dump goes to logs and test output: a masked field shows its mask, as on screen.
    j["text"] = f->displayText();
    j["masked"] = true;
  } else if (auto t = OwnText(obj)) {
    // Only the object's own text goes in; a label below it appears in that child's entry.
    j["text"] = *t;
  }
  if (auto* s = obj.GetComponent<Slider>()) {
    j["value"] = s->value();
    j["minValue"] = s->minValue();
    j["maxValue"] = s->maxValue();
  }
  if (auto* sel = obj.GetComponent<Selectable>()) j["interactable"] = sel->interactable;
  if (!obj.children().empty()) {
    auto& kids = j["children"] = nlohmann::json::array();
    for (auto& c : obj.children()) kids.push_back(DumpObject(*c));
  }
  return j;
}
}  // namespace

std::optional<Vec2> GameSceneProbe::ScreenPointOf(GameObject& obj) {
  if (IsUi(obj)) return EventSystem::ScreenCenter(obj);
  // A world object needs a main camera to project its position; without one the result is empty
  // and the driver fails the step.
  if (Camera* cam = Camera::main()) return cam->WorldToScreenPoint(obj.transform().position()).xy();
  return std::nullopt;
}

std::optional<std::string> GameSceneProbe::TextOf(GameObject& obj) {
  // An own text that is empty still counts as found, so the children are searched only when the
  // object has neither component.
  if (auto t = OwnText(obj)) return t;
  if (auto* t = obj.GetComponentInChildren<Text>()) return t->text;
  return std::nullopt;
}

std::string GameSceneProbe::Dump(GameObject* root) {
  if (root) return DumpObject(*root).dump(1);
  nlohmann::json all = nlohmann::json::array();
  for (auto& r : Engine::Current().roots()) all.push_back(DumpObject(*r));
  return all.dump(1);
}

}  // namespace q::app
