// Run-coded images blit the bytes SDL's own blits give (a run-length coded surface; a texture
// through the software renderer, also faded): in every target layout, over a ground that varies
// every byte, for runs of every kind and length, at every alpha, placed past each edge and cut
// by clips.
#include "engine/render/run_coded_image.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Surface {
  SDL_Surface* s;
  Surface(int w, int h, Uint32 format) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format)) {}
  ~Surface() { SDL_FreeSurface(s); }
  Uint32* Row(int y) const {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
  }
};

// Runs of random kind and length (up to past the point where a row is copied whole), one row
// that goes through every alpha, one that is opaque from end to end, one without translucency.
void Paint(const Surface& image, unsigned seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < image.s->h; ++y) {
    Uint32* row = image.Row(y);
    for (int x = 0; x < image.s->w;) {
      const int length = 1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 90 : 9));
      const unsigned kind = rng() % 3;
      for (int i = 0; i < length && x < image.s->w; ++i, ++x) {
        Uint32 alpha = kind == 0 ? 0 : kind == 1 ? 255 : 1 + rng() % 254;
        if (y == 1) alpha = static_cast<Uint32>(x % 256);
        if (y == 2) alpha = 255;
        // Pixel art: short runs of nothing and of opaque, no blending.
        if (y == 3) alpha = kind == 2 ? 255 : alpha;
        row[x] = alpha << 24 | (rng() & 0x00FFFFFFu);
      }
    }
  }
}

void Ground(const Surface& target, unsigned seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < target.s->h; ++y)
    for (int x = 0; x < target.s->w; ++x) target.Row(y)[x] = rng();
}

// What SDL draws of `image` at (x, y) inside `clip`, as the game asks it to: a blended surface
// coded by SDL, or a blended texture copied by the software renderer. False if SDL fails.
bool SdlDraws(q::RunCodedImage::Blend blend, const Surface& image, const Surface& target, int x,
              int y, const SDL_Rect& clip, std::uint8_t fade) {
  SDL_Rect at{x, y, image.s->w, image.s->h};
  if (blend == q::RunCodedImage::Blend::kCoded) {
    SDL_SetSurfaceBlendMode(image.s, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceRLE(image.s, 1);
    SDL_SetClipRect(target.s, &clip);
    if (SDL_BlitSurface(image.s, nullptr, target.s, &at) != 0) return false;
    // (SDL codes the image when it first draws some of it.)
    return (at.w <= 0 || at.h <= 0) || (image.s->flags & SDL_RLEACCEL) != 0;
  }
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target.s);
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, image.s);
  bool ok = renderer && texture && SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND) == 0 &&
            SDL_SetTextureAlphaMod(texture, fade) == 0 &&
            SDL_RenderSetClipRect(renderer, &clip) == 0 &&
            SDL_RenderCopy(renderer, texture, nullptr, &at) == 0;
  SDL_RenderFlush(renderer);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  return ok;
}

