#pragma once
// Fills a rectangle of a 32-bit surface straight, in the colour blended over what is there as
// SDL's software renderer blends a fill (the same arithmetic, so the pixels are the same), much
// faster than drawing it through the renderer's queue.
#include <cstdint>

struct SDL_Surface;
struct SDL_Rect;

namespace q {

// Whether FillSurface can fill `s`: four bytes a pixel, eight bits a channel.
bool CanFillSurface(const SDL_Surface& s);

// `area` is cut to the surface's clip rectangle. Alpha 255 replaces the pixels; any other
// blends: each colour c over d becomes c·a/255 + d·(255−a)/255, each product rounded down, as
// does the alpha channel where the surface has one (a + d·(255−a)/255). A channel the format
// leaves spare becomes 0.
void FillSurface(SDL_Surface& s, const SDL_Rect& area, std::uint8_t r, std::uint8_t g,
                 std::uint8_t b, std::uint8_t a);

// `area` (cut to the surface's clip rectangle) set to `pixel`, as SDL_FillRect sets it, but
// through the caches: SDL's wide fills bypass them, so the blends drawn next over the same
// pixels would read them back from memory.
void FillPixels(SDL_Surface& s, const SDL_Rect& area, std::uint32_t pixel);

// `image` copied as it is onto `target` of the same format, its top-left at (x, y), inside
// `clip`: what SDL_BlitSurface does with blending off, through the caches as FillPixels.
// False when the formats differ (nothing is drawn).
bool CopyPixels(const SDL_Surface& image, SDL_Surface& target, int x, int y, const SDL_Rect& clip);

}  // namespace q
