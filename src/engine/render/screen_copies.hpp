#pragma once
// Copies of image pieces already at their size on the screen, mirrored when asked, and in the
// pixel format of the surface drawn into. The software renderer only has fast paths for a copy
// of the same size and layout; scaling and swapping channels pixel by pixel per sprite costs
// most of a frame. A piece gets its copy the second time it is asked for at one size, so that
// something whose size changes every frame (a panel growing in) never fills the cache. A copy
// keeps only the part inside its visible pixels: blending a fully transparent pixel changes
// nothing but still costs. Least recently used copies go first once the cache holds more than
// its limits.
#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace q {

class ScreenCopies {
 public:
  struct Key {
    std::uint64_t texture = 0;  // Texture::id()
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    int width = 0, height = 0;  // on the screen
    bool flipX = false;
    bool operator==(const Key&) const = default;
  };
  struct Limits {
    std::size_t bytes = 64u << 20;  // pixels of all copies together
    std::size_t entries = 16384;    // copies and pieces seen once
  };
  // What a copy shows: `part` of the piece (x, y from the piece's top-left on the screen);
  // no texture when nothing of it is visible.
  struct Copy {
    SDL_Texture* texture = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
  };
  struct Stats {
    std::size_t copies = 0;     // held now
    std::size_t bytes = 0;      // held now
    std::uint64_t made = 0;     // since the start
    std::uint64_t dropped = 0;  // for the limits, since the start
  };

  // `format` is the SDL pixel format of the target; the copies use the one with alpha that
  // blits onto it without reordering channels.
  ScreenCopies(SDL_Renderer* renderer, std::uint32_t format, Limits limits);
  ScreenCopies(SDL_Renderer* renderer, std::uint32_t format)
      : ScreenCopies(renderer, format, Limits{}) {}
  ~ScreenCopies();
  ScreenCopies(const ScreenCopies&) = delete;
  ScreenCopies& operator=(const ScreenCopies&) = delete;

  // The copy of `key`'s piece of `source`, or null: the first time it is asked for, and when no
  // copy can be made (then the caller draws from the source itself). Valid until the next Get.
  const Copy* Get(const Key& key, SDL_Surface* source);
  void Clear();

  const Stats& stats() const { return stats_; }
  std::uint32_t copyFormat() const { return copyFormat_; }

 private:
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  struct Entry {
    Key key;
    bool made = false;  // false while only seen once
    Copy copy;
    std::size_t bytes = 0;
  };
  using List = std::list<Entry>;

  bool Make(const Key& key, SDL_Surface* source, Copy& out);
  void Drop(List::iterator it);
  void Trim();

  SDL_Renderer* renderer_;
  std::uint32_t copyFormat_;
  Limits limits_;
  List recent_;  // most recently used first
  std::unordered_map<Key, List::iterator, KeyHash> index_;
  Stats stats_;
};

}  // namespace q
