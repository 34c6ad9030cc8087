#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/text/glyph_atlas.hpp"
#include "engine/text/text_layout.hpp"

namespace q::text {

struct DrawOptions {
  float x = 0;  // where the layout's origin lands, in target pixels
  float y = 0;
  float scale = 1;  // target pixels per layout pixel (the UI canvas scale)
  float alpha = 1;  // multiplies every glyph's alpha, 0 .. 1
  std::optional<SDL_Rect> clip = std::nullopt;  // target pixels; nothing is drawn outside
};

// Draws layouts glyph by glyph from a glyph atlas. Glyphs are rasterised at their final pixel
// size (text size × scale), so text stays crisp at any canvas scale. Lines outside the clip
// rectangle (or the render target) cost nothing, so a long scrolling text can be drawn whole.
class TextRenderer {
 public:
  TextRenderer(SDL_Renderer* renderer, FontLibrary& fonts, int atlasPageSize = 2048);

  void Draw(const TextLayout& layout, const DrawOptions& options);

  GlyphAtlas& atlas() { return atlas_; }

 private:
  GlyphAtlas atlas_;
};

// A line's image kept in a form that is put straight into a software target's pixels, giving
// what the renderer would draw of its texture at full alpha.
class DirectLine {
 public:
  virtual ~DirectLine() = default;
  // Draws the line with its top-left at (x, y) onto `target`, inside `clip`; false when it
  // cannot draw onto that target (the renderer then draws the line's texture).
  virtual bool Draw(SDL_Surface& target, int x, int y, const SDL_Rect& clip) const = 0;
  // The same with the line's alpha multiplied by `alpha` / 255, as the renderer draws its
  // texture with that alpha; false where it cannot (the texture is drawn).
  virtual bool DrawFaded(SDL_Surface&, int, int, const SDL_Rect&, std::uint8_t) const {
    return false;
  }
  // The image again (ARGB8888, straight alpha, row by row), for a texture of it.
  virtual std::vector<std::uint32_t> Pixels() const = 0;
};

// How lines are drawn straight into a software target: the target (asked for when drawing)
// and what makes a DirectLine of a line's image (w × h, ARGB8888, straight alpha; null where it
// cannot).
struct DirectLines {
  std::function<SDL_Surface*()> target;
  std::function<std::unique_ptr<DirectLine>(const std::vector<std::uint32_t>& pixels, int w, int h)>
      make;
};

// Draws layouts from one texture per line, built from the atlas the first time a line (by its
// key) is seen at a given scale and kept for the most recently drawn `capacity` lines, wherever
// the line has moved to since. Colours are baked in; the alpha multiplier still applies. Suits
// text that stays the same for many frames, and logs that scroll. With DirectLines, lines go
// straight into the target's pixels, faded ones too where the line can fade itself, and a
// texture is made only for a faded line that cannot.
class LineTextureCache {
 public:
  LineTextureCache(GlyphAtlas& atlas, std::size_t capacity = 256, DirectLines direct = {});
  ~LineTextureCache();
  LineTextureCache(const LineTextureCache&) = delete;
  LineTextureCache& operator=(const LineTextureCache&) = delete;

  void Draw(const TextLayout& layout, const DrawOptions& options);
  void Clear();
  std::size_t size() const { return lines_.size(); }

 private:
  struct Key {
    std::uint64_t line;  // TextLine::key
    float scale;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct Entry {
    bool ink = false;                    // false for a line with nothing to draw
    SDL_Texture* texture = nullptr;      // made when the renderer draws the line
    std::unique_ptr<DirectLine> direct;  // when the line can be drawn straight
    SDL_Rect bounds{};  // from the layout's x origin and the line's baseline, pixels
    std::uint64_t lastUse = 0;
  };

  Entry Build(const TextLayout& layout, const TextLine& line, float scale);
  SDL_Texture* MakeTexture(const std::vector<std::uint32_t>& pixels, int w, int h);
  void EvictOldest();

  GlyphAtlas& atlas_;
  std::size_t capacity_;
  DirectLines direct_;
  std::uint64_t frame_ = 0;
  std::unordered_map<Key, Entry, KeyHash> lines_;
};

}  // namespace q::text
