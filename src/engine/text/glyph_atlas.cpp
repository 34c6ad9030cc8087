/*
 * Turns a code point, weight and pixel size into a trimmed white glyph on a texture page and keeps
 * the result until the next Clear. A miss in Get goes to Rasterise, which has SDL_ttf draw the
 * glyph, finds its ink, asks Place for room and uploads the pixels. Place tries the existing pages
 * in order, then adds a page, and at the page limit empties the whole atlas and starts again on
 * the first page. Glyphs without ink are cached too, with a null texture.
 */
#include "engine/text/glyph_atlas.hpp"

#include <SDL_ttf.h>

#include <algorithm>

namespace q::text {

namespace {

// Transparent gutter kept around every glyph so that scaled (filtered) draws never pick up a
// neighbour's pixels.
constexpr int kGutter = 1;

// The three values cannot overlap: code points end at 0x10FFFF and so fit in 21 bits, bit 31 holds
// the weight, and the upper half holds the size. Bold U'A' at 24 pixels becomes 24 << 32 | 1 << 31
// | 0x41.
std::uint64_t Key(char32_t cp, bool bold, int pixelSize) {
  return (static_cast<std::uint64_t>(pixelSize) << 32) | (static_cast<std::uint64_t>(bold) << 31) |
         static_cast<std::uint64_t>(cp);
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

}  // namespace

// Pages are at least 512 pixels square, which leaves room for ink that reaches beyond the em
// square. At least one page is allowed because Place falls back on pages_[0].
GlyphAtlas::GlyphAtlas(SDL_Renderer* renderer, FontLibrary& fonts, int pageSize, int maxPages)
    : renderer_(renderer),
      fonts_(fonts),
      pageSize_(std::max(pageSize, 2 * kMaxRasterSize)),
      maxPages_(std::max(maxPages, 1)) {}

GlyphAtlas::~GlyphAtlas() {
  for (Page& page : pages_) SDL_DestroyTexture(page.texture);
}

// Keeps the textures and resets only the bookkeeping; old pixels stay until new glyphs are
// uploaded over them.
void GlyphAtlas::Clear() {
  glyphs_.clear();
  for (Page& page : pages_) {
    page.shelves.clear();
    page.nextShelfY = 0;
  }
}

const AtlasGlyph& GlyphAtlas::Get(char32_t cp, bool bold, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, kMaxRasterSize);
  const std::uint64_t key = Key(cp, bold, pixelSize);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  // Rasterise may clear glyphs_, so the new entry is inserted only after it returns.
  AtlasGlyph glyph = Rasterise(cp, bold, pixelSize);
  return glyphs_.emplace(key, std::move(glyph)).first->second;
}

AtlasGlyph GlyphAtlas::Rasterise(char32_t cp, bool bold, int pixelSize) {
  AtlasGlyph glyph;
  if (IsInvisible(cp)) return glyph;
  TTF_Font* font = fonts_.FaceAtSize(bold, pixelSize);
  if (!font) return glyph;
  ++rasterised_;
  int minX = 0, maxX = 0, minY = 0, maxY = 0, advance = 0;
  if (TTF_GlyphMetrics32(font, cp, &minX, &maxX, &minY, &maxY, &advance) != 0) return glyph;
  std::unique_ptr<SDL_Surface, SurfaceDeleter> cell(
      TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255}));
  if (!cell || cell->format->BytesPerPixel != 4) return glyph;

  // The cell puts the pen at column max(0, -minX) and the baseline at row ascent, pushed down
  // when the glyph rises above the ascent.
  const int originX = std::max(0, -minX);
  const int ascent = TTF_FontAscent(font);
  const int originY = ascent + std::max(0, maxY - ascent);

  // Trim to the ink.
  const std::uint32_t alphaMask = cell->format->Amask;
  const int alphaShift = cell->format->Ashift;
  int inkLeft = cell->w, inkRight = -1, inkTop = cell->h, inkBottom = -1;
  for (int y = 0; y < cell->h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(cell->pixels) + y * cell->pitch);
    for (int x = 0; x < cell->w; ++x) {
      if (row[x] & alphaMask) {
        inkLeft = std::min(inkLeft, x);
        inkRight = std::max(inkRight, x);
        inkTop = std::min(inkTop, y);
        inkBottom = std::max(inkBottom, y);
      }
    }
  }
  // inkRight is still -1 when no pixel had any alpha, as for a space, and such a glyph takes no
  // room on a page.
  if (inkRight < 0) return glyph;
  const int width = inkRight - inkLeft + 1;
  const int height = inkBottom - inkTop + 1;

  std::size_t pageIndex = 0;
  SDL_Point at{};
  if (!Place(width + 2 * kGutter, height + 2 * kGutter, pageIndex, at)) return glyph;

  glyph.coverage.resize(static_cast<std::size_t>(width) * height);
  const int paddedWidth = width + 2 * kGutter;
  // Transparent white rather than transparent black keeps filtered edges from darkening. The
  // gutter is uploaded with the glyph, so it also overwrites pixels left from before a Clear.
  uploadBuffer_.assign(static_cast<std::size_t>(paddedWidth) * (height + 2 * kGutter), 0x00FFFFFF);
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        static_cast<const std::uint8_t*>(cell->pixels) + (inkTop + y) * cell->pitch);
    for (int x = 0; x < width; ++x) {
      const auto alpha = static_cast<std::uint8_t>((row[inkLeft + x] & alphaMask) >> alphaShift);
      glyph.coverage[static_cast<std::size_t>(y) * width + x] = alpha;
      uploadBuffer_[static_cast<std::size_t>(y + kGutter) * paddedWidth + x + kGutter] =
          (static_cast<std::uint32_t>(alpha) << 24) | 0x00FFFFFF;
    }
  }
  Page& page = pages_[pageIndex];
  const SDL_Rect padded{at.x, at.y, paddedWidth, height + 2 * kGutter};
  SDL_UpdateTexture(page.texture, &padded, uploadBuffer_.data(),
                    paddedWidth * static_cast<int>(sizeof(std::uint32_t)));

  glyph.texture = page.texture;
  glyph.source = SDL_Rect{at.x + kGutter, at.y + kGutter, width, height};
  // With minX = -3 the pen is at column 3, so ink starting in column 0 gets left = -3. With an
  // ascent of 20 and maxY below it, ink starting in row 5 gets top = -15.
  glyph.left = inkLeft - originX;
  glyph.top = inkTop - originY;
  return glyph;
}