TEST(RunCodedImage, BlitsWhatSdlBlitsInEveryLayoutSizeAndClip) {
  using Blend = q::RunCodedImage::Blend;
  struct Layout {
    Uint32 target, image;
  };
  const Layout layouts[] = {{SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ARGB8888},
                            {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888},
                            {SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_ABGR8888},
                            {SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_ABGR8888}};
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1, 1}, {3, 5}, {37, 29}, {300, 7}};
  struct Placement {
    const char* what;
    int x, y;       // the image's top-left, in the image's size from the target's middle
    SDL_Rect clip;  // in the target; w 0 for none
  };
  const Placement placements[] = {
      {"inside", 0, 0, {}},
      {"past the top left", -1, -1, {}},
      {"past the bottom right", 1, 1, {}},
      {"cut by a clip on the left and top", 0, 0, {45, 42, 200, 200}},
      {"cut by a clip on the right and bottom", 0, 0, {0, 0, 52, 47}},
      {"inside a narrow clip", 0, 0, {50, 0, 3, 200}},
      {"outside the clip", 0, 0, {0, 0, 10, 10}},
  };
  struct Way {
    Blend blend;
    std::uint8_t fade;  // a texture's alpha (a line of text fading)
  };
  const Way ways[] = {{Blend::kCoded, 255},
                      {Blend::kPerPixel, 255},
                      {Blend::kPerPixel, 1},
                      {Blend::kPerPixel, 128},
                      {Blend::kPerPixel, 254}};
  constexpr int kW = 100, kH = 90;
  unsigned seed = 1;
  for (const Way& way : ways)
    for (const Layout& layout : layouts)
      for (const Size& size : sizes)
        for (const Placement& place : placements) {
          const Blend blend = way.blend;
          const std::string where =
              std::string(blend == Blend::kCoded ? "coded " : "per pixel ") + "at alpha " +
              std::to_string(way.fade) + " " + SDL_GetPixelFormatName(layout.target) + " " +
              std::to_string(size.w) + "x" + std::to_string(size.h) + " " + place.what;
          ++seed;
          Surface image(size.w, size.h, layout.image), want(kW, kH, layout.target),
              got(kW, kH, layout.target);
          ASSERT_TRUE(image.s && want.s && got.s);
          Paint(image, seed);
          Ground(want, seed);
          Ground(got, seed);
          std::optional<q::RunCodedImage> coded =
              q::RunCodedImage::Code(*image.s, layout.target, blend);
          ASSERT_TRUE(coded) << where;

          const int x = kW / 2 + place.x * size.w - (place.x < 0 ? size.w / 2 : 0);
          const int y = kH / 2 + place.y * size.h - (place.y < 0 ? size.h / 2 : 0);
          const SDL_Rect clip = place.clip.w ? place.clip : SDL_Rect{0, 0, kW, kH};
          ASSERT_TRUE(SdlDraws(blend, image, want, x, y, clip, way.fade))
              << where << ": " << SDL_GetError();
          if (way.fade == 255)
            coded->Blit(*got.s, x, y, clip);
          else
            coded->BlitFaded(*got.s, x, y, clip, way.fade);

          for (int row = 0; row < kH; ++row)
            for (int col = 0; col < kW; ++col)
              ASSERT_EQ(got.Row(row)[col], want.Row(row)[col])
                  << std::hex << where << " at " << std::dec << col << "," << row;
        }
  // The check the game makes before it draws this way agrees.
  for (const Layout& layout : layouts) {
    for (Blend blend : {Blend::kCoded, Blend::kPerPixel})
      EXPECT_TRUE(q::RunCodedImage::MatchesSdl(layout.target, blend))
          << SDL_GetPixelFormatName(layout.target);
    EXPECT_TRUE(q::RunCodedImage::FadesLikeSdl(layout.target))
        << SDL_GetPixelFormatName(layout.target);
  }
}

TEST(RunCodedImage, CodesOnlyForLayoutsItCanBlit) {
  for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ABGR8888,
                        SDL_PIXELFORMAT_BGR888})
    EXPECT_TRUE(q::RunCodedImage::CanCodeFor(format)) << SDL_GetPixelFormatName(format);
  for (Uint32 format : {SDL_PIXELFORMAT_RGBA8888, SDL_PIXELFORMAT_BGRA8888, SDL_PIXELFORMAT_RGB565,
                        SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_ARGB2101010})
    EXPECT_FALSE(q::RunCodedImage::CanCodeFor(format)) << SDL_GetPixelFormatName(format);
  EXPECT_FALSE(
      q::RunCodedImage::MatchesSdl(SDL_PIXELFORMAT_RGBA8888, q::RunCodedImage::Blend::kCoded));
  // The image must have the target's colour order.
  Surface image(4, 4, SDL_PIXELFORMAT_ABGR8888);
  EXPECT_FALSE(q::RunCodedImage::Code(*image.s, SDL_PIXELFORMAT_ARGB8888));
  EXPECT_TRUE(q::RunCodedImage::Code(*image.s, SDL_PIXELFORMAT_BGR888));
}

TEST(RunCodedImage, DecodesToTheImageWithNothingWhereItWasTransparent) {
  Surface image(37, 29, SDL_PIXELFORMAT_ARGB8888);
  Paint(image, 7);
  std::optional<q::RunCodedImage> coded = q::RunCodedImage::Code(*image.s, SDL_PIXELFORMAT_RGB888);
  ASSERT_TRUE(coded);
  const std::vector<std::uint32_t> back = coded->Decode();
  ASSERT_EQ(back.size(), 37u * 29u);
  for (int y = 0; y < 29; ++y)
    for (int x = 0; x < 37; ++x) {
      const std::uint32_t p = image.Row(y)[x];
      ASSERT_EQ(back[static_cast<std::size_t>(y) * 37 + x], p >> 24 ? p : 0) << x << "," << y;
    }
}

}  // namespace
