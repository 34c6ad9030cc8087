/*
 * Pairs a memory surface with SDL's software renderer and takes them down in reverse order.
 */
#include "engine/platform/offscreen.hpp"

#include <SDL.h>

#include "engine/services/log.hpp"

namespace q {

OffscreenTarget::OffscreenTarget(int width, int height) {
  if (width > 0 && height > 0)
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (surface_) sdl_ = SDL_CreateSoftwareRenderer(surface_);
  if (!sdl_)
    Log::Error("offscreen target of " + std::to_string(width) + "x" + std::to_string(height) +
               " could not be made: " + SDL_GetError());
  // Made even when SDL gave no renderer, so that renderer() has an object to return.
  renderer_ = std::make_unique<Renderer2D>(sdl_, [this] { return surface_; });
}

OffscreenTarget::~OffscreenTarget() {
  renderer_.reset();  // its glyph textures and image copies go before the renderer
  if (sdl_) {
    Texture::ForgetRenderer(sdl_);
    SDL_DestroyRenderer(sdl_);
  }
  if (surface_) SDL_FreeSurface(surface_);
}

}  // namespace q
