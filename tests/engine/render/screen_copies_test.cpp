// Software drawing from screen-sized copies: the same pixels as scaling each image as it is
// drawn (up to rounding), the same bytes through our blits as through SDL's, copies only for
// pieces that repeat, within the cache's limits, and one fill per frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/offscreen.hpp"
#include "engine/render/screen_copies.hpp"
#include "engine/render/sprite.hpp"
#include "engine/text/font.hpp"
#include "engine/text/text_layout.hpp"
#include "render_support.hpp"

namespace {

using namespace rt;

int WorstChannel(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift : {16, 8, 0})
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                     static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

// A figure: opaque body, soft (half-transparent) rim, transparent around, a mark on the left
// so that mirroring shows.
std::uint32_t Figure(int x, int y) {
  int dx = x - 16, dy = y - 24;
  int d = dx * dx * 4 + dy * dy;
  if (d > 500) return kClear;
  if (d > 380) return 0x80C08040;
  if (x < 12 && y < 20) return kRed;
  return 0xFF000000u | static_cast<std::uint32_t>(x * 8) << 16 |
         static_cast<std::uint32_t>(y * 5) << 8 | 0x60;
}

class ScreenCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    q::Log::SetQuiet(true);
    q::SpriteAssets::Clear();
    assets.WritePng("figure.png", 32, 48, Figure);
    assets.WritePng("tile.png", 32, 32, [](int x, int y) {
      return 0xFF000000u | static_cast<std::uint32_t>((x ^ y) * 8) << 8 | 0x30;
    });
    // 12 × 12 panel, 4-pixel borders: half-transparent corners, green edges, blue centre.
    assets.WritePng("panel.png", 12, 12, [](int x, int y) {
      bool ex = x < 4 || x >= 8, ey = y < 4 || y >= 8;
      return ex && ey ? 0x80FF0000u : (ex || ey ? kGreen : kBlue);
    });
  }
  void TearDown() override {
    q::SpriteAssets::Clear();
    q::Log::SetQuiet(false);
  }
  TempAssets assets;
};

// A background with every colour changing, so that blending shows.
void Backdrop(q::Renderer2D& r, int w, int h) {
  r.BeginFrame({0.1f, 0.2f, 0.3f, 1});
  for (int x = 0; x < w; x += 7)
    r.FillRect({static_cast<float>(x), 0, 4, static_cast<float>(h)},
               q::Color::Bytes(static_cast<std::uint8_t>(x * 3), 200, 90));
}

TEST_F(ScreenCopiesTest, CopiesDrawWhatScalingAsDrawnDrawsUpToRounding) {
  q::Sprite figure = q::SpriteAssets::Load("figure.png");
  q::Sprite tile = q::SpriteAssets::Load("tile.png");
  q::Sprite panel = q::SpriteAssets::LoadSliced("panel.png", 4, 4, 4, 4);
  ASSERT_FALSE(figure.opaque);
  ASSERT_TRUE(tile.opaque);
  struct Case {
    const char* what;
    const q::Sprite* sprite;
    q::ScreenRect dst;
    q::Color tint;
    bool flipX;
    bool sliced;
    bool clipped;
  };
  const Case cases[] = {
      {"twice the size", &figure, {10, 6, 64, 96}, {}, false, false, false},
      {"2.13 times, between pixels",
       &figure,
       {11.4f, 5.6f, 68.27f, 102.4f},
       {},
       false,
       false,
       false},
      {"four times", &figure, {-20, -30, 128, 192}, {}, false, false, false},
      {"own size", &figure, {40, 40, 32, 48}, {}, false, false, false},
      {"mirrored", &figure, {10, 6, 64, 96}, {}, true, false, false},
      {"tinted and faded", &figure, {10, 6, 64, 96}, {0.5f, 0.8f, 1, 0.6f}, true, false, false},
      {"opaque", &tile, {7, 9, 64, 64}, {}, false, false, false},
      {"opaque, faded", &tile, {7, 9, 68.27f, 68.27f}, {1, 1, 1, 0.5f}, false, false, false},
      {"half off the target", &figure, {100, 60, 64, 96}, {}, false, false, false},
      {"inside a clip", &figure, {10, 6, 64, 96}, {}, false, false, true},
      {"nine-slice", &panel, {5, 5, 110, 70}, {}, false, true, false},
      {"nine-slice, tinted",
       &panel,
       {5, 5, 57.3f, 41.6f},
       {1, 0.5f, 0.5f, 0.9f},
       false,
       true,
       false},
  };
  constexpr int kW = 128, kH = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto draw = [&](q::Renderer2D& r) {
      Backdrop(r, kW, kH);
      if (c.clipped) r.PushClip({20, 20, 30, 40});
      if (c.sliced)
        r.DrawSliced(*c.sprite, c.dst, c.tint, 2);
      else
        r.DrawSprite(*c.sprite, c.dst, c.tint, c.flipX);
      if (c.clipped) r.PopClip();
    };
    q::OffscreenTarget scaled(kW, kH), copied(kW, kH);
    scaled.renderer().SetScreenCopies(false);
    draw(scaled.renderer());
    draw(copied.renderer());  // the first time a piece is seen, it is scaled as it is drawn
    draw(copied.renderer());
    ASSERT_NE(copied.renderer().screenCopies(), nullptr);
    EXPECT_GT(copied.renderer().screenCopies()->stats().made, 0u);
    auto want = scaled.ReadPixels(), got = copied.ReadPixels();
    ASSERT_EQ(want.size(), got.size());
    int worst = 0, differ = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      int d = WorstChannel(want[i], got[i]);
      worst = std::max(worst, d);
      differ += d > 0;
    }
    EXPECT_LE(worst, 3) << differ << " pixels differ";
  }
}