bool GlyphAtlas::PlaceOnPage(Page& page, int width, int height, SDL_Point& at) {
  // Best-fitting shelf that is not much taller than the glyph.
  Shelf* best = nullptr;
  for (Shelf& shelf : page.shelves) {
    // A glyph 20 high accepts shelves 20 to 27 high (20 + 20 / 4 + 2), which bounds the height
    // wasted on a shelf.
    if (shelf.height >= height && shelf.height <= height + height / 4 + 2 &&
        shelf.x + width <= pageSize_ && (!best || shelf.height < best->height)) {
      best = &shelf;
    }
  }
  if (!best) {
    if (page.nextShelfY + height > pageSize_) return false;
    page.shelves.push_back(Shelf{page.nextShelfY, height, 0});
    page.nextShelfY += height;
    best = &page.shelves.back();
  }
  at = SDL_Point{best->x, best->y};
  best->x += width;
  return true;
}

bool GlyphAtlas::Place(int width, int height, std::size_t& pageIndex, SDL_Point& at) {
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    if (PlaceOnPage(pages_[i], width, height, at)) {
      pageIndex = i;
      return true;
    }
  }
  if (static_cast<int>(pages_.size()) >= maxPages_) {
    // Every page is full: start over. Glyphs still needed are rasterised again on demand.
    Clear();
    pageIndex = 0;
    return PlaceOnPage(pages_[0], width, height, at);
  }
  Page page;
  page.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                   pageSize_, pageSize_);
  if (!page.texture) return false;
  SDL_SetTextureBlendMode(page.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(page.texture, SDL_ScaleModeLinear);
  pages_.push_back(std::move(page));
  pageIndex = pages_.size() - 1;
  return PlaceOnPage(pages_.back(), width, height, at);
}

}  // namespace q::text
