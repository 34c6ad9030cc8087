/*
 * Keeps ready-to-blit copies of image pieces in a list ordered by last use, with a hash index
 * whose values are iterators into that list. Get finds or records the key, moves its entry to the
 * front and has Make build the pixels; Make scales, mirrors, tints, crops and then codes them, and
 * each step works on the result of the one before. Trim removes entries from the back through
 * Drop. List, index and the counters in stats_ describe the same entries, so a change to one needs
 * the matching change in the others.
 */
#include "engine/render/screen_copies.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace q {

namespace {

// Alpha in the byte the target leaves spare (or ignores), colours where the target has them.
std::uint32_t CopyFormatFor(std::uint32_t target) {
  int bpp = 0;
  Uint32 r = 0, g = 0, b = 0, a = 0;
  // Red in the lowest byte and blue in the third select ABGR; everything else, a target that is
  // not 32-bit included, falls through to ARGB.
  if (SDL_PixelFormatEnumToMasks(target, &bpp, &r, &g, &b, &a) && bpp == 32 && r == 0x000000FF &&
      b == 0x00FF0000)
    return SDL_PIXELFORMAT_ABGR8888;
  return SDL_PIXELFORMAT_ARGB8888;
}

// The pitch counts bytes and may exceed w * 4, so the row step is taken on a byte pointer before
// the cast.
Uint32* Row(SDL_Surface* s, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
}

void MirrorRows(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) std::reverse(Row(s, y), Row(s, y) + s->w);
}

// The smallest rectangle holding every pixel that is not fully transparent; empty if none.
SDL_Rect VisiblePart(SDL_Surface* s) {
  const Uint32 alpha = s->format->Amask;
  int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
  for (int y = 0; y < s->h; ++y) {
    const Uint32* row = Row(s, y);
    int first = 0;
    while (first < s->w && !(row[first] & alpha)) ++first;
    // A row without visible pixels is skipped, which also guarantees that the backward scan below
    // stops at `first` at the latest and needs no bound of its own.
    if (first == s->w) continue;
    int last = s->w - 1;
    while (!(row[last] & alpha)) --last;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
    y0 = std::min(y0, y);
    y1 = y;
  }
  if (x1 < 0) return {0, 0, 0, 0};
  // Both ends are inclusive, hence the + 1: visible columns 3 to 7 give x = 3 and w = 5.
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::size_t BytesOf(const ScreenCopies::Copy& c) {
  return static_cast<std::size_t>(c.w) * c.h * 4;
}

// Multiplies every pixel as SDL's modulating blits do, so a baked tint matches a drawn one.
void Bake(SDL_Surface* s, std::uint32_t tint) {
  // White at full alpha changes nothing, as c * 255 / 255 is c.
  if (tint == 0xFFFFFFFF) return;
  const SDL_PixelFormat* f = s->format;
  const Uint32 mod[4] = {tint >> 24, (tint >> 16) & 0xFF, (tint >> 8) & 0xFF, tint & 0xFF};
  const Uint8 shift[4] = {f->Rshift, f->Gshift, f->Bshift, f->Ashift};
  for (int y = 0; y < s->h; ++y) {
    Uint32* row = Row(s, y);
    for (int x = 0; x < s->w; ++x) {
      Uint32 p = 0;
      // Rounded down: a channel of 200 under a tint of 128 becomes 25600 / 255 = 100. The result
      // never exceeds 255, so it cannot spill into the neighbouring channel.
      for (int c = 0; c < 4; ++c) p |= (((row[x] >> shift[c]) & 0xFF) * mod[c] / 255) << shift[c];
      row[x] = p;
    }
  }
}

}  // namespace

