// Loading images from the content folder: sprites, sheets, the cache, missing files, and
// textures outliving the renderer they were first drawn with.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "engine/platform/offscreen.hpp"
#include "engine/render/sprite.hpp"
#include "render_support.hpp"

namespace {

using namespace rt;

class SpriteAssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    q::Log::SetQuiet(true);
    q::SpriteAssets::Clear();
  }
  void TearDown() override {
    q::SpriteAssets::Clear();
    q::Log::SetQuiet(false);
  }
  TempAssets assets;
};

TEST_F(SpriteAssetsTest, MissingImagesGiveInvalidSpritesAndOneLogLineEach) {
  LogCapture log;
  q::Sprite s = q::SpriteAssets::Load("sprites/nope.png");
  EXPECT_FALSE(s.valid());
  EXPECT_EQ(log.Count("sprites/nope.png"), 1);

  EXPECT_TRUE(q::SpriteAssets::LoadSheet("sprites/sheet_missing.png", 8, 8).empty());
  EXPECT_EQ(log.Count("sprites/sheet_missing.png"), 1);
  EXPECT_FALSE(q::SpriteAssets::LoadSliced("ui/panel_missing.png", 2, 2, 2, 2).valid());
  EXPECT_EQ(log.Count("ui/panel_missing.png"), 1);
  EXPECT_EQ(q::SpriteAssets::LoadTexture("sprites/nope.png"), nullptr);

  // Drawing an invalid sprite is harmless.
  q::OffscreenTarget target(8, 8);
  target.renderer().Clear({0, 0, 0, 1});
  target.renderer().DrawSprite(s, {0, 0, 8, 8}, {});
  EXPECT_EQ(PixelAt(target, 4, 4), kBlack);
}

TEST_F(SpriteAssetsTest, ImagesLoadWholeAndAreCachedByPath) {
  assets.WriteSolid("sprites/a.png", 6, 4, kRed);
  q::Sprite a = q::SpriteAssets::Load("sprites/a.png", 16);
  ASSERT_TRUE(a.valid());
  EXPECT_EQ(a.rect.w, 6);
  EXPECT_EQ(a.rect.h, 4);
  EXPECT_FLOAT_EQ(a.worldSize().x, 6.f / 16);
  EXPECT_EQ(q::SpriteAssets::Load("sprites/a.png").texture, a.texture);
  q::SpriteAssets::Clear();
  EXPECT_NE(q::SpriteAssets::Load("sprites/a.png").texture, a.texture);
}

TEST_F(SpriteAssetsTest, OpacityIsKnownPerSpriteWhateverTheFileFormat) {
  assets.WriteSolid("solid.png", 4, 4, kGreen);
  assets.WritePng("holed.png", 4, 4, [](int x, int y) { return x == 3 && y == 0 ? kClear : kRed; });
  {
    // An RGB file without alpha is opaque once loaded.
    SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(rgb, nullptr, SDL_MapRGB(rgb->format, 10, 20, 30));
    ASSERT_EQ(IMG_SavePNG(rgb, (assets.dir() / "rgb.png").c_str()), 0);
    SDL_FreeSurface(rgb);
  }
  struct Case {
    const char* file;
    bool opaque;
  };
  for (Case c : {Case{"solid.png", true}, Case{"holed.png", false}, Case{"rgb.png", true}}) {
    q::Sprite s = q::SpriteAssets::Load(c.file);
    ASSERT_TRUE(s.valid()) << c.file;
    EXPECT_EQ(s.opaque, c.opaque) << c.file;
  }
  // The hole is in the top-right 2×2 frame only.
  auto frames = q::SpriteAssets::LoadSheet("holed.png", 2, 2);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_TRUE(frames[0].opaque);
  EXPECT_FALSE(frames[1].opaque);
  EXPECT_TRUE(frames[2].opaque);
  EXPECT_TRUE(frames[3].opaque);
}

TEST_F(SpriteAssetsTest, SheetsAreCutRowByRowFromTheTopLeftIgnoringPartFrames) {
  // 3 × 2 frames of 8 × 8, with 4 spare pixels on the right; frame i is coloured 0xFF0000i0.
  assets.WritePng("sheet.png", 28, 16, [](int x, int y) -> std::uint32_t {
    int col = x / 8, row = y / 8;
    if (col > 2) return kWhite;
    return 0xFF000000u | static_cast<std::uint32_t>((row * 3 + col + 1) * 0x10);
  });
  auto frames = q::SpriteAssets::LoadSheet("sheet.png", 8, 8, 8, {0.5f, 0});
  ASSERT_EQ(frames.size(), 6u);
  q::OffscreenTarget target(8, 8);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(frames[i].rect.x, (i % 3) * 8) << i;
    EXPECT_EQ(frames[i].rect.y, (i / 3) * 8) << i;
    EXPECT_EQ(frames[i].pivot, (q::Vec2{0.5f, 0})) << i;
    target.renderer().DrawSprite(frames[i], {0, 0, 8, 8}, {});
    EXPECT_EQ(PixelAt(target, 4, 4), 0xFF000000u | static_cast<std::uint32_t>((i + 1) * 0x10)) << i;
  }
  LogCapture log;
  EXPECT_TRUE(q::SpriteAssets::LoadSheet("sheet.png", 0, 8).empty());
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(SpriteAssetsTest, ATextureIsRemadeForANewRendererAfterTheOldOneIsGone) {
  assets.WriteSolid("s.png", 4, 4, kBlue);
  q::Sprite s = q::SpriteAssets::Load("s.png");
  for (int round = 0; round < 4; ++round) {
    q::OffscreenTarget target(4, 4);  // may well get the address of the one before
    target.renderer().Clear({0, 0, 0, 1});
    target.renderer().DrawSprite(s, {0, 0, 4, 4}, {});
    EXPECT_EQ(PixelAt(target, 2, 2), kBlue) << round;
  }
  // A renderer forgotten (as its owner does just before destroying it) is never served the
  // texture made for it again, whatever renderer turns up at that address next.
  {
    q::OffscreenTarget target(4, 4);
    SDL_Texture* first = s.texture->For(target.renderer().sdl());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s.texture->For(target.renderer().sdl()), first);
    q::Texture::ForgetRenderer(target.renderer().sdl());
    EXPECT_NE(s.texture->For(target.renderer().sdl()), first);
  }
  // Two live renderers share one texture's pixels.
  q::OffscreenTarget a(4, 4), b(4, 4);
  a.renderer().DrawSprite(s, {0, 0, 4, 4}, {});
  b.renderer().DrawSprite(s, {0, 0, 4, 4}, {});
  a.renderer().DrawSprite(s, {0, 0, 4, 4}, {1, 0, 0, 1});
  EXPECT_EQ(PixelAt(a, 1, 1), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 1, 1), kBlue);
}

}  // namespace