TEST_F(ScreenCopiesTest, APieceGetsItsCopyTheSecondTimeAndKeepsOnlyWhatIsVisible) {
  auto texture = q::SpriteAssets::LoadTexture("figure.png");
  ASSERT_NE(texture, nullptr);
  q::ScreenCopies copies(SDL_PIXELFORMAT_ARGB8888);
  q::ScreenCopies::Key key{texture->id(), 0, 0, 32, 48, 64, 96};
  EXPECT_EQ(copies.Get(key, texture->surface()), nullptr);
  const q::ScreenCopies::Copy* copy = copies.Get(key, texture->surface());
  ASSERT_NE(copy, nullptr);
  ASSERT_FALSE(copy->empty());
  // The figure's ellipse reaches x 5..27 and y 2..46 of the 32 × 48 image, doubled.
  EXPECT_EQ(copy->x, 10);
  EXPECT_EQ(copy->y, 4);
  EXPECT_EQ(copy->w, 46);
  EXPECT_EQ(copy->h, 90);
  EXPECT_EQ(copies.stats().copies, 1u);
  EXPECT_EQ(copies.stats().bytes, 46u * 90u * 4u);
  EXPECT_EQ(copies.Get(key, texture->surface()), copy);

  // Another size is another piece; so is another texture at any address.
  key.width = 65;
  EXPECT_EQ(copies.Get(key, texture->surface()), nullptr);
  q::ScreenCopies::Key empty{texture->id(), 0, 0, 4, 4, 8, 8};  // a fully transparent corner
  copies.Get(empty, texture->surface());
  const q::ScreenCopies::Copy* nothing = copies.Get(empty, texture->surface());
  ASSERT_NE(nothing, nullptr);
  EXPECT_TRUE(nothing->empty());
  EXPECT_EQ(copies.stats().copies, 1u);
}

TEST_F(ScreenCopiesTest, TheCacheStaysWithinItsLimitsDroppingWhatWasUsedLeast) {
  auto texture = q::SpriteAssets::LoadTexture("tile.png");
  const std::size_t piece = 64 * 64 * 4;
  q::ScreenCopies copies(SDL_PIXELFORMAT_ARGB8888, {.bytes = 4 * piece, .entries = 6});
  // Pieces told apart by their tint; each is asked for twice, so that it gets its copy.
  auto key = [&](int n) {
    q::ScreenCopies::Key k{texture->id(), 0, 0, 32, 32, 64, 64};
    k.tint = 0xFFFFFF00u | static_cast<std::uint32_t>(n);
    return k;
  };
  auto tinted = [&](int n) {
    const q::ScreenCopies::Copy* c = copies.Get(key(n), texture->surface());
    return c ? c : copies.Get(key(n), texture->surface());
  };
  for (int n = 1; n <= 5; ++n) ASSERT_NE(tinted(n), nullptr);
  EXPECT_EQ(copies.stats().copies, 4u);
  EXPECT_EQ(copies.stats().bytes, 4 * piece);
  EXPECT_EQ(copies.stats().dropped, 1u);
  // The oldest went first: 2 to 5 are still held; 1 must be made again.
  std::uint64_t made = copies.stats().made;
  tinted(5);
  EXPECT_EQ(copies.stats().made, made);
  tinted(1);
  EXPECT_EQ(copies.stats().made, made + 1);

  EXPECT_EQ(copies.stats().dropped, 2u);
  // Pieces seen once count against the entries limit.
  for (int n = 10; n < 40; ++n) copies.Get(key(n), texture->surface());
  EXPECT_EQ(copies.stats().copies, 0u);
  // A piece bigger than a quarter of the budget is never copied: it is drawn from its image.
  q::ScreenCopies::Key huge{texture->id(), 0, 0, 32, 32, 640, 640};
  EXPECT_EQ(copies.Get(huge, texture->surface()), nullptr);
  EXPECT_EQ(copies.Get(huge, texture->surface()), nullptr);
}

