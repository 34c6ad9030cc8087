/*
 * Draws finished layouts through SDL in two ways: glyph by glyph from the atlas, or line by line
 * from pictures composited once and then reused. Both find the lines in view by binary search,
 * restrict drawing through a scoped clip, and share the same rounding, so a glyph lands on the
 * same pixel either way. The line cache is keyed by line key and scale and stores pictures
 * relative to the baseline, so a line that moves needs no new one. Missing pictures are built
 * during drawing, after the least recently used ones have made room.
 */
#include "engine/text/text_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace q::text {

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int Round(float v) {
  return static_cast<int>(std::lround(v));
}

// What one glyph occupies on the target, relative to the layout origin.
struct GlyphPlacement {
  int raster = 0;  // pixel size the glyph is rasterised at
  float zoom = 1;  // > 1 only for glyphs above the largest raster size
  int penX = 0;
  int baseline = 0;
};

// `baseline`: the line's, in layout pixels.
bool PlaceGlyph(const PlacedGlyph& glyph, float baseline, float scale, GlyphPlacement& out) {
  const float pixels = glyph.size * scale;
  // Written as a negation so that a NaN size is refused too. From 0.5 up the size rounds to at
  // least 1, which keeps the division for the zoom below from meeting a zero.
  if (!(pixels >= 0.5F) || IsInvisible(glyph.codePoint) || glyph.codePoint == U' ') return false;
  const int size = Round(pixels);
  out.raster = std::min(size, GlyphAtlas::kMaxRasterSize);
  // Exactly 1 when the size was not capped, since a number is divided by itself; InkRect and Build
  // rely on that when they compare with 1. If the largest raster size were 128, a glyph of 200
  // pixels would get a zoom of 1.5625.
  out.zoom = static_cast<float>(size) / static_cast<float>(out.raster);
  out.penX = Round(glyph.x * scale);
  out.baseline = Round(baseline * scale);
  return true;
}

// The bitmap's left and top are offsets from the pen and the baseline, with y pointing down, and
// they grow with the zoom as the bitmap does.
SDL_Rect InkRect(const AtlasGlyph& glyph, const GlyphPlacement& at) {
  if (at.zoom == 1.0F) {
    return SDL_Rect{at.penX + glyph.left, at.baseline + glyph.top, glyph.source.w, glyph.source.h};
  }
  return SDL_Rect{at.penX + Round(glyph.left * at.zoom), at.baseline + Round(glyph.top * at.zoom),
                  Round(glyph.source.w * at.zoom), Round(glyph.source.h * at.zoom)};
}

// Restricts drawing to the clip rectangle for the lifetime of the object and tells which part
// of the target can receive pixels.
class ClipScope {
 public:
  ClipScope(SDL_Renderer* renderer, const std::optional<SDL_Rect>& clip) : renderer_(renderer) {
    SDL_RenderGetViewport(renderer, &visible_);
    // Drawing coordinates and clip rectangles count from the viewport's corner, so its position on
    // the target is dropped and only its size kept.
    visible_.x = 0;
    visible_.y = 0;
    hadClip_ = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
    if (hadClip_) {
      SDL_RenderGetClipRect(renderer, &previous_);
      SDL_IntersectRect(&visible_, &previous_, &visible_);
    }
    if (clip) {
      SDL_Rect area{};
      // Without overlap the area is set to empty explicitly; empty() then tells the callers to
      // draw nothing.
      if (!SDL_IntersectRect(&visible_, &*clip, &area)) area = SDL_Rect{0, 0, 0, 0};
      visible_ = area;
      SDL_RenderSetClipRect(renderer, &visible_);
      changed_ = true;
    }
  }
  // Puts back the clip found at construction; a null rectangle turns clipping off, as it was when
  // none was set.
  ~ClipScope() {
    if (changed_) SDL_RenderSetClipRect(renderer_, hadClip_ ? &previous_ : nullptr);
  }
  // A copy would restore the old clip a second time, perhaps while the other object is still in
  // use.
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

  const SDL_Rect& visible() const { return visible_; }
  bool empty() const { return visible_.w <= 0 || visible_.h <= 0; }

 private:
  SDL_Renderer* renderer_;
  SDL_Rect visible_{};
  SDL_Rect previous_{};
  bool hadClip_ = false;
  bool changed_ = false;
};

