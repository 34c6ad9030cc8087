#include "engine/render/surface_fill.hpp"

#include <SDL.h>

namespace q {

namespace {

// ⌊x / 255⌋ in each 16-bit lane, exact for x ≤ 255 · 255.
constexpr std::uint32_t DivideLanes(std::uint32_t x) {
  return ((x + ((x >> 8) & 0x00FF00FFu) + 0x00010001u) >> 8) & 0x00FF00FFu;
}

// One row: each pixel d becomes ⌊d·inva/255⌋ + src per byte, masked to `keep`. Bytes 0 and 2 in
// one word, 1 and 3 in another: two channels per multiply, and the loop vectorises.
void BlendRow(std::uint32_t* __restrict row, int n, std::uint32_t inva, std::uint32_t src,
              std::uint32_t keep) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t d = row[i];
    const std::uint32_t even = DivideLanes((d & 0x00FF00FFu) * inva);
    const std::uint32_t odd = DivideLanes(((d >> 8) & 0x00FF00FFu) * inva);
    row[i] = ((even | (odd << 8)) + src) & keep;
  }
}

std::uint32_t Lane(std::uint8_t v, std::uint8_t shift) {
  return static_cast<std::uint32_t>(v) << shift;
}

}  // namespace

bool CanFillSurface(const SDL_Surface& s) {
  const SDL_PixelFormat* f = s.format;
  if (!f || f->BytesPerPixel != 4 || !s.pixels) return false;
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
  if (a == 255) {
    SDL_FillRect(&s, &cut, SDL_MapRGBA(f, r, g, b, 255));
    return;
  }
  // The colour premultiplied, rounded down, in the target's layout; the alpha as it is.
  std::uint32_t src = Lane(static_cast<std::uint8_t>(r * a / 255), f->Rshift) |
                      Lane(static_cast<std::uint8_t>(g * a / 255), f->Gshift) |
                      Lane(static_cast<std::uint8_t>(b * a / 255), f->Bshift);
  if (f->Amask) src |= Lane(a, f->Ashift);
  const std::uint32_t keep = f->Rmask | f->Gmask | f->Bmask | f->Amask;
  const std::uint32_t inva = 255u - a;
  const bool lock = SDL_MUSTLOCK(&s);
  if (lock && SDL_LockSurface(&s) != 0) return;
  auto* base = static_cast<std::uint8_t*>(s.pixels);
  const int x0 = cut.x, width = cut.w, y0 = cut.y, y1 = cut.y + cut.h;
  for (int y = y0; y < y1; ++y)
    BlendRow(reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * s.pitch) + x0,
             width, inva, src, keep);
  if (lock) SDL_UnlockSurface(&s);
}

}  // namespace q
