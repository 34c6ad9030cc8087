#pragma once
// Something a frame is drawn into: a window or an offscreen surface.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/renderer2d.hpp"

namespace q {

class Engine;

class RenderTarget {
 public:
  virtual ~RenderTarget() = default;
  virtual Renderer2D& renderer() = 0;
  // Shows what was drawn (a window); nothing for a surface.
  virtual void Present() = 0;

  int width() { return renderer().width(); }
  int height() { return renderer().height(); }
  // What has been drawn since the last present, as 0xAARRGGBB, row by row from the top.
  std::vector<std::uint32_t> ReadPixels();
  // Writes what has been drawn since the last present as a PNG; false with a log line on failure.
  bool SavePng(const std::filesystem::path& path);
};

// Composes the frames of a target: starts it on the clear colour (Renderer2D::BeginFrame), lets
// the caller draw (the world, then the UI), writes a screenshot when one was asked for, and
// presents.
class Presenter {
 public:
  using DrawFrame = std::function<void(Renderer2D&)>;

  explicit Presenter(RenderTarget& target, DrawFrame drawFrame = {});

  void SetDrawFrame(DrawFrame drawFrame) { drawFrame_ = std::move(drawFrame); }
  void SetClearColor(Color c) { clearColor_ = c; }
  // The next Render writes its frame to `path` before presenting it.
  void ScreenshotNextFrame(std::filesystem::path path) { screenshot_ = std::move(path); }
  // Whether the last screenshot asked for was written.
  bool lastScreenshotWritten() const { return screenshotWritten_; }

  void Render();
  // Renders through this presenter in every frame of `engine` (Engine::render).
  void Attach(Engine& engine);

  RenderTarget& target() { return target_; }

 private:
  RenderTarget& target_;
  DrawFrame drawFrame_;
  Color clearColor_{0, 0, 0, 1};
  std::filesystem::path screenshot_;
  bool screenshotWritten_ = false;
};

}  // namespace q