// Lines that may put pixels inside `visible`: those whose box meets it, plus one line on either
// side for ink that reaches beyond its line box.
std::pair<std::size_t, std::size_t> VisibleLines(const TextLayout& layout,
                                                 const DrawOptions& options,
                                                 const SDL_Rect& visible) {
  if (!(options.scale > 0)) return {0, 0};
  const float top = (static_cast<float>(visible.y) - options.y) / options.scale;
  const float bottom = (static_cast<float>(visible.y + visible.h) - options.y) / options.scale;
  const auto& lines = layout.lines;
  auto first = std::partition_point(
      lines.begin(), lines.end(), [&](const TextLine& line) { return line.y + line.height < top; });
  auto last = std::partition_point(first, lines.end(),
                                   [&](const TextLine& line) { return line.y <= bottom; });
  if (first != lines.begin()) --first;
  if (last != lines.end()) ++last;
  return {static_cast<std::size_t>(first - lines.begin()),
          static_cast<std::size_t>(last - lines.begin())};
}

// Opacity above 1 is held at 255 and does not wrap around.
std::uint8_t ScaledAlpha(std::uint8_t a, float alpha) {
  return static_cast<std::uint8_t>(std::clamp(Round(a * alpha), 0, 255));
}

}  // namespace

TextRenderer::TextRenderer(SDL_Renderer* renderer, FontLibrary& fonts, int atlasPageSize)
    : atlas_(renderer, fonts, atlasPageSize) {}

void TextRenderer::Draw(const TextLayout& layout, const DrawOptions& options) {
  if (!(options.alpha > 0)) return;
  SDL_Renderer* renderer = atlas_.renderer();
  ClipScope clip(renderer, options.clip);
  if (clip.empty()) return;
  const SDL_Rect& visible = clip.visible();
  const auto [first, last] = VisibleLines(layout, options, visible);
  // The origin is rounded apart from the glyph offsets, so a text that moves by fractions of a
  // pixel shifts as a whole and its letter spacing does not flicker.
  const int originX = Round(options.x);
  const int originY = Round(options.y);

  // Remembers the last tint set, to save calls for runs of one colour. It starts empty in each
  // Draw because the atlas textures may carry a tint from an earlier one.
  SDL_Texture* modTexture = nullptr;
  Color mod{};
  for (std::size_t l = first; l < last; ++l) {
    const TextLine& line = layout.lines[l];
    for (const PlacedGlyph& glyph : layout.LineGlyphs(line)) {
      GlyphPlacement at;
      if (!PlaceGlyph(glyph, line.baseline, options.scale, at)) continue;
      const std::uint8_t a = ScaledAlpha(glyph.color.a, options.alpha);
      if (a == 0) continue;
      const AtlasGlyph& ink = atlas_.Get(glyph.codePoint, glyph.bold, at.raster);
      if (!ink.texture) continue;
      SDL_Rect dst = InkRect(ink, at);
      dst.x += originX;
      dst.y += originY;
      // Only the sides are tested here; VisibleLines has dealt with top and bottom.
      if (dst.x >= visible.x + visible.w || dst.x + dst.w <= visible.x) continue;
      const Color want{glyph.color.r, glyph.color.g, glyph.color.b, a};
      if (ink.texture != modTexture || !(want == mod)) {
        SDL_SetTextureColorMod(ink.texture, want.r, want.g, want.b);
        SDL_SetTextureAlphaMod(ink.texture, want.a);
        modTexture = ink.texture;
        mod = want;
      }
      SDL_RenderCopy(renderer, ink.texture, &ink.source, &dst);
    }
  }
}

LineTextureCache::LineTextureCache(GlyphAtlas& atlas, std::size_t capacity, DirectLines direct)
    : atlas_(atlas), capacity_(std::max<std::size_t>(capacity, 1)), direct_(std::move(direct)) {}

LineTextureCache::~LineTextureCache() {
  Clear();
}

// The map holds bare texture pointers, so erasing entries would not free them. SDL textures belong
// to their renderer, so this must run, here or through the destructor, while the renderer still
// exists.
void LineTextureCache::Clear() {
  for (auto& [key, entry] : lines_) {
    if (entry.texture) SDL_DestroyTexture(entry.texture);
  }
  lines_.clear();
}

