#pragma once
// Drawing primitives on an SDL renderer, in screen pixels with the origin at the top-left.
// World sprites and UI widgets both draw through this; a window and an offscreen surface
// (headless screenshots) are both just an SDL_Renderer.
#include <memory>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/sprite.hpp"

struct SDL_Renderer;

namespace q {
namespace text {
struct TextLayout;
class FontLibrary;
class TextRenderer;
}  // namespace text

struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;  // top-left origin, y downward
};

class Renderer2D {
 public:
  explicit Renderer2D(SDL_Renderer* renderer);
  ~Renderer2D();
  Renderer2D(const Renderer2D&) = delete;
  Renderer2D& operator=(const Renderer2D&) = delete;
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
  // The fonts DrawText rasterises from (kept by the caller, outliving this renderer). Until
  // they are set, DrawText draws nothing.
  void SetFonts(text::FontLibrary* fonts);
  text::FontLibrary* fonts() const { return fonts_; }

  // Clip rectangles nest; drawing outside the innermost one is cut away.
  void PushClip(const ScreenRect& r);
  void PopClip();
  // The innermost clip in whole pixels, or nothing when no clip is pushed.
  const ScreenRect* clip() const { return clips_.empty() ? nullptr : &clips_.back(); }

 private:
  bool ClippedAway() const;

  SDL_Renderer* renderer_;
  std::vector<ScreenRect> clips_;  // each already cut to the one outside it, in whole pixels
  text::FontLibrary* fonts_ = nullptr;
  std::unique_ptr<text::TextRenderer> text_;
  bool warnedNoFonts_ = false;
};

}  // namespace q
