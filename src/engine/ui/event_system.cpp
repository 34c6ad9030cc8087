/*
 * Turns each frame's pointer state into hover, press, drag, click and scroll calls on UI
 * components, and passes keyboard input to the field being edited. AfterInput ray-casts through
 * the active canvases, updates the hover, then handles button changes, the wheel and the keyboard
 * in that order; Click reuses the same press and release steps. A press stores its target in
 * pressed_, so later drags and the release go to the object that was pressed, not to whatever is
 * under the pointer by then. Targets are kept as Ref handles because callbacks may destroy them.
 */
#include "engine/ui/event_system.hpp"

#include <optional>
#include <stdexcept>

#include "engine/platform/sdl_platform.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"

namespace q {

namespace {

EventSystem* currentSystem = nullptr;

// No clip means unlimited. Spans 0..100 and 80..150 give x 80 and width 20; rects that do not meet
// get size zero instead of a negative one.
std::optional<Rect> Intersect(const std::optional<Rect>& clip, const Rect& r) {
  if (!clip) return r;
  float x0 = std::max(clip->x, r.x), y0 = std::max(clip->y, r.y);
  float x1 = std::min(clip->x + clip->w, r.x + r.w), y1 = std::min(clip->y + clip->h, r.y + r.h);
  return Rect{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

// Appends hits parent first, then children in sibling order, which is bottom to top. The clip is
// passed by value, so a mask narrows it for its own subtree and leaves siblings alone.
void Collect(GameObject& obj, const UiFrame& frame, float scale, std::optional<Rect> clip, Vec2 p,
             std::vector<RaycastHit>& out) {
  Rect screen = ui::CanvasToScreen(frame.CanvasRect(), scale);
  if (ui::ClipsChildren(obj)) clip = Intersect(clip, screen);
  bool inside = screen.Contains(p) && (!clip || clip->Contains(p));
  if (inside) {
    for (auto& c : obj.components()) {
      auto* g = dynamic_cast<Graphic*>(c.get());
      if (g && g->raycastTarget && g->isActiveAndEnabled()) out.push_back({&obj, g});
    }
  }
  // Children are visited even when the point misses the parent, because a child's rect may reach
  // outside it.
  for (std::size_t i = 0; i < obj.children().size(); ++i) {
    GameObject& child = *obj.children()[i];
    if (!child.activeSelf()) continue;
    Collect(child, ui::ChildFrame(frame, child), scale, clip, p, out);
  }
}

// Live pointer handlers of an object, as handles: a handler may add or destroy components.
std::vector<Ref<Component>> HandlersOf(GameObject& obj) {
  std::vector<Ref<Component>> out;
  for (auto& c : obj.components())
    if (dynamic_cast<PointerHandler*>(c.get()) && c->isActiveAndEnabled()) out.emplace_back(*c);
  return out;
}

template <class Fn>
void SendTo(GameObject& obj, Fn&& fn) {
  for (auto& ref : HandlersOf(obj)) {
    Component* c = ref.get();
    // An earlier handler in this loop may have destroyed or disabled this one, so it is checked
    // again just before its turn.
    if (c && c->isActiveAndEnabled()) fn(*c, *dynamic_cast<PointerHandler*>(c));
  }
}

// Offers an event to `obj` and its ancestors until one handles it.
template <class Fn>
void Bubble(GameObject* obj, Fn&& fn) {
  for (Ref<GameObject> o = obj; o; o = o->parent()) {
    bool handled = false;
    // fn(h) stands on the left of the || so that the object's remaining handlers still get the
    // event after one has handled it.
    SendTo(*o, [&](Component&, PointerHandler& h) { handled = fn(h) || handled; });
    // A handler may have destroyed the object; leaving here keeps the loop from asking a dead
    // handle for its parent.
    if (handled || !o) return;
  }
}

}  // namespace

namespace ui {
GameObject* PressTargetOf(GameObject* obj) {
  for (GameObject* o = obj; o; o = o->parent())
    for (auto& c : o->components())
      if (dynamic_cast<PointerHandler*>(c.get()) && c->isActiveAndEnabled()) return o;
  return nullptr;
}
}  // namespace ui

Selectable* EventSystem::selected() const {
  return selected_.get();
}
InputField* EventSystem::editing() const {
  return editing_.get();
}

EventSystem::EventSystem(Engine& engine)
    : startTextInput(&Platform::StartTextInput),
      stopTextInput(&Platform::StopTextInput),
      engine_(engine) {
  if (currentSystem) throw std::logic_error("only one UI event system may run at a time");
  currentSystem = this;
  engine_.AddSystem(this);
}

EventSystem::~EventSystem() {
  engine_.RemoveSystem(this);
  if (currentSystem == this) currentSystem = nullptr;
}

EventSystem* EventSystem::current() {
  return currentSystem;
}

std::vector<RaycastHit> EventSystem::Raycast(Vec2 screenPoint) const {
  std::vector<RaycastHit> hits;
  for (Canvas* canvas : Canvas::ActiveCanvases()) {
    Collect(canvas->gameObject(), ui::CanvasFrame(*canvas), canvas->scaleFactor(), std::nullopt,
            screenPoint, hits);
  }
  // Collection runs from bottom to top over canvases and hierarchy alike, so one reversal puts the
  // topmost hit first.
  std::reverse(hits.begin(), hits.end());
  return hits;
}

Vec2 EventSystem::ScreenCenter(const GameObject& obj) {
  return ui::FrameOf(obj).CanvasRect().Center() * ui::ScreenScaleOf(obj);
}

bool EventSystem::Click(GameObject& obj) {
  if (!obj.activeInHierarchy()) return false;
  Vec2 at = ScreenCenter(obj);
  // The expected target is looked up before the press, since handlers may change the hierarchy.
  GameObject* expected = ui::PressTargetOf(&obj);
  PointerDown(at);
  // Read before PointerUp, which clears pressed_. The release is sent even after a miss, so no
  // press stays open.
  bool reached = pressed_ && pressed_.get() == expected;
  PointerUp(at);
  return reached;
}

void EventSystem::SetSelected(Selectable* s) {
  if (selected_.get() == s) return;
  Ref<Selectable> old = selected_;
  // The new selection is stored before either control is told. If the old control's callback
  // selects something else, the check below fails and s is not marked as selected.
  selected_ = s;
  if (old) old->SetSelected(false);
  if (s && selected_.get() == s) s->SetSelected(true);
}

void EventSystem::BeginEditing(InputField& field) {
  if (editing_.get() == &field) return;
  // The other field has to finish while editing_ still points to it, because EndEditing ignores a
  // field that is not the current one. Text input is thus stopped for the old field before it
  // starts for the new one.
  if (InputField* other = editing_.get()) other->DeactivateInputField();
  editing_ = &field;
  if (startTextInput) startTextInput();
}

void EventSystem::EndEditing(InputField& field) {
  if (editing_.get() != &field) return;
  editing_ = nullptr;
  if (stopTextInput) stopTextInput();
}

void EventSystem::Forget(Selectable& s) {
  if (selected_.get() == &s) selected_ = nullptr;
  if (hovered_.get() == &s) hovered_ = nullptr;
}

void EventSystem::UpdateHover(const std::vector<RaycastHit>& hits) {
  Selectable* now =
      hits.empty() ? nullptr : hits.front().gameObject->GetComponentInParent<Selectable>();
  if (hovered_.get() == now) return;
  if (Selectable* old = hovered_.get()) old->SetPointerInside(false);
  hovered_ = now;
  if (now) now->SetPointerInside(true);
}

void EventSystem::PointerDown(Vec2 at) {
  std::vector<RaycastHit> hits = Raycast(at);
  UpdateHover(hits);
  GameObject* top = hits.empty() ? nullptr : hits.front().gameObject;
  GameObject* target = ui::PressTargetOf(top);
  Selectable* pressedSelectable = nullptr;
  if (target)
    for (auto& c : target->components())
      if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->IsInteractable()) {
        pressedSelectable = s;
        break;
      }
  // Null, when the target has no interactable Selectable, clears the selection. The target's
  // handlers still get the press in that case.
  SetSelected(pressedSelectable);
  pressed_ = target;
  pressPosition_ = at;
  if (!target) return;
  PointerEvent e{at, {}, at, 0};
  SendTo(*target, [&](Component& c, PointerHandler&) { c.OnPointerDown(e); });
}

void EventSystem::PointerDrag(Vec2 at, Vec2 delta) {
  if (!pressed_) return;
  PointerEvent e{at, delta, pressPosition_, 0};
  Bubble(pressed_.get(), [&](PointerHandler& h) { return h.OnPointerDrag(e); });
}

void EventSystem::PointerUp(Vec2 at) {
  Ref<GameObject> target = pressed_;
  // Cleared before any handler runs, so a handler sees no press in progress; the local handle
  // carries the target on.
  pressed_ = nullptr;
  if (!target) return;
  PointerEvent e{at, {}, pressPosition_, 0};
  SendTo(*target, [&](Component& c, PointerHandler&) { c.OnPointerUp(e); });
  // OnPointerUp may have destroyed or hidden the target, and then there is no click.
  if (!target || !target->activeInHierarchy()) return;
  std::vector<RaycastHit> hits = Raycast(at);
  // Press targets are compared, not raw hits, so pressing a button's label and releasing on its
  // background still clicks. The ray cast is fresh because the pointer or the scene may have
  // changed since the press.
  GameObject* over = ui::PressTargetOf(hits.empty() ? nullptr : hits.front().gameObject);
  if (over != target.get()) return;
  SendTo(*target, [&](Component&, PointerHandler& h) { h.OnPointerClick(e); });
}

void EventSystem::Scroll(Vec2 at, float steps) {
  std::vector<RaycastHit> hits = Raycast(at);
  if (hits.empty()) return;
  PointerEvent e{at, {}, pressPosition_, steps};
  Bubble(hits.front().gameObject, [&](PointerHandler& h) { return h.OnScroll(e); });
}

void EventSystem::AfterInput() {
  const InputState& in = engine_.input();
  Vec2 p = in.pointer;
  // The first frame has no earlier position, so its movement counts as zero instead of a jump from
  // the origin.
  Vec2 delta = havePointer_ ? p - lastPointer_ : Vec2{};
  lastPointer_ = p;
  havePointer_ = true;

  UpdateHover(Raycast(p));
  // With the button still held, the release belongs to the earlier press and must go out first.
  // Otherwise the new press would replace pressed_ and then be released at once.
  if (in.pointerUp && in.pointerDown && in.pointerHeld) {
    // Released and pressed again within one frame.
    PointerUp(p);
    PointerDown(p);
  } else {
    // Down comes before up here, so a quick press and release within one frame still makes a
    // click.
    if (in.pointerDown)
      PointerDown(p);
    else if (in.pointerHeld && (delta.x != 0 || delta.y != 0))
      PointerDrag(p, delta);
    if (in.pointerUp) PointerUp(p);
  }
  if (in.scroll != 0) Scroll(p, in.scroll);
  // Read after the pointer handling, so a field that this frame's press activated already gets
  // this frame's typed text.
  if (InputField* field = editing_.get()) field->HandleKeyboard(in);
}

}  // namespace q