TEST_F(ScreenCopiesTest, CopiesUseTheTargetsChannelOrder) {
  EXPECT_EQ(q::ScreenCopies(SDL_PIXELFORMAT_ARGB8888).copyFormat(), SDL_PIXELFORMAT_ARGB8888);
  EXPECT_EQ(q::ScreenCopies(SDL_PIXELFORMAT_RGB888).copyFormat(), SDL_PIXELFORMAT_ARGB8888);
  EXPECT_EQ(q::ScreenCopies(SDL_PIXELFORMAT_ABGR8888).copyFormat(), SDL_PIXELFORMAT_ABGR8888);
  EXPECT_EQ(q::ScreenCopies(SDL_PIXELFORMAT_BGR888).copyFormat(), SDL_PIXELFORMAT_ABGR8888);
}

TEST_F(ScreenCopiesTest, ANewTextureNeverShowsTheCopyOfAnOldOne) {
  q::OffscreenTarget t(16, 16);
  q::Renderer2D& r = t.renderer();
  for (std::uint32_t colour : {kRed, kGreen, kBlue}) {
    q::SpriteAssets::Clear();  // the next texture may well get the address of the last
    assets.WriteSolid("solid.png", 4, 4, colour);
    q::Sprite s = q::SpriteAssets::Load("solid.png");
    for (int frame = 0; frame < 3; ++frame) {
      r.BeginFrame({0, 0, 0, 1});
      r.DrawSprite(s, {0, 0, 16, 16}, {});
    }
    EXPECT_EQ(PixelAt(t, 8, 8), colour);
  }
}

TEST_F(ScreenCopiesTest, AFrameIsFilledOnceAndStillLooksCleared) {
  struct Case {
    const char* what;
    q::ScreenRect fill;
    q::Color colour;
    bool clipped;
    std::uint32_t inside, outside;  // at (1, 1) and (7, 7)
  };
  const Case cases[] = {
      {"nothing drawn", {0, 0, 0, 0}, {1, 0, 0, 1}, false, kBlue, kBlue},
      {"the whole target", {-2, -2, 20, 20}, {1, 0, 0, 1}, false, kRed, kRed},
      {"part of it", {0, 0, 4, 4}, {1, 0, 0, 1}, false, kRed, kBlue},
      {"see-through over all", {0, 0, 8, 8}, {1, 0, 0, 0.5f}, false, 0xFF800080, 0xFF800080},
      {"all, inside a clip", {0, 0, 8, 8}, {1, 0, 0, 1}, true, kRed, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool copies : {true, false}) {
      q::OffscreenTarget t(8, 8);
      q::Renderer2D& r = t.renderer();
      r.SetScreenCopies(copies);
      r.Clear({0, 1, 0, 1});  // last frame
      r.BeginFrame({0, 0, 1, 1});
      if (c.clipped) r.PushClip({0, 0, 4, 4});
      r.FillRect(c.fill, c.colour);
      if (c.clipped) r.PopClip();
      EXPECT_LE(WorstChannel(PixelAt(t, 1, 1), c.inside), 1);
      EXPECT_LE(WorstChannel(PixelAt(t, 7, 7), c.outside), 1);
    }
  }
}

