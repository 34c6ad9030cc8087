/*
 * Draws filled rectangles, sprites, bordered sprites and text, either through SDL's renderer or
 * straight into the surface of a software target. Coordinates are snapped to whole pixels first,
 * and the clear that BeginFrame may have put off is run by Flush or replaced by a fill that covers
 * the frame. Before pixels are written directly, SDL's queued commands are flushed, or they would
 * land on top of later drawing. Clips form a stack kept here and mirrored to SDL, except for empty
 * ones. The caches for copies and text lines are built on first use and dropped when a setting
 * they depend on changes.
 */
#include "engine/render/renderer2d.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/run_coded_image.hpp"
#include "engine/render/screen_copies.hpp"
#include "engine/render/surface_fill.hpp"
#include "engine/services/log.hpp"
#include "engine/text/text_renderer.hpp"

namespace q {

namespace {

// Lines of text kept drawn in software: more than a busy frame shows (names over 200 figures,
// a chat feed, the HUD), so that none is composed again within one frame.
constexpr std::size_t kTextLines = 512;

// Halves always round up, also below zero: -0.5 gives 0 and 0.5 gives 1. lround would give -1 and
// 1, leaving a gap of two pixels between edges one apart.
int Edge(float v) {
  return static_cast<int>(std::floor(v + 0.5f));
}

// Whole pixels; both edges are rounded so that rectangles sharing an edge meet without a seam.
SDL_Rect Snap(const ScreenRect& r) {
  // With x 10.4 and width 5.2 the edges are 10 and 16, so the width is 6, where rounding 5.2 alone
  // would give 5. A neighbour starting at 15.6 then begins at 16, exactly where this one ends.
  int x0 = Edge(r.x), y0 = Edge(r.y);
  return {x0, y0, Edge(r.x + r.w) - x0, Edge(r.y + r.h) - y0};
}

Uint8 Byte(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

// Colour, alpha and blend mode stay on the texture after a draw, so they are set anew for each
// sprite that uses it. Blending is skipped only if the source is opaque and the tint's alpha
// rounds to 255.
void ApplyTint(SDL_Texture* t, Color tint, bool opaqueSource) {
  Uint8 a = Byte(tint.a);
  SDL_SetTextureColorMod(t, Byte(tint.r), Byte(tint.g), Byte(tint.b));
  SDL_SetTextureAlphaMod(t, a);
  SDL_SetTextureBlendMode(t, opaqueSource && a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
}

// The sprite's rectangle in whole texture pixels, cut to the texture as SDL cuts it.
bool SourceRect(const Sprite& s, SDL_Rect& out) {
  // A rectangle at x 60 and 8 wide on a 64-pixel texture keeps 4 pixels. The callers do not shrink
  // the destination to match, so those 4 are stretched over all of it. False means that nothing is
  // left to draw.
  SDL_Rect want = Snap({s.rect.x, s.rect.y, s.rect.w, s.rect.h});
  SDL_Rect whole{0, 0, s.texture->width(), s.texture->height()};
  return want.w > 0 && want.h > 0 && SDL_IntersectRect(&want, &whole, &out) == SDL_TRUE;
}

// Whether the environment leaves `name` on (anything but 0, off, false or no).
bool Wanted(const char* name) {
  // The comparison is exact, so "Off" or "FALSE" leaves the feature on.
  const char* env = std::getenv(name);
  if (!env) return true;
  std::string_view v(env);
  return !(v == "0" || v == "off" || v == "false" || v == "no");
}

// A line of text coded for the format of the target it was made for.
class CodedLine final : public text::DirectLine {
 public:
  explicit CodedLine(RunCodedImage image) : image_(std::move(image)) {}
  bool Draw(SDL_Surface& target, int x, int y, const SDL_Rect& clip) const override {
    // The runs hold pixels in one format only. For a surface of another format nothing is drawn,
    // and false says so.
    if (!target.format || target.format->format != image_.format()) return false;
    image_.Blit(target, x, y, clip);
    return true;
  }
  bool DrawFaded(SDL_Surface& target, int x, int y, const SDL_Rect& clip,
                 std::uint8_t alpha) const override {
    if (!target.format || target.format->format != image_.format() ||
        !RunCodedImage::FadesLikeSdl(image_.format()))
      return false;
    image_.BlitFaded(target, x, y, clip, alpha);
    return true;
  }
  std::vector<std::uint32_t> Pixels() const override { return image_.Decode(); }

 private:
  RunCodedImage image_;
};

bool IsSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return false;
  return (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::string_view(info.name) == "software";
}

}  // namespace

// The surface source is kept only for a software renderer. An empty softwareTarget_ is what later
// sends Clear, FillDirect and DrawCopy down the SDL route.
Renderer2D::Renderer2D(SDL_Renderer* renderer, SurfaceSource softwareTarget) : renderer_(renderer) {
  if (softwareTarget && IsSoftware(renderer)) softwareTarget_ = std::move(softwareTarget);
  copiesOn_ = Wanted("QUENDRITH_SCREEN_COPIES");
  ownBlits_ = Wanted("QUENDRITH_OWN_BLITS");
}

Renderer2D::~Renderer2D() = default;

// Both caches are built with this setting baked in, so a change drops them and the next draw
// rebuilds them. Setting the same value again returns early and keeps them.
void Renderer2D::SetOwnBlits(bool on) {
  if (on == ownBlits_) return;
  ownBlits_ = on;
  copies_.reset();
  lines_.reset();
}

// A clear put off by BeginFrame survives switching this off, since Flush does not look at the
// setting.
void Renderer2D::SetScreenCopies(bool on) {
  copiesOn_ = on;
  if (on) return;
  copies_.reset();
  lines_.reset();
}

// True means the sprite is dealt with, even if nothing of it was visible; false means nothing was
// drawn and the caller must use SDL. The caller has to run Flush first, because the pending clear
// is not handled here.
bool Renderer2D::DrawCopy(const Texture& t, const SDL_Rect& src, const SDL_Rect& dst, Color tint,
                          bool opaque, bool flipX) {
  if (!copiesOn_ || !softwareTarget_) return false;
  SDL_Surface* target = softwareTarget_();
  if (!target) return false;
  // Copies are held in the target's pixel format, so a change of format starts a new cache.
  if (!copies_ || copies_->targetFormat() != target->format->format)
    copies_ =
        std::make_unique<ScreenCopies>(target->format->format, ScreenCopies::Limits{}, ownBlits_);
  Uint8 a = Byte(tint.a);
  std::uint32_t rgba = static_cast<std::uint32_t>(Byte(tint.r)) << 24 |
                       static_cast<std::uint32_t>(Byte(tint.g)) << 16 |
                       static_cast<std::uint32_t>(Byte(tint.b)) << 8 | a;
  bool blend = !(opaque && a == 255);
  // The key holds the destination's size but not its position, so a sprite that only moves reuses
  // its copy. Tints are compared as bytes, and shades that round to the same four bytes share one.
  const ScreenCopies::Copy* copy = copies_->Get(
      {t.id(), src.x, src.y, src.w, src.h, dst.w, dst.h, flipX, rgba, blend}, t.surface());
  if (!copy) return false;
  if (copy->empty()) return true;  // nothing of it is visible
  // What the renderer still has queued lies below.
  SDL_RenderFlush(renderer_);
  SDL_Rect cut{0, 0, target->w, target->h};
  if (const ScreenRect* c = clip())
    cut = {static_cast<int>(c->x), static_cast<int>(c->y), static_cast<int>(c->w),
           static_cast<int>(c->h)};
  SDL_Rect at{dst.x + copy->x, dst.y + copy->y, copy->w, copy->h};
  if (copy->runs) {
    copy->runs->Blit(*target, at.x, at.y, cut);
    return true;
  }
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  // The mode starts as blend, so if the query fails the copy goes to SDL's blit below. Plain pixel
  // copying is right only for a copy that replaces what lies under it.
  if (ownBlits_ && SDL_GetSurfaceBlendMode(copy->surface, &mode) == 0 &&
      mode == SDL_BLENDMODE_NONE && CopyPixels(*copy->surface, *target, at.x, at.y, cut))
    return true;
  // This clip stays on the surface afterwards; Clear and FillDirect remove it before they fill.
  SDL_SetClipRect(target, &cut);
  SDL_BlitSurface(copy->surface, nullptr, target, &at);
  return true;
}

int Renderer2D::width() const {
  int w = 0, h = 0;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return w;
}

int Renderer2D::height() const {
  int w = 0, h = 0;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return h;
}

// Looking at the top entry is enough, because PushClip cuts each clip to the one below it.
bool Renderer2D::ClippedAway() const {
  return !clips_.empty() && (clips_.back().w <= 0 || clips_.back().h <= 0);
}

void Renderer2D::Clear(Color c) {
  // Dropped first, since this clear takes its place. Flush passes the pending colour itself, which
  // works because the parameter is a copy; a reference would dangle here.
  pendingClear_.reset();
  if (copiesOn_ && ownBlits_ && softwareTarget_) {
    SDL_Surface* target = softwareTarget_();
    if (target && CanFillSurface(*target)) {
      // What the renderer still has queued is painted over.
      SDL_RenderFlush(renderer_);
      // The clip is the renderer's; a clear ignores it, as SDL's does.
      SDL_SetClipRect(target, nullptr);
      FillPixels(*target, {0, 0, target->w, target->h},
                 SDL_MapRGBA(target->format, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)));
      return;
    }
  }
  SDL_SetRenderDrawColor(renderer_, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
  SDL_RenderClear(renderer_);
}

// With copies on, the clear waits for the first visible draw, so that FillRect can replace it when
// a background covers the whole frame.
void Renderer2D::BeginFrame(Color c) {
  if (copiesOn_)
    pendingClear_ = c;
  else
    Clear(c);
}

void Renderer2D::Flush() {
  // Clear empties pendingClear_, so further calls in the same frame do nothing.
  if (pendingClear_) Clear(*pendingClear_);
}

void Renderer2D::FillRect(const ScreenRect& r, Color c) {
  if (ClippedAway()) return;
  SDL_Rect d = Snap(r);
  if (d.w <= 0 || d.h <= 0) return;
  Uint8 a = Byte(c.a);
  if (a == 0) return;
  // On a 1280 by 720 target, a fill from -2, -2 sized 1284 by 724 reaches 1282 and 722 and so
  // covers everything. The clip stack must be empty, because Clear ignores clips and would paint
  // outside them.
  if (pendingClear_ && a == 255 && clips_.empty() && d.x <= 0 && d.y <= 0 && d.x + d.w >= width() &&
      d.y + d.h >= height()) {
    Clear(c);  // the whole frame in one colour: the clear it replaces would be painted over
    return;
  }
  Flush();
  if (FillDirect(d, c)) return;
  SDL_SetRenderDrawBlendMode(renderer_, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, Byte(c.r), Byte(c.g), Byte(c.b), a);
  SDL_RenderFillRect(renderer_, &d);
}

// Returns false before touching anything when the surface cannot be filled directly, which leaves
// the fill to SDL.
bool Renderer2D::FillDirect(const SDL_Rect& d, Color c) {
  if (!copiesOn_ || !softwareTarget_) return false;
  SDL_Surface* target = softwareTarget_();
  if (!target || !CanFillSurface(*target)) return false;
  // What the renderer still has queued lies below.
  SDL_RenderFlush(renderer_);
  SDL_Rect cut = d;
  if (const ScreenRect* k = clip()) {
    SDL_Rect inner{static_cast<int>(k->x), static_cast<int>(k->y), static_cast<int>(k->w),
                   static_cast<int>(k->h)};
    // Wholly outside the clip: the fill counts as done, and false would only make the caller try
    // again through SDL.
    if (!SDL_IntersectRect(&d, &inner, &cut)) return true;
  }
  // The cut was worked out above, so a clip left on the surface by DrawCopy must not narrow it
  // again.
  SDL_SetClipRect(target, nullptr);
  FillSurface(*target, cut, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
  return true;
}

void Renderer2D::DrawSprite(const Sprite& s, const ScreenRect& dst, Color tint, bool flipX) {
  if (!s.valid() || ClippedAway() || Byte(tint.a) == 0) return;
  SDL_Rect d = Snap(dst);
  if (d.w <= 0 || d.h <= 0) return;
  SDL_Rect src;
  if (!SourceRect(s, src)) return;
  // Comes after the tests above, so a sprite that shows nothing does not use up the pending clear.
  Flush();
  if (DrawCopy(*s.texture, src, d, tint, s.opaque, flipX)) return;
  SDL_Texture* t = s.texture->For(renderer_);
  if (!t) return;
  ApplyTint(t, tint, s.opaque);
  if (flipX)
    SDL_RenderCopyEx(renderer_, t, &src, &d, 0, nullptr, SDL_FLIP_HORIZONTAL);
  else
    SDL_RenderCopy(renderer_, t, &src, &d);
}

// Cuts source and destination into three columns and three rows: corners keep their scaled border
// size while the middle strips stretch. Without borders it is a plain DrawSprite.
void Renderer2D::DrawSliced(const Sprite& s, const ScreenRect& dst, Color tint, float borderScale) {
  if (s.borderLeft <= 0 && s.borderRight <= 0 && s.borderTop <= 0 && s.borderBottom <= 0) {
    DrawSprite(s, dst, tint);
    return;
  }
  if (!s.valid() || ClippedAway() || Byte(tint.a) == 0) return;
  SDL_Rect d = Snap(dst);
  SDL_Rect src;
  if (d.w <= 0 || d.h <= 0 || !SourceRect(s, src)) return;
  Flush();
  SDL_Texture* t = s.texture->For(renderer_);
  if (!t) return;
  ApplyTint(t, tint, s.opaque);

  // Source edges in texture pixels (borders cannot overlap each other).
  int sl = std::clamp(Edge(s.borderLeft), 0, src.w);
  // The left border is served first and the right one gets what remains: in a source 10 wide,
  // borders of 7 and 6 become 7 and 3. Top and bottom are treated alike.
  int sr = std::clamp(Edge(s.borderRight), 0, src.w - sl);
  int st = std::clamp(Edge(s.borderTop), 0, src.h);
  int sb = std::clamp(Edge(s.borderBottom), 0, src.h - st);
  int sx[4] = {src.x, src.x + sl, src.x + src.w - sr, src.x + src.w};
  int sy[4] = {src.y, src.y + st, src.y + src.h - sb, src.y + src.h};

  // Destination corners; when the rectangle is smaller than both borders, they shrink together.
  float scale = borderScale > 0 ? borderScale : 1;
  float l = sl * scale, r = sr * scale, top = st * scale, b = sb * scale;
  // Two borders of 12 in a width of 16 are scaled by 16 / 24 to 8 each. The middle column is then
  // empty and skipped below.
  if (l + r > d.w) {
    float k = d.w / (l + r);
    l *= k;
    r *= k;
  }
  if (top + b > d.h) {
    float k = d.h / (top + b);
    top *= k;
    b *= k;
  }
  int dx[4] = {d.x, d.x + Edge(l), d.x + d.w - Edge(r), d.x + d.w};
  int dy[4] = {d.y, d.y + Edge(top), d.y + d.h - Edge(b), d.y + d.h};
  // Rounding can make the edges cross: borders of 7.5 in a width of 15 give 8 and 15 - 8 = 7.
  // Raising the second edge to 8 keeps the columns from overlapping.
  dx[2] = std::max(dx[2], dx[1]);
  dy[2] = std::max(dy[2], dy[1]);

  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      SDL_Rect a{sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]};
      SDL_Rect z{dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]};
      if (a.w <= 0 || a.h <= 0 || z.w <= 0 || z.h <= 0) continue;
      // Each cell picks its own route. Mixing them keeps the order, because DrawCopy flushes cells
      // queued in SDL before it writes.
      if (!DrawCopy(*s.texture, a, z, tint, s.opaque, false)) SDL_RenderCopy(renderer_, t, &a, &z);
    }
}

void Renderer2D::SetFonts(text::FontLibrary* fonts) {
  if (fonts == fonts_) return;
  // The line cache was built on the text renderer's atlas, and that renderer on the old fonts, so
  // they are dropped in this order. DrawText builds both again.
  lines_.reset();
  text_.reset();
  fonts_ = fonts;
}

void Renderer2D::DrawText(const text::TextLayout& layout, float x, float y, float scale,
                          float alpha) {
  if (ClippedAway() || !renderer_) return;
  Flush();
  if (!fonts_) {
    if (!warnedNoFonts_) Log::Warning("text drawn before any font was given to the renderer");
    warnedNoFonts_ = true;
    return;
  }
  if (!text_) text_ = std::make_unique<text::TextRenderer>(renderer_, *fonts_);
  if (copiesOn_ && softwareTarget_ && !lines_) {
    // Lines at full alpha go straight into the target where that draws what SDL would.
    text::DirectLines direct{
        softwareTarget_,
        [this](const std::vector<std::uint32_t>& pixels, int w,
               int h) -> std::unique_ptr<text::DirectLine> {
          // The target is looked up for each line being coded, as the surface may have been
          // replaced since the cache was made.
          SDL_Surface* target = softwareTarget_();
          if (!target ||
              !RunCodedImage::MatchesSdl(target->format->format, RunCodedImage::Blend::kPerPixel))
            return nullptr;
          std::optional<RunCodedImage> coded =
              RunCodedImage::Code(pixels.data(), w, h, w * 4, SDL_PIXELFORMAT_ARGB8888,
                                  target->format->format, RunCodedImage::Blend::kPerPixel);
          if (!coded) return nullptr;
          return std::make_unique<CodedLine>(std::move(*coded));
        }};
    // With own blits off the cache still exists, but gets an empty DirectLines and so no way to
    // draw straight into the target.
    lines_ = std::make_unique<text::LineTextureCache>(text_->atlas(), kTextLines,
                                                      ownBlits_ ? direct : text::DirectLines{});
  }
  text::DrawOptions o;
  o.x = x;
  o.y = y;
  o.scale = scale;
  o.alpha = alpha;
  if (const ScreenRect* c = clip())
    o.clip = SDL_Rect{static_cast<int>(c->x), static_cast<int>(c->y), static_cast<int>(c->w),
                      static_cast<int>(c->h)};
  if (copiesOn_ && lines_)
    lines_->Draw(layout, o);
  else
    text_->Draw(layout, o);
}

// Every push adds an entry, even an empty one, so each needs its PopClip. Inside a clip of 100 by
// 100 at the origin, pushing 50 by 50 at 80, 80 stores 20 by 20.
void Renderer2D::PushClip(const ScreenRect& r) {
  SDL_Rect want = Snap(r);
  want.w = std::max(want.w, 0);
  want.h = std::max(want.h, 0);
  if (!clips_.empty()) {
    const ScreenRect& o = clips_.back();
    SDL_Rect outer{static_cast<int>(o.x), static_cast<int>(o.y), static_cast<int>(o.w),
                   static_cast<int>(o.h)};
    SDL_Rect cut{};
    if (!SDL_IntersectRect(&want, &outer, &cut)) cut = {want.x, want.y, 0, 0};
    want = cut;
  }
  clips_.push_back({static_cast<float>(want.x), static_cast<float>(want.y),
                    static_cast<float>(want.w), static_cast<float>(want.h)});
  // An empty clip is kept by this class (ClippedAway); SDL would read it as "no clip".
  if (want.w > 0 && want.h > 0) SDL_RenderSetClipRect(renderer_, &want);
}

// A pop on an empty stack is ignored. When the clip that comes back is itself empty, SDL keeps its
// old one, which does no harm as the draw methods stop at ClippedAway.
void Renderer2D::PopClip() {
  if (clips_.empty()) return;
  clips_.pop_back();
  if (clips_.empty() || ClippedAway()) {
    if (clips_.empty()) SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const ScreenRect& c = clips_.back();
  SDL_Rect r{static_cast<int>(c.x), static_cast<int>(c.y), static_cast<int>(c.w),
             static_cast<int>(c.h)};
  SDL_RenderSetClipRect(renderer_, &r);
}

}  // namespace q