std::size_t ScreenCopies::KeyHash::operator()(const Key& k) const {
  // Every field that Key's operator== compares goes in, the two flags packed into bits 0 and 1 of
  // one value.
  std::uint64_t h = k.texture * 0x9E3779B97F4A7C15ull;
  for (int v : {k.srcX, k.srcY, k.srcW, k.srcH, k.width, k.height,
                (k.flipX ? 1 : 0) | (k.blend ? 2 : 0), static_cast<int>(k.tint)})
    h = (h ^ static_cast<std::uint32_t>(v)) * 0x100000001B3ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

ScreenCopies::ScreenCopies(std::uint32_t targetFormat, Limits limits, bool ownBlits)
    : targetFormat_(targetFormat),
      copyFormat_(CopyFormatFor(targetFormat)),
      limits_(limits),
      ownBlits_(ownBlits) {}

ScreenCopies::~ScreenCopies() {
  Clear();
}

void ScreenCopies::Clear() {
  while (!recent_.empty()) Drop(recent_.begin(), false);
}

const ScreenCopies::Copy* ScreenCopies::Get(const Key& key, SDL_Surface* source) {
  if (!source || key.width <= 0 || key.height <= 0 || key.srcW <= 0 || key.srcH <= 0)
    return nullptr;
  auto found = index_.find(key);
  if (found == index_.end()) {
    // The first request only records the key. Such an entry holds no pixels but counts towards
    // limits_.entries, so Trim has to run here too.
    recent_.push_front(Entry{key, false, {}, {}});
    index_.emplace(key, recent_.begin());
    Trim();
    return nullptr;
  }
  auto it = found->second;
  // splice relinks the node without moving it, so the iterator in index_ and the pointers into the
  // entry stay valid.
  if (it != recent_.begin()) recent_.splice(recent_.begin(), recent_, it);
  // The size tested is the whole piece before cropping. With the default 64 MiB, a piece of 2048 ×
  // 2048 (16 MiB) still passes; a larger one stays unmade and gets null on every request.
  if (!it->made) {
    // One piece may not push out most of what the frame needs.
    if (static_cast<std::size_t>(key.width) * key.height * 4 > limits_.bytes / 4) return nullptr;
    if (!Make(key, source, *it)) return nullptr;
    it->made = true;
    ++stats_.made;
    // A piece with nothing visible is still marked as made: the caller gets a non-null but empty
    // copy, and it adds nothing to copies or bytes.
    if (!it->copy.empty()) {
      ++stats_.copies;
      stats_.bytes += BytesOf(it->copy);
    }
    Trim();
  }
  return &it->copy;
}

bool ScreenCopies::Make(const Key& key, SDL_Surface* source, Entry& entry) {
  Copy& copy = entry.copy;
  SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, key.width, key.height, 32, copyFormat_);
  if (!whole) return false;
  // The plain pixels, alpha included: blending happens when the copy is drawn.
  SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
  // The source belongs to the caller, so its blend mode is saved here and put back before the
  // result is checked, on failure as well.
  SDL_GetSurfaceBlendMode(source, &mode);
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
  SDL_Rect from{key.srcX, key.srcY, key.srcW, key.srcH};
  SDL_Rect to{0, 0, key.width, key.height};
  bool ok = SDL_BlitScaled(source, &from, whole, &to) == 0;
  SDL_SetSurfaceBlendMode(source, mode);
  if (!ok) {
    SDL_FreeSurface(whole);
    return false;
  }
  // Mirroring comes before the crop so that part.x counts from the mirrored left edge: visible
  // columns 2 to 4 of 10 become 5 to 7, and x is 5.
  if (key.flipX) MirrorRows(whole);
  Bake(whole, key.tint);
  // Pixels copied as they are all count; blended, only the visible ones do.
  SDL_Rect part = key.blend ? VisiblePart(whole) : SDL_Rect{0, 0, whole->w, whole->h};
  copy = {nullptr, nullptr, part.x, part.y, part.w, part.h};
  if (part.w == 0) {
    SDL_FreeSurface(whole);
    return true;
  }
  SDL_Surface* out = whole;
  if (part.w != whole->w || part.h != whole->h) {
    // If this allocation fails, the loop is skipped and `whole` is still freed before returning.
    out = SDL_CreateRGBSurfaceWithFormat(0, part.w, part.h, 32, copyFormat_);
    for (int y = 0; out && y < part.h; ++y)
      std::memcpy(Row(out, y), Row(whole, part.y + y) + part.x,
                  static_cast<std::size_t>(part.w) * 4);
    SDL_FreeSurface(whole);
    if (!out) return false;
  }
  if (key.blend && ownBlits_ &&
      RunCodedImage::MatchesSdl(targetFormat_, RunCodedImage::Blend::kCoded)) {
    entry.coded = RunCodedImage::Code(*out, targetFormat_);
    if (entry.coded) {
      SDL_FreeSurface(out);
      // This points into the entry itself, which is sound because list nodes do not move; it ends
      // with the entry in Drop.
      copy.runs = &*entry.coded;
      return true;
    }
  }
  if (key.blend) {
    SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceRLE(out, 1);  // coded on its first blit, for the target it is blitted onto
  } else {
    SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_NONE);
  }
  copy.surface = out;
  return true;
}

void ScreenCopies::Drop(List::iterator it, bool forLimits) {
  if (!it->copy.empty()) {
    --stats_.copies;
    stats_.bytes -= BytesOf(it->copy);
    if (forLimits) ++stats_.dropped;
    SDL_FreeSurface(it->copy.surface);
  }
  // The index goes first: the key passed to it lives in the list node that the next line destroys.
  index_.erase(it->key);
  recent_.erase(it);
}

void ScreenCopies::Trim() {
  // The newest entry stays: it is the one being drawn.
  while (recent_.size() > 1 && (stats_.bytes > limits_.bytes || recent_.size() > limits_.entries))
    Drop(std::prev(recent_.end()), true);
}

}  // namespace q