// Our own blits put the bytes SDL's would into the frame: the frame's clear, opaque tiles past
// the edge and under a clip, figures at the sizes the screens give, mirrored, tinted and faded,
// under a clip and past the edge, nine-slices, lines of text at full alpha (ours) and faded
// (SDL's, drawn once the line is ours), over a ground that blends show.
TEST_F(ScreenCopiesTest, OwnBlitsDrawTheBytesSdlsDraw) {
  q::Sprite figure = q::SpriteAssets::Load("figure.png");
  q::Sprite tile = q::SpriteAssets::Load("tile.png");
  q::Sprite panel = q::SpriteAssets::LoadSliced("panel.png", 4, 4, 4, 4);
  std::string error;
  auto fonts = q::text::FontLibrary::Open(error);
  q::text::TextLayout line, lines;
  if (fonts) {
    q::text::TextStyle style;
    style.size = 19;
    style.color = {250, 220, 120, 255};
    line = q::text::LayoutRichText("Lv1 山林野猪", style, *fonts, {});
    lines = q::text::LayoutRichText("侠客行\n<color='#40C0FF'>江湖</color>传音", style, *fonts, {});
  }
  constexpr int kW = 160, kH = 120;
  auto frame = [&](q::Renderer2D& r) {
    Backdrop(r, kW, kH);
    r.DrawSprite(figure, {10, 6, 64, 96}, {});
    r.DrawSprite(figure, {40.4f, 10.6f, 68.27f, 102.4f}, {}, true);
    r.DrawSprite(figure, {70, 20, 64, 96}, {0.5f, 0.8f, 1, 0.6f}, true);
    r.DrawSprite(figure, {130, 70, 64, 96}, {});  // past the bottom right
    r.DrawSprite(tile, {-20, 90, 64, 64}, {});
    r.PushClip({20, 20, 50, 40});
    r.DrawSprite(tile, {15, 25, 33, 33}, {});  // opaque, cut by the clip on the left
    r.DrawSprite(figure, {0, 0, 128, 192}, {});
    if (fonts) r.DrawText(line, 15, 30, 1, 1);
    r.PopClip();
    r.DrawSliced(panel, {90, 5, 57.3f, 41.6f}, {1, 0.5f, 0.5f, 0.9f}, 2);
    if (fonts) {
      r.DrawText(line, 5, 60, 1, 1);
      r.DrawText(lines, 80, 50, 1, 1);
      r.DrawText(lines, 80, 85, 1, 0.5f);
      r.DrawText(line, -30, 100, 1, 1);
    }
  };
  std::vector<std::uint32_t> pixels[2];
  for (bool own : {false, true}) {
    q::OffscreenTarget t(kW, kH);
    q::Renderer2D& r = t.renderer();
    r.SetFonts(fonts.get());
    r.SetOwnBlits(own);
    for (int i = 0; i < 3; ++i) frame(r);  // pieces get their copies the second time
    r.Flush();
    pixels[own] = t.ReadPixels();
    r.SetFonts(nullptr);
  }
  ASSERT_EQ(pixels[0].size(), static_cast<std::size_t>(kW * kH));
  for (std::size_t i = 0; i < pixels[0].size(); ++i)
    ASSERT_EQ(pixels[1][i], pixels[0][i])
        << std::hex << "at " << std::dec << i % kW << "," << i / kW;
  if (!fonts) GTEST_SKIP() << "no Chinese font here, the text was left out: " << error;
}

TEST_F(ScreenCopiesTest, TheOldWayIsChosenByTheSettingOrTheEnvironment) {
  q::Sprite figure = q::SpriteAssets::Load("figure.png");
  auto drawTwice = [&](q::Renderer2D& r) {
    for (int i = 0; i < 2; ++i) r.DrawSprite(figure, {0, 0, 64, 96}, {});
  };
  {
    q::OffscreenTarget t(64, 96);
    EXPECT_TRUE(t.renderer().screenCopiesOn());
    drawTwice(t.renderer());
    ASSERT_NE(t.renderer().screenCopies(), nullptr);
    t.renderer().SetScreenCopies(false);
    EXPECT_EQ(t.renderer().screenCopies(), nullptr);
    drawTwice(t.renderer());
    EXPECT_EQ(t.renderer().screenCopies(), nullptr);
  }
  ::setenv("QUENDRITH_SCREEN_COPIES", "0", 1);
  ::setenv("QUENDRITH_OWN_BLITS", "off", 1);
  {
    q::OffscreenTarget t(64, 96);
    EXPECT_FALSE(t.renderer().screenCopiesOn());
    EXPECT_FALSE(t.renderer().ownBlitsOn());
    drawTwice(t.renderer());
    EXPECT_EQ(t.renderer().screenCopies(), nullptr);
  }
  ::unsetenv("QUENDRITH_SCREEN_COPIES");
  ::unsetenv("QUENDRITH_OWN_BLITS");
  EXPECT_TRUE(q::OffscreenTarget(4, 4).renderer().ownBlitsOn());
}

}  // namespace