// Scale is part of the key because the same line at another scale is another picture.
std::size_t LineTextureCache::KeyHash::operator()(const Key& key) const {
  std::size_t h = std::hash<std::uint64_t>{}(key.line);
  h ^= std::hash<float>{}(key.scale) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
  return h;
}

LineTextureCache::Entry LineTextureCache::Build(const TextLayout& layout, const TextLine& line,
                                                float scale) {
  Entry entry;
  // Relative to the line's baseline: the texture serves wherever the line moves to.
  // First pass: the ink bounds of the line. Looking a glyph up may rasterise it and, with a full
  // atlas, start the atlas over, so no glyph reference is kept from one lookup to the next.
  bool any = false;
  SDL_Rect bounds{};
  for (const PlacedGlyph& glyph : layout.LineGlyphs(line)) {
    GlyphPlacement at;
    if (!PlaceGlyph(glyph, 0, scale, at) || glyph.color.a == 0) continue;
    const AtlasGlyph& ink = atlas_.Get(glyph.codePoint, glyph.bold, at.raster);
    if (!ink.texture) continue;
    const SDL_Rect rect = InkRect(ink, at);
    if (rect.w <= 0 || rect.h <= 0) continue;
    if (any) {
      SDL_UnionRect(&bounds, &rect, &bounds);
    } else {
      bounds = rect;
      any = true;
    }
  }
  // A line with nothing to show still yields an entry; Draw caches it, so the line is not measured
  // again each time.
  if (!any) return entry;

  // Second pass: composite the tinted coverage, "over" in straight alpha as the renderer blends.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(bounds.w) * bounds.h, 0);
  for (const PlacedGlyph& glyph : layout.LineGlyphs(line)) {
    GlyphPlacement at;
    // Must skip the same glyphs as the first pass: the bounds cover just those, and the pixel
    // index below has no check of its own.
    if (!PlaceGlyph(glyph, 0, scale, at) || glyph.color.a == 0) continue;
    const AtlasGlyph& ink = atlas_.Get(glyph.codePoint, glyph.bold, at.raster);
    if (!ink.texture) continue;
    const SDL_Rect rect = InkRect(ink, at);
    for (int y = 0; y < rect.h; ++y) {
      // Enlarged glyphs take the nearest source pixel: at zoom 1.5 the rows 0 to 5 read source
      // rows 0, 0, 1, 2, 2 and 3. The minimum guards the last row against float rounding.
      const int sy = at.zoom == 1.0F ? y : std::min(ink.source.h - 1, int(y / at.zoom));
      for (int x = 0; x < rect.w; ++x) {
        const int sx = at.zoom == 1.0F ? x : std::min(ink.source.w - 1, int(x / at.zoom));
        const std::uint32_t coverage =
            ink.coverage[static_cast<std::size_t>(sy) * ink.source.w + sx];
        if (coverage == 0) continue;
        const std::uint32_t srcA = (coverage * glyph.color.a + 127) / 255;
        std::uint32_t& dst = pixels[static_cast<std::size_t>(rect.y - bounds.y + y) * bounds.w +
                                    rect.x - bounds.x + x];
        const std::uint32_t dstA = dst >> 24;
        // What lies below shows through where the source does not cover it: 128 over 128 gives 128
        // + 64 = 192. Faint coverage can round to zero on an empty pixel; the test below then
        // avoids dividing by it.
        const std::uint32_t outA = srcA + (dstA * (255 - srcA) + 127) / 255;
        if (outA == 0) continue;
        auto channel = [&](std::uint32_t src, int shift) {
          const std::uint32_t d = (dst >> shift) & 0xFF;
          // Average of the two colours weighted by their share of the result, divided by the new
          // alpha because the colour is stored unmultiplied. On an empty pixel it gives back the
          // source colour unchanged. The sums fit in 32 bits.
          return ((src * srcA * 255 + d * dstA * (255 - srcA)) / 255 + outA / 2) / outA;
        };
        dst = (outA << 24) | (channel(glyph.color.r, 16) << 16) | (channel(glyph.color.g, 8) << 8) |
              channel(glyph.color.b, 0);
      }
    }
  }
  entry.bounds = bounds;
  // The direct form is tried first and the texture made only when there is none; Draw makes one
  // later if it turns out to need it.
  if (direct_.make) entry.direct = direct_.make(pixels, bounds.w, bounds.h);
  if (!entry.direct) entry.texture = MakeTexture(pixels, bounds.w, bounds.h);
  entry.ink = entry.direct || entry.texture;
  return entry;
}

