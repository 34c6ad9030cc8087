/*
 * Writes rectangles straight into the memory of four-byte-per-pixel surfaces: a solid pixel value,
 * a translucent colour blended over what is there, or the pixels of another surface. Each drawing
 * function cuts its rectangle to the permitted area, locks the target if SDL requires it, then
 * walks the rows by pitch. FillSurface passes opaque colours on to FillPixels and gives the others
 * row by row to BlendRow. It relies on the channel layout that CanFillSurface tests and does not
 * test it again.
 */
#include "engine/render/surface_fill.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/render/processor_clones.hpp"

namespace q {

namespace {

// One row of `n` pixels: each byte d becomes ⌊d·inva/255⌋ + its byte of `src`, masked by its byte
// of `keep`. In 16-bit arithmetic (d·inva < 2^16), which the loop vectorises, the division by 255
// becoming a multiply by its inverse.
Q_PROCESSOR_CLONES
void BlendRow(std::uint8_t* __restrict row, int n, std::uint16_t inva, std::uint32_t src,
              std::uint32_t keep) {
  // Copied through memory, byte i of `src` and `keep` lines up with byte i of a pixel whatever the
  // machine's byte order.
  std::uint8_t s[4], k[4];
  std::memcpy(s, &src, 4);
  std::memcpy(k, &keep, 4);
  auto blend = [inva](std::uint8_t d, std::uint8_t add, std::uint8_t mask) {
    const auto x = static_cast<std::uint16_t>(d * inva);
    // The sum fits a byte: the first term is at most inva, the added one at most a, together 255.
    // For example, d = 200 under a colour of 100 with a = 128 gives 200 * 127 / 255 = 99, plus 50,
    // so 149.
    return static_cast<std::uint8_t>((static_cast<std::uint8_t>(x / 255) + add) & mask);
  };
  for (int i = 0; i < n; ++i) {
    std::uint8_t* p = row + 4 * i;
    p[0] = blend(p[0], s[0], k[0]);
    p[1] = blend(p[1], s[1], k[1]);
    p[2] = blend(p[2], s[2], k[2]);
    p[3] = blend(p[3], s[3], k[3]);
  }
}

constexpr int kRowsAhead = 4;

// Widened before the shift, since a byte would be promoted to a signed int and a shift by 24 could
// reach its sign bit.
std::uint32_t Lane(std::uint8_t v, std::uint8_t shift) {
  return static_cast<std::uint32_t>(v) << shift;
}

}  // namespace

bool CanFillSurface(const SDL_Surface& s) {
  const SDL_PixelFormat* f = s.format;
  if (!f || f->BytesPerPixel != 4 || !s.pixels) return false;
  // A channel must fill exactly one whole byte, because BlendRow treats the four bytes of a pixel
  // independently. Four bytes per pixel alone is not enough: ARGB2101010 has them but is refused
  // for its ten-bit colours.
  auto byteChannel = [](Uint32 mask, Uint8 shift, Uint8 loss) {
    return mask == (0xFFu << shift) && loss == 0 && shift % 8 == 0;
  };
  return byteChannel(f->Rmask, f->Rshift, f->Rloss) && byteChannel(f->Gmask, f->Gshift, f->Gloss) &&
         byteChannel(f->Bmask, f->Bshift, f->Bloss) &&
         (f->Amask == 0 || byteChannel(f->Amask, f->Ashift, f->Aloss));
}

void FillSurface(SDL_Surface& s, const SDL_Rect& area, std::uint8_t r, std::uint8_t g,
                 std::uint8_t b, std::uint8_t a) {
  SDL_Rect cut;
  if (!SDL_IntersectRect(&area, &s.clip_rect, &cut)) return;
  const SDL_PixelFormat* f = s.format;
  // With full alpha nothing below shows through, so the pixels are simply stored and no row has to
  // be read.
  if (a == 255) {
    FillPixels(s, cut, SDL_MapRGBA(f, r, g, b, 255));
    return;
  }
  // The colour premultiplied, rounded down, in the target's layout; the alpha as it is.
  std::uint32_t src = Lane(static_cast<std::uint8_t>(r * a / 255), f->Rshift) |
                      Lane(static_cast<std::uint8_t>(g * a / 255), f->Gshift) |
                      Lane(static_cast<std::uint8_t>(b * a / 255), f->Bshift);
  if (f->Amask) src |= Lane(a, f->Ashift);
  // Without an alpha channel the spare byte is missing from this mask, so BlendRow writes it as 0.
  const std::uint32_t keep = f->Rmask | f->Gmask | f->Bmask | f->Amask;
  const std::uint32_t inva = 255u - a;
  const bool lock = SDL_MUSTLOCK(&s);
  if (lock && SDL_LockSurface(&s) != 0) return;
  // Read after locking, because SDL_LockSurface may set the pixel pointer.
  auto* base = static_cast<std::uint8_t*>(s.pixels);
  const int x0 = cut.x, width = cut.w, y0 = cut.y, y1 = cut.y + cut.h;
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * s.pitch + 4 * x0;
    // A row of a big target is rarely in the cache: the rows a few ahead are asked for now.
    if (y + kRowsAhead < y1)
      for (int at = 0; at < width * 4; at += 64)
        __builtin_prefetch(row + static_cast<std::ptrdiff_t>(kRowsAhead) * s.pitch + at, 1);
    BlendRow(row, width, static_cast<std::uint16_t>(inva), src, keep);
  }
  if (lock) SDL_UnlockSurface(&s);
}

