/*
 * Works out how UI canvases scale to the screen and the order in which they stack. Enabling a
 * canvas adds a handle to a shared registry and disabling takes it out; ActiveCanvases filters and
 * sorts that registry. Scale and size are computed on each call from the current screen size and
 * one player scale common to all canvases, so a resize needs no refresh step.
 */
#include "engine/ui/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"

namespace q {

namespace {

// The player's UI scale, shared by every canvas.
float playerScale = 1;

// Enabled canvases; handles, so a destroyed canvas drops out by itself.
std::vector<Ref<Canvas>>& Registry() {
  static std::vector<Ref<Canvas>> canvases;
  return canvases;
}

// Sibling indices from the scene root down to `obj`, for comparing hierarchy order.
std::vector<std::size_t> HierarchyPath(const GameObject& obj) {
  std::vector<std::size_t> path;
  const GameObject* o = &obj;
  for (; o->parent(); o = o->parent()) {
    const auto& sib = o->parent()->children();
    for (std::size_t i = 0; i < sib.size(); ++i)
      if (sib[i].get() == o) {
        path.push_back(i);
        break;
      }
  }
  // Stays 0 when no engine runs or the top object is not among its roots.
  std::size_t rootIndex = 0;
  if (Engine::HasCurrent()) {
    const auto& roots = Engine::Current().roots();
    for (std::size_t i = 0; i < roots.size(); ++i)
      if (roots[i].get() == o) rootIndex = i;
  }
  path.push_back(rootIndex);
  // The walk went upward; root-first order lets vector comparison put {0, 2} before {1}.
  std::reverse(path.begin(), path.end());
  return path;
}

}  // namespace

float Canvas::ScaleFactorFor(Vec2 screen, Vec2 reference, float match) {
  // Keeps the logarithms finite and the result above zero, since size() divides by it.
  if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
  float m = std::clamp(match, 0.f, 1.f);
  float logW = std::log(screen.x / reference.x);
  float logH = std::log(screen.y / reference.y);
  // A 3840×1080 screen against 1920×1080 at match 0.5 gives ratios 2 and 1, hence exp(ln 2 / 2),
  // about 1.41.
  return std::exp(logW + (logH - logW) * m);
}

float Canvas::scaleFactor() const {
  return fitFactor() * playerScale;
}

float Canvas::fitFactor() const {
  const Vec2 screen = ScreenSize();
  if (expand && screen.x > 0 && screen.y > 0 && referenceResolution.x > 0 &&
      referenceResolution.y > 0)
    return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
  return ScaleFactorFor(screen, referenceResolution, matchWidthOrHeight);
}

void Canvas::SetPlayerScale(float scale) {
  // Zero, negative and NaN scales all fall back to 1.
  playerScale = scale > 0 ? scale : 1;
}

float Canvas::PlayerScale() {
  return playerScale;
}

Vec2 Canvas::size() const {
  // A larger player scale leaves fewer units: 1920×1080 at fit 1 and player scale 2 gives 960×540.
  return ScreenSize() / scaleFactor();
}

bool Canvas::isRootCanvas() const {
  for (GameObject* p = gameObject().parent(); p; p = p->parent())
    if (p->GetComponent<Canvas>()) return false;
  return true;
}

Vec2 Canvas::ScreenSize() {
  if (!Engine::HasCurrent()) return {1920, 1080};
  const InputState& in = Engine::Current().input();
  return {static_cast<float>(in.screenWidth), static_cast<float>(in.screenHeight)};
}

void Canvas::OnEnable() {
  Registry().emplace_back(this);
}

void Canvas::OnDisable() {
  auto& reg = Registry();
  std::erase_if(reg, [this](const Ref<Canvas>& r) { return !r || r.get() == this; });
}

std::vector<Canvas*> Canvas::ActiveCanvases() {
  auto& reg = Registry();
  // Must precede the loop below, which dereferences every handle unchecked.
  std::erase_if(reg, [](const Ref<Canvas>& r) { return !r; });
  std::vector<std::pair<Canvas*, std::vector<std::size_t>>> list;
  for (auto& r : reg) {
    Canvas* c = r.get();
    if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
    list.emplace_back(c, HierarchyPath(c->gameObject()));
  }
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    if (a.first->sortingOrder != b.first->sortingOrder)
      return a.first->sortingOrder < b.first->sortingOrder;
    return a.second < b.second;
  });
  std::vector<Canvas*> out;
  out.reserve(list.size());
  for (auto& [c, path] : list) out.push_back(c);
  return out;
}

}  // namespace q
