#pragma once
// Copies of image pieces already at their size on the screen, mirrored when asked, in the pixel
// format of the surface a software renderer draws into, for blitting straight onto it. SDL's
// software blits are fast only for pixels of the same size and layout; scaling and swapping
// channels pixel by pixel per sprite costs most of a frame. The tint is baked into the copy,
// which keeps only the part inside its visible pixels; a copy blended over what is below is
// run-length coded (RunCodedImage, or SDL's own coding on targets that one does not serve), so
// fully transparent runs cost nothing and opaque runs are copied whole.
//
// A piece gets its copy the second time it is asked for at one size, so that something whose
// size changes every frame (a panel growing in) never fills the cache. Least recently used
// copies go first once the cache holds more than its limits.
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>

#include "engine/render/run_coded_image.hpp"

struct SDL_Surface;

namespace q {

class ScreenCopies {
 public:
  struct Key {
    std::uint64_t texture = 0;  // Texture::id()
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    int width = 0, height = 0;  // on the screen
    bool flipX = false;
    std::uint32_t tint = 0xFFFFFFFF;  // 0xRRGGBBAA multiplying the pixels
    bool blend = true;                // false: copied over what is below as it is
    bool operator==(const Key&) const = default;
  };
  // What to blit at (x, y) from the piece's top-left on the screen, w × h pixels: `runs`, or
  // `surface` (its blend mode set) where the copy is not blended or cannot be coded for the
  // target. Neither when nothing of the piece is visible.
  struct Copy {
    SDL_Surface* surface = nullptr;
    const RunCodedImage* runs = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return !surface && !runs; }
  };
  struct Limits {
    std::size_t bytes = 64u << 20;  // pixels of all copies together (before coding)
    std::size_t entries = 16384;    // pieces with copies or seen once
  };
  struct Stats {
    std::size_t copies = 0;     // surfaces held now
    std::size_t bytes = 0;      // their pixels (before coding)
    std::uint64_t made = 0;     // since the start
    std::uint64_t dropped = 0;  // for the limits, since the start
  };

  // `targetFormat` is the SDL pixel format of the surface drawn into; the copies use the one
  // with alpha that blits onto it without reordering channels. `ownBlits` false leaves every
  // copy to SDL's blits (for comparison).
  ScreenCopies(std::uint32_t targetFormat, Limits limits, bool ownBlits = true);
  explicit ScreenCopies(std::uint32_t targetFormat) : ScreenCopies(targetFormat, Limits{}) {}
  ~ScreenCopies();
  ScreenCopies(const ScreenCopies&) = delete;
  ScreenCopies& operator=(const ScreenCopies&) = delete;

  // The copy of `key`'s piece of `source`, or null: the first time the piece is asked for,
  // and when no copy can be made (then the caller draws from the source itself). Valid until
  // the next Get.
  const Copy* Get(const Key& key, SDL_Surface* source);
  void Clear();

  std::uint32_t targetFormat() const { return targetFormat_; }
  std::uint32_t copyFormat() const { return copyFormat_; }
  const Stats& stats() const { return stats_; }

 private:
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  struct Entry {
    Key key;
    bool made = false;  // false while only seen once
    Copy copy;
    std::optional<RunCodedImage> coded;  // what copy.runs points to
  };
  using List = std::list<Entry>;

  bool Make(const Key& key, SDL_Surface* source, Entry& entry);
  void Drop(List::iterator it, bool forLimits);
  void Trim();

  std::uint32_t targetFormat_;
  std::uint32_t copyFormat_;
  Limits limits_;
  bool ownBlits_;
  List recent_;  // most recently used first
  std::unordered_map<Key, List::iterator, KeyHash> index_;
  Stats stats_;
};

}  // namespace q
