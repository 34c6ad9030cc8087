/*
 * Keeps a list of enabled cameras, from which main() picks, and converts between world units and
 * screen pixels. The conversions share one scale, PixelsPerUnit, and the camera's position as the
 * screen's centre. WorldView takes that scale once for a target and then places rectangles on
 * whole pixels.
 */
#include "engine/render/camera.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/engine.hpp"

namespace q {

namespace {
std::vector<Ref<Camera>>& Cameras() {
  static std::vector<Ref<Camera>> cameras;
  return cameras;
}
}  // namespace

void Camera::OnEnable() {
  auto& cams = Cameras();
  // A camera already listed keeps its place, which main() relies on for its order.
  if (std::find(cams.begin(), cams.end(), this) == cams.end()) cams.emplace_back(this);
}

void Camera::OnDisable() {
  std::erase_if(Cameras(), [this](const Ref<Camera>& c) { return !c || c.get() == this; });
}

Camera* Camera::main() {
  auto& cams = Cameras();
  std::erase_if(cams, [](const Ref<Camera>& c) { return !c; });
  for (auto& c : cams)
    if (c->isActiveAndEnabled()) return c.get();
  return nullptr;
}

Vec2 Camera::ScreenSize() {
  if (Engine::HasCurrent()) {
    const InputState& in = Engine::Current().input();
    return {static_cast<float>(in.screenWidth), static_cast<float>(in.screenHeight)};
  }
  return {1280, 720};
}

float Camera::PixelsPerUnit(float screenHeight) const {
  // The lower bound keeps the divisor above zero for a size of zero or less. With size 5, a 720
  // pixel high screen gives 720 / 10 = 72 pixels per unit.
  float half = orthographicSize > 1e-6f ? orthographicSize : 1e-6f;
  return screenHeight / (2 * half);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  return WorldToScreenPoint(world, ScreenSize());
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize) const {
  Vec3 c = transform().position();
  float u = PixelsPerUnit(screenSize.y);
  return {(world.x - c.x) * u + screenSize.x / 2, (world.y - c.y) * u + screenSize.y / 2,
          world.z - c.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  return ScreenToWorldPoint(screen, ScreenSize());
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen, Vec2 screenSize) const {
  Vec3 c = transform().position();
  float u = PixelsPerUnit(screenSize.y);
  // Exact inverse of WorldToScreenPoint: at 72 pixels per unit on 1280x720 with the camera at the
  // origin, screen (712, 504) is world (1, 2).
  return {c.x + (screen.x - screenSize.x / 2) / u, c.y + (screen.y - screenSize.y / 2) / u,
          c.z + screen.z};
}

Rect Camera::ViewRect(Vec2 screenSize) const {
  Vec3 c = transform().position();
  float u = PixelsPerUnit(screenSize.y);
  float w = screenSize.x / u, h = screenSize.y / u;
  return {c.x - w / 2, c.y - h / 2, w, h};
}

WorldView WorldView::Of(const Camera& camera, int width, int height) {
  WorldView v;
  Vec3 c = camera.transform().position();
  v.center = {c.x, c.y};
  v.width = width;
  v.height = height;
  v.unitPixels = camera.PixelsPerUnit(static_cast<float>(height));
  v.world = camera.ViewRect({static_cast<float>(width), static_cast<float>(height)});
  // The view's edges are rounded once here, so ToScreen only subtracts whole numbers from whole
  // numbers.
  v.leftPixel_ = std::floor(c.x * v.unitPixels - width / 2.f + 0.5f);
  v.topPixel_ = std::floor(c.y * v.unitPixels + height / 2.f + 0.5f);
  return v;
}

ScreenRect WorldView::ToScreen(const Rect& r) const {
  return ToScreen(r.x, r.y, r.x + r.w, r.y + r.h);
}

ScreenRect WorldView::ToScreen(float left, float bottom, float right, float top) const {
  auto snap = [](float v) { return std::floor(v + 0.5f); };
  // Each edge is rounded by itself, never the width, so neighbours sharing a world edge get the
  // same pixel. With the camera at the origin, 72 pixels per unit and 1280x720, the tile from (0,
  // 0) to (1, 1) becomes x 640 to 712 and y 288 to 360.
  float x0 = snap(left * unitPixels) - leftPixel_;
  float x1 = snap(right * unitPixels) - leftPixel_;
  float y0 = topPixel_ - snap(top * unitPixels);
  float y1 = topPixel_ - snap(bottom * unitPixels);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace q
