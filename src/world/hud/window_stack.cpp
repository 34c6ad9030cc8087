/*
 * Keeps the open windows in back-to-front order and turns it into sibling order under this object.
 * Add puts a StackedWindow on each window, whose enable and disable callbacks lead to Opened and
 * Closed, so whoever shows a window needs no call to the stack. Place and Closed edit `open_`, the
 * logical order; Arrange applies it to the scene, at once or, while `deferred_` is set, in the
 * next LateUpdate.
 */
#include "world/hud/window_stack.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/ui/builder.hpp"
#include "engine/ui/event_system.hpp"

namespace q {

namespace {

// Tells the stack when its window is shown or hidden, whoever does it.
class StackedWindow : public Component {
 public:
  Ref<WindowStack> stack;

  void OnEnable() override {
    if (WindowStack* s = stack.get()) s->Opened(gameObject());
  }
  void OnDisable() override {
    if (WindowStack* s = stack.get()) s->Closed(gameObject());
  }
};

}  // namespace

void WindowStack::Awake() {
  Image& dim =
      ui::MakeImage(gameObject(), "WindowDim", ui::Place::Fill(), Color{0.03f, 0.04f, 0.06f, 0.6f});
  dimmer_ = &dim.gameObject();
  dimImage_ = &dim;
  dim.gameObject().SetActive(false);
}

void WindowStack::Add(GameObject& window, StackOptions options) {
  // A window is registered once and must be a direct child, since Arrange orders siblings and
  // WindowAt looks for a child of this object.
  if (Has(window) || window.parent() != &gameObject()) return;
  windows_.push_back({&window, std::move(options)});
  window.transform().SetAsLastSibling();
  window.AddComponent<StackedWindow>().stack = this;
  // A window already visible may have had its OnEnable before `stack` was set, so it is reported
  // here. Place removes an earlier entry first, so a second report adds no duplicate.
  if (window.activeInHierarchy()) Opened(window);
}

bool WindowStack::Has(const GameObject& window) const {
  return EntryOf(window) != nullptr;
}

const WindowStack::Entry* WindowStack::EntryOf(const GameObject& window) const {
  for (const Entry& e : windows_)
    if (e.window.get() == &window) return &e;
  return nullptr;
}

GameObject* WindowStack::Front() const {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if (GameObject* w = it->get()) return w;
  return nullptr;
}

bool WindowStack::CloseFront() {
  GameObject* front = Front();
  const Entry* e = front ? EntryOf(*front) : nullptr;
  // A front window without a close handler gives false, and the windows behind it are not tried.
  if (!e || !e->options.close) return false;
  // A copy: the handler may add windows.
  std::function<void()> close = e->options.close;
  close();
  return true;
}

std::vector<GameObject*> WindowStack::OpenWindows() const {
  std::vector<GameObject*> out;
  for (const Ref<GameObject>& w : open_)
    if (w) out.push_back(w.get());
  return out;
}

bool WindowStack::ModalOpen() const {
  return std::any_of(open_.begin(), open_.end(), [this](const Ref<GameObject>& w) {
    const Entry* e = w ? EntryOf(*w) : nullptr;
    return e && e->options.modal;
  });
}

// Takes the window out of the order, then puts it back at its highest permitted place: the end for
// a modal or overModal one, just before the first modal for a plain one. With A and modal M open,
// plain B gives A, B, M.
void WindowStack::Place(GameObject& window) {
  std::erase_if(open_, [&](const Ref<GameObject>& w) { return !w || w.get() == &window; });
  const Entry* e = EntryOf(window);
  if (!e) return;
  auto at = open_.end();
  if (!e->options.modal && !e->options.overModal)
    at = std::find_if(open_.begin(), open_.end(), [this](const Ref<GameObject>& w) {
      const Entry* o = EntryOf(*w);
      return o && o->options.modal;
    });
  open_.insert(at, &window);
  Changed();
}

void WindowStack::Changed() {
  dirty_ = true;
  // At once, so that a tap in the next frame finds what it sees; but not while the canvas itself
  // is being shown, hidden or destroyed, which walks the very children this would reorder.
  if (!deferred_) Arrange();
}

void WindowStack::OnEnable() {
  // From here until LateUpdate clears the flag, Changed only marks the order dirty.
  deferred_ = true;
}

void WindowStack::OnDisable() {
  deferred_ = true;
}

void WindowStack::Opened(GameObject& window) {
  Place(window);
}

void WindowStack::Closed(GameObject& window) {
  std::erase_if(open_, [&](const Ref<GameObject>& w) { return !w || w.get() == &window; });
  Changed();
}

void WindowStack::BringToFront(GameObject& window) {
  const bool open = std::any_of(open_.begin(), open_.end(),
                                [&](const Ref<GameObject>& w) { return w.get() == &window; });
  if (open) Place(window);
}

GameObject* WindowStack::WindowAt(GameObject* hit) const {
  // Climbs from the hit element to the ancestor directly under this object; if that one is not
  // registered, as with the dimmer, the result is null.
  for (GameObject* o = hit; o; o = o->parent())
    if (o->parent() == &gameObject()) return Has(*o) ? o : nullptr;
  return nullptr;
}

void WindowStack::Update() {
  const InputState& in = Engine::Current().input();
  EventSystem* events = EventSystem::current();
  if (!in.pointerDown || !events) return;
  const std::vector<RaycastHit> hits = events->Raycast(in.pointer);
  // Only the first hit counts, so a press on something in front of a window does not raise the
  // window behind it.
  if (hits.empty()) return;
  if (GameObject* window = WindowAt(hits.front().gameObject)) BringToFront(*window);
}

void WindowStack::LateUpdate() {
  deferred_ = false;
  if (dirty_) Arrange();
}

// Each SetAsLastSibling puts its object on top of those before it, so walking `open_` from the
// start reproduces its order. The dimmer goes in just before the topmost modal: A, M1, M2 with
// both M modal becomes A, M1, dimmer, M2, which dims M1 too.
void WindowStack::Arrange() {
  dirty_ = false;
  std::erase_if(open_, [](const Ref<GameObject>& w) { return !w; });
  std::ptrdiff_t topModal = -1;
  for (std::size_t i = 0; i < open_.size(); ++i)
    if (const Entry* e = EntryOf(*open_[i]); e && e->options.modal)
      topModal = static_cast<std::ptrdiff_t>(i);
  for (std::size_t i = 0; i < open_.size(); ++i) {
    if (static_cast<std::ptrdiff_t>(i) == topModal && dimmer_) {
      // The entry exists here, because `topModal` was chosen only among windows that have one.
      if (dimImage_) dimImage_->color.a = EntryOf(*open_[i])->options.dim;
      dimmer_->SetActive(true);
      dimmer_->transform().SetAsLastSibling();
    }
    open_[i]->transform().SetAsLastSibling();
  }
  if (topModal < 0 && dimmer_) dimmer_->SetActive(false);
}

}  // namespace q
