#pragma once
// Drawing primitives on an SDL renderer, in screen pixels with the origin at the top-left.
// World sprites and UI widgets both draw through this; a window and an offscreen surface
// (headless screenshots) are both just an SDL_Renderer.
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/sprite.hpp"

struct SDL_Renderer;

namespace q {
namespace text {
struct TextLayout;
class FontLibrary;
}  // namespace text

struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;  // top-left origin, y downward
};

class Renderer2D {
 public:
  explicit Renderer2D(SDL_Renderer* renderer);
  SDL_Renderer* sdl() const { return renderer_; }
  int width() const;
  int height() const;

  void Clear(Color c);
  void FillRect(const ScreenRect& r, Color c);
  // The sprite stretched over `dst`, tinted; flipX mirrors it.
  void DrawSprite(const Sprite& s, const ScreenRect& dst, Color tint, bool flipX = false);
  // Nine-slice: corners keep their size times `borderScale`, edges and centre stretch.
  void DrawSliced(const Sprite& s, const ScreenRect& dst, Color tint, float borderScale = 1);
  // A laid-out text with its top-left at (x, y), scaled, alpha multiplied.
  void DrawText(const text::TextLayout& layout, float x, float y, float scale, float alpha);

  // Clip rectangles nest; drawing outside the innermost one is cut away.
  void PushClip(const ScreenRect& r);
  void PopClip();

 private:
  SDL_Renderer* renderer_;
  std::vector<ScreenRect> clips_;
};

}  // namespace q
