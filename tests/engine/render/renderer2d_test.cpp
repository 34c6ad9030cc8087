// Drawing primitives on the software renderer: tint, mirroring, nine-slice, clipping.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "engine/platform/offscreen.hpp"
#include "engine/render/sprite.hpp"
#include "engine/render/surface_fill.hpp"
#include "engine/text/font.hpp"
#include "engine/text/text_layout.hpp"
#include "render_support.hpp"

namespace {

using namespace rt;

int Channel(std::uint32_t argb, int shift) {
  return static_cast<int>((argb >> shift) & 0xFF);
}

// Compares red, green and blue with a tolerance of one step and leaves alpha out. Half of 255 may
// round to 0x7F or 0x80, and both pass against 0x80.
void ExpectNear(std::uint32_t got, std::uint32_t want, const std::string& what) {
  for (int shift : {16, 8, 0})
    EXPECT_LE(std::abs(Channel(got, shift) - Channel(want, shift)), 1)
        << what << std::hex << ": got 0x" << got << " want 0x" << want;
}

// Quadrants of a 4 × 4 image: red top-left, green top-right, blue bottom-left, white bottom-right.
std::uint32_t Quadrant(int x, int y) {
  if (y < 2) return x < 2 ? kRed : kGreen;
  return x < 2 ? kBlue : kWhite;
}

// GoogleTest builds a new fixture for each test, so each gets its own folder. The assets member
// exists before SetUp runs, and the cache is emptied there so that an image of the same name from
// an earlier test is not reused.
class Renderer2DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    q::Log::SetQuiet(true);
    q::SpriteAssets::Clear();
    assets.WriteSolid("white.png", 4, 4, kWhite);
    assets.WritePng("quad.png", 4, 4, Quadrant);
    // 12 × 12 panel with 4-pixel borders: red corners, green edges, blue centre.
    assets.WritePng("panel.png", 12, 12, [](int x, int y) {
      // Being in a border on both axes makes a corner, on one axis an edge: (0, 0) is red, (0, 5)
      // green, (5, 5) blue.
      bool ex = x < 4 || x >= 8, ey = y < 4 || y >= 8;
      return ex && ey ? kRed : (ex || ey ? kGreen : kBlue);
    });
  }
  void TearDown() override {
    q::SpriteAssets::Clear();
    q::Log::SetQuiet(false);
  }
  TempAssets assets;
};

TEST_F(Renderer2DTest, TintMultipliesColourAndAlpha) {
  q::Sprite white = q::SpriteAssets::Load("white.png");
  struct Case {
    q::Color tint;
    std::uint32_t over;  // background
    std::uint32_t want;
  };
  // The expected values are tint times white, blended over the background. Blue at half alpha over
  // red leaves about 127 of the red and adds about 128 of blue, hence 0xFF7F0080; alpha 0 leaves
  // the green untouched.
  for (Case c :
       {Case{{1, 1, 1, 1}, kBlack, kWhite}, Case{{1, 0, 0, 1}, kBlack, kRed},
        Case{{0.5f, 0.5f, 0.5f, 1}, kBlack, 0xFF808080}, Case{{1, 1, 1, 0.5f}, kBlack, 0xFF808080},
        Case{{0, 0, 1, 0.5f}, kRed, 0xFF7F0080}, Case{{1, 1, 1, 0}, kGreen, kGreen}}) {
    q::OffscreenTarget t(8, 8);
    q::Renderer2D& r = t.renderer();
    r.Clear(q::Color::Bytes(Channel(c.over, 16), Channel(c.over, 8), Channel(c.over, 0)));
    r.DrawSprite(white, {2, 2, 4, 4}, c.tint);
    ExpectNear(PixelAt(t, 3, 3), c.want, "tinted");
    // The sprite covers 2 to 5 on both axes, so (0, 0) must still show the background.
    ExpectNear(PixelAt(t, 0, 0), c.over, "outside");
  }
}

