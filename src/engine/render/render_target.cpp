/*
 * Reads a target's pixels back, saves them as PNG, and runs the sequence of a frame.
 * Presenter::Render begins the frame, calls the draw function, flushes, takes a requested
 * screenshot and presents last, because SDL does not promise the drawn pixels after a present.
 */
#include "engine/render/render_target.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"

namespace q {

std::vector<std::uint32_t> RenderTarget::ReadPixels() {
  Renderer2D& r = renderer();
  // A clear still held back by BeginFrame has to reach the target first, or the pixels of an
  // undrawn frame would be read.
  r.Flush();
  int w = r.width(), h = r.height();
  std::vector<std::uint32_t> pixels;
  if (w <= 0 || h <= 0) return pixels;
  pixels.resize(static_cast<std::size_t>(w) * h);
  if (SDL_RenderReadPixels(r.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                           w * static_cast<int>(sizeof(std::uint32_t))) != 0) {
    Log::Warning(std::string("pixels could not be read back: ") + SDL_GetError());
    pixels.clear();
  }
  return pixels;
}

bool RenderTarget::SavePng(const std::filesystem::path& path) {
  Renderer2D& r = renderer();
  int w = r.width(), h = r.height();
  std::vector<std::uint32_t> pixels = ReadPixels();
  if (pixels.empty()) return false;
  // The surface borrows the vector's memory without copying it, so pixels must stay alive and
  // unresized until SDL_FreeSurface.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32,
                                                      w * static_cast<int>(sizeof(std::uint32_t)),
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    Log::Warning(std::string("screenshot surface could not be made: ") + SDL_GetError());
    return false;
  }
  std::error_code ec;
  // An error here is dropped on purpose of the ec overload; a missing directory then shows up as a
  // failed IMG_SavePNG.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  bool ok = IMG_SavePNG(s, path.string().c_str()) == 0;
  if (!ok)
    Log::Warning("screenshot could not be written to " + path.string() + ": " + IMG_GetError());
  SDL_FreeSurface(s);
  return ok;
}

Presenter::Presenter(RenderTarget& target, DrawFrame drawFrame)
    : target_(target), drawFrame_(std::move(drawFrame)) {}

void Presenter::Render() {
  Renderer2D& r = target_.renderer();
  r.BeginFrame(clearColor_);
  if (drawFrame_) drawFrame_(r);
  r.Flush();
  if (!screenshot_.empty()) {
    screenshotWritten_ = target_.SavePng(screenshot_);
    // Cleared even after a failed write, so one request makes one attempt.
    screenshot_.clear();
  }
  target_.Present();
}

void Presenter::Attach(Engine& engine) {
  // The callback holds a plain this, so the presenter must outlive the engine's use of it.
  engine.render = [this] { Render(); };
}

}  // namespace q
