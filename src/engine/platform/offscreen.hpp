#pragma once
// Drawing without a display: the software renderer into a surface in memory. Needs neither a
// video driver nor SDL's video subsystem, and gives the same pixels as a software-rendered
// window. For headless screenshots and tests.
#include <memory>

#include "engine/render/render_target.hpp"

struct SDL_Surface;
struct SDL_Renderer;

namespace q {

class OffscreenTarget final : public RenderTarget {
 public:
  OffscreenTarget(int width, int height);
  ~OffscreenTarget() override;
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  // False when the surface or its renderer could not be made (a log line says why); drawing
  // then does nothing and ReadPixels is empty.
  bool valid() const { return sdl_ != nullptr; }
  Renderer2D& renderer() override { return *renderer_; }
  void Present() override {}
  SDL_Surface* surface() const { return surface_; }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer2D> renderer_;
};

}  // namespace q