// Scaling 4 × 4 to 8 × 8 makes each quadrant 4 pixels wide. The probes at 1 and 6 lie inside the
// quadrants, away from the seam between 3 and 4. The image is opaque, so the flipped draw fully
// replaces the first one.
TEST_F(Renderer2DTest, SpritesKeepTheirOrientationAndFlipMirrorsLeftAndRight) {
  q::Sprite quad = q::SpriteAssets::Load("quad.png");
  q::OffscreenTarget t(8, 8);
  t.renderer().DrawSprite(quad, {0, 0, 8, 8}, {});
  EXPECT_EQ(PixelAt(t, 1, 1), kRed);
  EXPECT_EQ(PixelAt(t, 6, 1), kGreen);
  EXPECT_EQ(PixelAt(t, 1, 6), kBlue);
  EXPECT_EQ(PixelAt(t, 6, 6), kWhite);
  t.renderer().DrawSprite(quad, {0, 0, 8, 8}, {}, true);
  EXPECT_EQ(PixelAt(t, 1, 1), kGreen);
  EXPECT_EQ(PixelAt(t, 6, 1), kRed);
  EXPECT_EQ(PixelAt(t, 1, 6), kWhite);
  EXPECT_EQ(PixelAt(t, 6, 6), kBlue);
}

TEST_F(Renderer2DTest, FractionalRectanglesSnapSoNeighboursMeetWithoutGaps) {
  q::Sprite white = q::SpriteAssets::Load("white.png");
  q::OffscreenTarget t(64, 4);
  t.renderer().Clear({0, 0, 0, 1});
  // Ten sprites 3.3 px wide laid end to end from x = 10.45.
  for (int i = 0; i < 10; ++i) t.renderer().DrawSprite(white, {10.45f + i * 3.3f, 0, 3.3f, 4}, {});
  auto px = t.ReadPixels();
  for (int x = 0; x < 64; ++x) {
    // Neighbours share an edge that must round the same way for both: the first sprite ends at
    // 13.75, which becomes 14, and the second starts there. Rounding position and width separately
    // would give 10 + 3 = 13 and leave column 13 black.
    bool inside = x >= 10 && x < 43;  // round(10.45) .. round(43.45)
    // Index 64 + x is row 1 of the 64-pixel-wide target.
    EXPECT_EQ(px[64 + x], inside ? kWhite : kBlack) << x;
  }
}

