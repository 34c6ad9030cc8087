#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/text/font.hpp"

namespace q::text {

// One rasterised glyph: white coverage in an atlas page, positioned against the pen.
struct AtlasGlyph {
  SDL_Texture* texture = nullptr;      // null when the glyph has no ink (space, control character)
  SDL_Rect source{};                   // ink rectangle in `texture`
  int left = 0;                        // ink's left edge relative to the pen position
  int top = 0;                         // ink's top edge relative to the baseline (negative: above)
  std::vector<std::uint8_t> coverage;  // source.w × source.h alpha values, row by row
};

// Glyph cache for one SDL_Renderer: glyphs are rasterised on first use at their exact pixel size
// and packed into large page textures, drawn later with colour and alpha modulation. Works with
// the software renderer and GPU renderers alike. Must be destroyed before its renderer.
class GlyphAtlas {
 public:
  // Glyphs larger than this are rasterised at this size and drawn scaled.
  static constexpr int kMaxRasterSize = 256;

  GlyphAtlas(SDL_Renderer* renderer, FontLibrary& fonts, int pageSize = 2048, int maxPages = 4);
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // The glyph at `pixelSize` (clamped to 1 .. kMaxRasterSize). The reference stays valid until
  // the atlas is cleared, which happens by itself when all pages are full and a new glyph comes.
  const AtlasGlyph& Get(char32_t cp, bool bold, int pixelSize);

  void Clear();

  SDL_Renderer* renderer() const { return renderer_; }
  FontLibrary& fonts() const { return fonts_; }
  std::size_t glyphCount() const { return glyphs_.size(); }
  std::size_t pageCount() const { return pages_.size(); }
  // Glyphs rasterised since the atlas was made (a cold atlas rasterises, a warm one does not).
  std::size_t rasterisedCount() const { return rasterised_; }

 private:
  struct Shelf {
    int y = 0;
    int height = 0;
    int x = 0;
  };
  struct Page {
    SDL_Texture* texture = nullptr;
    std::vector<Shelf> shelves;
    int nextShelfY = 0;
  };

  AtlasGlyph Rasterise(char32_t cp, bool bold, int pixelSize);
  bool Place(int width, int height, std::size_t& page, SDL_Point& at);
  bool PlaceOnPage(Page& page, int width, int height, SDL_Point& at);

  SDL_Renderer* renderer_;
  FontLibrary& fonts_;
  int pageSize_;
  int maxPages_;
  std::vector<Page> pages_;
  std::unordered_map<std::uint64_t, AtlasGlyph> glyphs_;
  std::vector<std::uint32_t> uploadBuffer_;
  std::size_t rasterised_ = 0;
};

}  // namespace q::text