SDL_Texture* LineTextureCache::MakeTexture(const std::vector<std::uint32_t>& pixels, int w, int h) {
  SDL_Texture* texture = SDL_CreateTexture(atlas_.renderer(), SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, w, h);
  if (!texture) return nullptr;
  SDL_UpdateTexture(texture, nullptr, pixels.data(), w * static_cast<int>(sizeof(std::uint32_t)));
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  return texture;
}

// Scans the whole cache for the entry unused for longest, passing over those the current Draw has
// touched. Removes one entry or none, and the caller detects the latter by the unchanged size.
void LineTextureCache::EvictOldest() {
  auto oldest = lines_.end();
  for (auto it = lines_.begin(); it != lines_.end(); ++it) {
    if (it->second.lastUse != frame_ &&
        (oldest == lines_.end() || it->second.lastUse < oldest->second.lastUse)) {
      oldest = it;
    }
  }
  if (oldest == lines_.end()) return;  // every cached line is on screen
  if (oldest->second.texture) SDL_DestroyTexture(oldest->second.texture);
  lines_.erase(oldest);
}

void LineTextureCache::Draw(const TextLayout& layout, const DrawOptions& options) {
  // Counts Draw calls, including those that return early below. Entries stamped with the current
  // number cannot be evicted by later lines of the same call.
  ++frame_;
  if (!(options.alpha > 0)) return;
  SDL_Renderer* renderer = atlas_.renderer();
  ClipScope clip(renderer, options.clip);
  if (clip.empty()) return;
  const auto [first, last] = VisibleLines(layout, options, clip.visible());
  const int originX = Round(options.x);
  const int originY = Round(options.y);
  const std::uint8_t alpha = ScaledAlpha(255, options.alpha);
  for (std::size_t l = first; l < last; ++l) {
    const TextLine& line = layout.lines[l];
    const Key key{line.key, options.scale};
    auto it = lines_.find(key);
    if (it == lines_.end()) {
      // The capacity gives way when more lines are in view than it allows: eviction then finds
      // nothing, the loop stops and the cache grows. A later insertion evicts until it is below
      // capacity again.
      while (lines_.size() >= capacity_) {
        const std::size_t before = lines_.size();
        EvictOldest();
        if (lines_.size() == before) break;
      }
      it = lines_.emplace(key, Build(layout, line, options.scale)).first;
    }
    Entry& entry = it->second;
    // Stamped before the test for ink, so that empty lines count as used as well.
    entry.lastUse = frame_;
    if (!entry.ink) continue;
    SDL_Rect dst = entry.bounds;
    dst.x += originX;
    // The picture was built with its baseline at 0; adding the rounded baseline here gives the
    // same rows as PlaceGlyph does in TextRenderer.
    dst.y += originY + Round(line.baseline * options.scale);
    // At full opacity the direct form goes first. A faded line uses it only while it has no
    // texture; once one exists, that is used for fading.
    if (entry.direct && (alpha == 255 || !entry.texture)) {
      if (SDL_Surface* target = direct_.target ? direct_.target() : nullptr) {
        SDL_RenderFlush(renderer);  // what is queued lies below
        if (alpha == 255 ? entry.direct->Draw(*target, dst.x, dst.y, clip.visible())
                         : entry.direct->DrawFaded(*target, dst.x, dst.y, clip.visible(), alpha))
          continue;
      }
    }
    // Reached without a texture only when there is a direct form, since an entry with ink has one
    // or the other, so its pixels can be read here.
    if (!entry.texture) entry.texture = MakeTexture(entry.direct->Pixels(), dst.w, dst.h);
    if (!entry.texture) continue;
    // Colours are already in the picture, so only the opacity is set, and each time, because the
    // texture keeps the value of its last use. Overlapping glyphs fade as one.
    SDL_SetTextureAlphaMod(entry.texture, alpha);
    SDL_RenderCopy(renderer, entry.texture, nullptr, &dst);
  }
}

}  // namespace q::text