TEST_F(Renderer2DTest, NineSliceKeepsCornersAndStretchesEdgesAndCentre) {
  q::Sprite panel = q::SpriteAssets::LoadSliced("panel.png", 4, 4, 4, 4);
  struct Probe {
    int x, y;
    std::uint32_t want;
  };
  struct Case {
    q::ScreenRect dst;
    float borderScale;
    std::vector<Probe> probes;
  };
  // Probes sit on both sides of each boundary. At scale 1 the right corners start at 40 - 4 = 36;
  // at scale 2 the borders are 8, so the bottom right corner starts at (32, 12). In the 6 × 6
  // panel two 4-pixel borders need 8, so each corner gets 3.
  std::vector<Case> cases = {
      // Corners stay 4 px; edges and centre stretch.
      {{0, 0, 40, 20},
       1,
       {{0, 0, kRed},
        {3, 3, kRed},
        {4, 0, kGreen},
        {35, 3, kGreen},
        {36, 0, kRed},
        {0, 4, kGreen},
        {3, 15, kGreen},
        {0, 16, kRed},
        {39, 19, kRed},
        {20, 10, kBlue},
        {4, 4, kBlue},
        {35, 15, kBlue}}},
      // Twice the border size.
      {{0, 0, 40, 20}, 2, {{7, 7, kRed}, {8, 7, kGreen}, {8, 8, kBlue}, {32, 12, kRed}}},
      // Smaller than both borders: the corners share the room, nothing of the centre shows.
      {{0, 0, 6, 6}, 1, {{0, 0, kRed}, {2, 2, kRed}, {3, 3, kRed}, {5, 5, kRed}, {5, 0, kRed}}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    q::OffscreenTarget t(40, 20);
    t.renderer().Clear({0, 0, 0, 1});
    t.renderer().DrawSliced(panel, cases[i].dst, {}, cases[i].borderScale);
    auto px = t.ReadPixels();
    for (auto& p : cases[i].probes)
      EXPECT_EQ(px[p.y * 40 + p.x], p.want) << "case " << i << " at " << p.x << "," << p.y;
    if (i == 2) {
      EXPECT_EQ(px[10 * 40 + 10], kBlack) << "outside the small panel";
    }
  }
}

TEST_F(Renderer2DTest, ClipsNestAsIntersectionsAndPopBack) {
  q::OffscreenTarget t(20, 20);
  q::Renderer2D& r = t.renderer();
  auto fillAll = [&](q::Color c) { r.FillRect({0, 0, 20, 20}, c); };
  // Matches the exact colour, so it suits only opaque fills; blended pixels would not be counted.
  auto count = [&](std::uint32_t colour) {
    int n = 0;
    for (auto p : t.ReadPixels()) n += p == colour;
    return n;
  };
  r.Clear({0, 0, 0, 1});
  r.PushClip({2, 2, 10, 10});
  r.PushClip({6, 0, 10, 8});  // cut to x 6..12, y 2..8
  fillAll({1, 0, 0, 1});
  EXPECT_EQ(count(kRed), 6 * 6);
  EXPECT_EQ(PixelAt(t, 6, 2), kRed);
  EXPECT_EQ(PixelAt(t, 11, 7), kRed);
  EXPECT_EQ(PixelAt(t, 12, 7), kBlack);

  // The intersection is empty, which must not be mistaken for having no clip: the green fill would
  // then cover all 400 pixels. A sprite is drawn as well, so that both kinds of drawing are held
  // to it.
  r.PushClip({15, 15, 3, 3});  // outside the one around it: nothing is drawn
  fillAll({0, 1, 0, 1});
  r.DrawSprite(q::SpriteAssets::Load("white.png"), {0, 0, 20, 20}, {});
  EXPECT_EQ(count(kGreen), 0);
  EXPECT_EQ(count(kWhite), 0);
  // The first pop drops the empty clip and the second the 6 × 6 one, leaving the outer 10 × 10
  // area.
  r.PopClip();
  r.PopClip();
  fillAll({0, 0, 1, 1});
  EXPECT_EQ(count(kBlue), 10 * 10);  // back to the outer clip
  EXPECT_EQ(PixelAt(t, 1, 1), kBlack);
  EXPECT_EQ(PixelAt(t, 12, 12), kBlack);
  r.PopClip();
  r.PopClip();  // one too many is ignored
  fillAll({1, 1, 1, 1});
  EXPECT_EQ(count(kWhite), 400);
}

// Fills blended straight into the target give the pixels SDL's renderer gives, over a ground
// that runs every channel through 0 … 255: colours by alpha, rectangles cut at the edges, under
// a clip and on a frame whose clear is still waiting.
TEST_F(Renderer2DTest, DirectFillsMatchTheRenderersFills) {
  // Since 97 is odd, x * 97 modulo 256 takes each byte value once across the 256 columns, in a
  // different order from red and green. Column 3 gets red 3, green 252, blue 35.
  auto ground = [](q::Renderer2D& r) {
    for (int x = 0; x < 256; ++x)
      r.FillRect({static_cast<float>(x), 0, 1, 40},
                 q::Color::Bytes(x, 255 - x, (x * 97) & 255, 255));
  };
  struct Fill {
    q::ScreenRect rect;
    q::Color colour;
  };
  std::vector<std::vector<Fill>> frames;
  const q::Color colours[] = {q::Color::Bytes(255, 255, 255), q::Color::Bytes(0, 0, 0),
                              q::Color::Bytes(10, 12, 18), q::Color::Bytes(238, 205, 120),
                              q::Color::Bytes(37, 200, 3)};
  const int alphas[] = {1, 2, 64, 80, 110, 127, 128, 129, 153, 190, 254, 255};
  for (q::Color c : colours) {
    std::vector<Fill> rows;
    // Twelve bands of 3 rows, one per alpha, fill rows 0 to 35; the last 4 rows keep the bare
    // ground and would show a fill that runs too far.
    for (int i = 0; i < 12; ++i) {
      q::Color with = c;
      with.a = alphas[i] / 255.f;
      rows.push_back({{0, 3.f * i, 256, 3}, with});
    }
    frames.push_back(rows);
  }
  frames.push_back({{{-20, -5, 60, 20}, {0.2f, 0.4f, 0.9f, 0.5f}},   // past the top left
                    {{230.4f, 30.6f, 80, 30}, {1, 0.5f, 0, 0.37f}},  // past the bottom right
                    {{100, 10, 50, 20}, {0.1f, 0.1f, 0.1f, 0.6f}},   // twice over one place
                    {{120, 15, 50, 20}, {0.9f, 0.8f, 0.7f, 0.6f}},
                    {{-10, -10, 300, 60}, {0.5f, 0.5f, 0.5f, 0.25f}}});  // over the whole frame
  // Runs one step past the last frame on purpose: that extra pass is the clipped case below, which
  // has no entry in the list.
  for (std::size_t f = 0; f <= frames.size(); ++f) {
    std::vector<std::uint32_t> pixels[2];
    for (bool direct : {false, true}) {
      q::OffscreenTarget t(256, 40);
      q::Renderer2D& r = t.renderer();
      // Set before any drawing, so the ground and the fills of one pass go the same way. The false
      // pass is the reference, and the bool then serves as the index into pixels.
      r.SetScreenCopies(direct);
      if (f == frames.size()) {
        // The waiting clear comes first; a clip cuts the fills.
        r.BeginFrame(q::Color::Bytes(90, 60, 30));
        r.PushClip({50.3f, 5.6f, 100, 20});
        r.FillRect({0, 0, 256, 40}, {1, 1, 1, 0.3f});
        r.FillRect({40, 0, 30, 40}, {0, 0, 1, 1});
        r.PopClip();
        // Drawn after the pop, so it must reach past the old clip's right edge near 150, up to
        // 180, and is cut only by the bottom of the target.
        r.FillRect({140, 20, 40, 40}, {1, 0, 0, 0.5f});
      } else {
        ground(r);
        for (const Fill& fill : frames[f]) r.FillRect(fill.rect, fill.colour);
      }
      pixels[direct] = t.ReadPixels();
    }
    ASSERT_EQ(pixels[0].size(), 256u * 40u);
    // ASSERT stops at the first wrong pixel; a broken blend could otherwise report up to 10240 of
    // them.
    for (std::size_t i = 0; i < pixels[0].size(); ++i)
      ASSERT_EQ(pixels[1][i], pixels[0][i])
          << std::hex << "frame " << f << " at " << std::dec << i % 256 << "," << i / 256;
  }
}

// Row y is filled with alpha y over a ground that changes along the row, so one 256 × 256 surface
// per layout covers all 256 alphas. SDL's software renderer fills one copy, FillSurface the other,
// and the bytes must be equal.
TEST(SurfaceFill, EveryAlphaOverEveryGroundMatchesSdlInEachLayout) {
  for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ABGR8888,
                        SDL_PIXELFORMAT_RGBA8888, SDL_PIXELFORMAT_BGRX8888}) {
    SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, format);
    SDL_Surface* got = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, format);
    ASSERT_TRUE(want && got);
    ASSERT_TRUE(q::CanFillSurface(*got)) << SDL_GetPixelFormatName(format);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        // The same mapped value goes into both surfaces, so a difference later can come only from
        // the fills. The pitch is in bytes, hence the division by 4.
        const Uint32 p =
            SDL_MapRGBA(want->format, static_cast<Uint8>(x), static_cast<Uint8>(255 - x),
                        static_cast<Uint8>(x * 97 + y), static_cast<Uint8>(x ^ y));
        static_cast<Uint32*>(want->pixels)[y * want->pitch / 4 + x] = p;
        static_cast<Uint32*>(got->pixels)[y * got->pitch / 4 + x] = p;
      }
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(want);
    ASSERT_NE(sdl, nullptr);
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    for (int y = 0; y < 256; ++y) {
      // The casts wrap at 256, so the colour varies with the alpha: row 40 has red 280 - 256 = 24,
      // green 215, blue 520 - 512 = 8, alpha 40.
      const auto r = static_cast<Uint8>(y * 7), g = static_cast<Uint8>(255 - y),
                 b = static_cast<Uint8>(y * 13), a = static_cast<Uint8>(y);
      SDL_Rect row{0, y, 256, 1};
      SDL_SetRenderDrawBlendMode(sdl, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(sdl, r, g, b, a);
      SDL_RenderFillRect(sdl, &row);
      q::FillSurface(*got, row, r, g, b, a);
    }
    // SDL queues render commands; without the flush the surface could still lack some of the fills
    // when it is compared.
    SDL_RenderFlush(sdl);
    // Compares row by row to leave out any padding. All four bytes of a pixel count, including the
    // unused one in RGB888 and BGRX8888.
    for (int y = 0; y < 256; ++y)
      ASSERT_EQ(std::memcmp(static_cast<Uint8*>(want->pixels) + y * want->pitch,
                            static_cast<Uint8*>(got->pixels) + y * got->pitch, 256 * 4),
                0)
          << SDL_GetPixelFormatName(format) << " alpha " << y;
    // The renderer draws into the surface, so it is destroyed before the surface is freed.
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(want);
    SDL_FreeSurface(got);
  }
}

