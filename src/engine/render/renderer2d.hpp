#pragma once
// Drawing primitives on an SDL renderer, in screen pixels with the origin at the top-left.
// World sprites and UI widgets both draw through this; a window and an offscreen surface
// (headless screenshots) are both just an SDL_Renderer.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/render/sprite.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Rect;

namespace q {
namespace text {
struct TextLayout;
class FontLibrary;
class TextRenderer;
class LineTextureCache;
}  // namespace text
class ScreenCopies;

struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;  // top-left origin, y downward
};

class Renderer2D {
 public:
  // The surface a software renderer draws into, asked for when drawing (a window's surface
  // changes with its size).
  using SurfaceSource = std::function<SDL_Surface*()>;

  // With `softwareTarget` given and a software `renderer`, images are blitted straight onto
  // that surface from screen copies (see SetScreenCopies).
  explicit Renderer2D(SDL_Renderer* renderer, SurfaceSource softwareTarget = {});
  ~Renderer2D();
  Renderer2D(const Renderer2D&) = delete;
  Renderer2D& operator=(const Renderer2D&) = delete;
  SDL_Renderer* sdl() const { return renderer_; }
  int width() const;
  int height() const;

  void Clear(Color c);
  // Starts a frame on `c`. The clear waits for the first drawing, and a fill of the whole
  // target in an opaque colour takes its place, so a frame is filled only once.
  void BeginFrame(Color c);
  // Does a clear still waiting; before reading the pixels or presenting.
  void Flush();

  // On (the default): in software, images are drawn from copies already at their size on the
  // screen and in the target's format (ScreenCopies), text from one texture per line, fills are
  // blended straight into the target (same pixels as SDL's), and BeginFrame fills only once.
  // Off, or with QUENDRITH_SCREEN_COPIES=0 in the environment: each image is scaled and
  // converted and each glyph tinted as it is drawn, fills go through SDL, and BeginFrame clears
  // at once, as older versions did (for comparison).
  void SetScreenCopies(bool on);
  bool screenCopiesOn() const { return copiesOn_; }
  // On (the default): in software, blended copies and lines of text at full alpha are put into
  // the target by blitters of our own (RunCodedImage), byte for byte what SDL's give, where a
  // check against SDL at the first use shows they do. Off, or with QUENDRITH_OWN_BLITS=0 in the
  // environment: SDL blits them (for comparison).
  void SetOwnBlits(bool on);
  bool ownBlitsOn() const { return ownBlits_; }
  // The copies in use: null when off, on a GPU renderer, or before the first copy is drawn.
  const ScreenCopies* screenCopies() const { return copies_.get(); }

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
  // Draws the piece `src` of `t` over `dst` from its screen copy; false when there is none and
  // the caller draws from the texture.
  bool DrawCopy(const Texture& t, const SDL_Rect& src, const SDL_Rect& dst, Color tint, bool opaque,
                bool flipX);
  // Fills `d` straight into the software target; false when the caller fills through SDL.
  bool FillDirect(const SDL_Rect& d, Color c);

  SDL_Renderer* renderer_;
  SurfaceSource softwareTarget_;  // empty unless the renderer draws in software
  bool copiesOn_ = true;
  bool ownBlits_ = true;
  std::unique_ptr<ScreenCopies> copies_;
  std::optional<Color> pendingClear_;
  std::vector<ScreenRect> clips_;  // each already cut to the one outside it, in whole pixels
  text::FontLibrary* fonts_ = nullptr;
  std::unique_ptr<text::TextRenderer> text_;
  std::unique_ptr<text::LineTextureCache> lines_;  // software text, one texture per line
  bool warnedNoFonts_ = false;
};

}  // namespace q