// `pixel` is already packed in the target's layout and replaces what is there, alpha included;
// nothing is blended.
void FillPixels(SDL_Surface& s, const SDL_Rect& area, std::uint32_t pixel) {
  SDL_Rect cut;
  if (!s.pixels || !s.format || s.format->BytesPerPixel != 4 ||
      !SDL_IntersectRect(&area, &s.clip_rect, &cut))
    return;
  const bool lock = SDL_MUSTLOCK(&s);
  if (lock && SDL_LockSurface(&s) != 0) return;
  auto* base = static_cast<std::uint8_t*>(s.pixels);
  for (int y = cut.y; y < cut.y + cut.h; ++y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * s.pitch) + cut.x;
    std::fill_n(row, cut.w, pixel);
  }
  if (lock) SDL_UnlockSurface(&s);
}

// False means the pair does not qualify (different formats, not four bytes per pixel, no pixels,
// or an image that needs locking) and nothing was written. An image entirely outside the clip
// counts as done and gives true.
bool CopyPixels(const SDL_Surface& image, SDL_Surface& target, int x, int y, const SDL_Rect& clip) {
  if (!image.format || !target.format || image.format->format != target.format->format ||
      image.format->BytesPerPixel != 4 || !image.pixels || !target.pixels || SDL_MUSTLOCK(&image))
    return false;
  // The limits are the target's full size and the `clip` argument; the clip rectangle stored in
  // the target is not consulted.
  const SDL_Rect whole{0, 0, target.w, target.h}, at{x, y, image.w, image.h};
  SDL_Rect inside, cut;
  if (!SDL_IntersectRect(&clip, &whole, &inside) || !SDL_IntersectRect(&at, &inside, &cut))
    return true;
  const bool lock = SDL_MUSTLOCK(&target);
  if (lock && SDL_LockSurface(&target) != 0) return true;
  // What was cut off at the left and top is skipped in the image: drawn at x = -3 with the clip
  // starting at 0, cut.x is 0 and copying starts at image column 3.
  const auto* from = static_cast<const std::uint8_t*>(image.pixels) +
                     static_cast<std::ptrdiff_t>(cut.y - y) * image.pitch + 4 * (cut.x - x);
  auto* to = static_cast<std::uint8_t*>(target.pixels) +
             static_cast<std::ptrdiff_t>(cut.y) * target.pitch + 4 * cut.x;
  // Copied row by row because the two pitches may differ. memcpy requires that the source and
  // destination rows do not overlap.
  for (int row = 0; row < cut.h; ++row)
    std::memcpy(to + static_cast<std::ptrdiff_t>(row) * target.pitch,
                from + static_cast<std::ptrdiff_t>(row) * image.pitch,
                static_cast<std::size_t>(cut.w) * 4);
  if (lock) SDL_UnlockSurface(&target);
  return true;
}

}  // namespace q