TEST_F(Renderer2DTest, TextWithoutFontsDrawsNothingAndSaysSoOnce) {
  LogCapture log;
  q::OffscreenTarget t(8, 8);
  q::text::TextLayout layout;
  t.renderer().Clear({0, 0, 0, 1});
  t.renderer().DrawText(layout, 0, 0, 1, 1);
  t.renderer().DrawText(layout, 0, 0, 1, 1);
  // Counts all captured lines, so an unrelated warning during the two draws would fail this as
  // well.
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(PixelAt(t, 0, 0), kBlack);
}

TEST_F(Renderer2DTest, TextIsDrawnWithTheFontsAndKeptInsideTheClip) {
  std::string error;
  auto fonts = q::text::FontLibrary::Open(error);
  if (!fonts) GTEST_SKIP() << "no Chinese font here: " << error;
  q::text::TextStyle style;
  style.size = 20;
  q::text::TextLayout layout =
      q::text::LayoutRichText("江湖侠客行", style, *fonts, q::text::LayoutOptions{});
  // Drawn at x = 10, a layout wider than 60 reaches past 70, so it spans the whole 30 to 50 clip
  // used below.
  ASSERT_GT(layout.width, 60);
  q::OffscreenTarget t(120, 40);
  q::Renderer2D& r = t.renderer();
  r.SetFonts(fonts.get());
  // Reduces the picture to one flag per column, set if any of its 40 pixels is not pure black, so
  // faint glyph edges count as ink too.
  auto inkColumns = [&] {
    std::vector<bool> ink(120, false);
    auto px = t.ReadPixels();
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x) ink[x] = ink[x] || px[y * 120 + x] != kBlack;
    return ink;
  };
  r.Clear({0, 0, 0, 1});
  r.DrawText(layout, 10, 5, 1, 1);
  auto whole = inkColumns();
  // Three columns are tried because any single one may fall in a gap between strokes. Column 5
  // lies left of the text's start at 10 and must stay empty.
  EXPECT_TRUE(whole[12] || whole[14] || whole[16]);
  EXPECT_FALSE(whole[5]);

  r.Clear({0, 0, 0, 1});
  r.PushClip({30, 0, 20, 40});
  r.DrawText(layout, 10, 5, 1, 1);
  r.PopClip();
  auto clipped = inkColumns();
  int inside = 0;
  for (int x = 0; x < 120; ++x) {
    if (x < 30 || x >= 50) {
      EXPECT_FALSE(clipped[x]) << x;
    }
    inside += clipped[x];
  }
  // Without this the test would also pass if the clip removed the text altogether.
  EXPECT_GT(inside, 5);
  r.SetFonts(nullptr);  // the atlas goes before the fonts do
}

}  // namespace
