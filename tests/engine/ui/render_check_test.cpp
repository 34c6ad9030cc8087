// Draws a sign-in style panel offscreen and checks pixels of what was drawn. Set
// QUENDRITH_UI_CHECK_PNG to a path to also write the picture there.
#include <SDL.h>

#include <cstdlib>

#include "engine/platform/offscreen.hpp"
#include "engine/text/font.hpp"
#include "ui_test_support.hpp"

namespace q::testing {
namespace {

// The fixture's screen has the same size as the offscreen targets below, so a screen rect can be
// used directly as pixel coordinates once y is flipped.
class RenderCheckTest : public UiTest {
 protected:
  RenderCheckTest() : UiTest(1280, 720) {}
};

struct Rgba {
  int r, g, b, a;
};

// Reads one pixel at a screen point whose y points up, while row 0 of the picture is its top: y =
// 0 at height 720 reads row 719. Pixels are packed as alpha, red, green, blue from the highest
// byte down.
Rgba At(const std::vector<std::uint32_t>& px, int width, Vec2 screenYUp, int height) {
  int x = static_cast<int>(screenYUp.x), y = height - 1 - static_cast<int>(screenYUp.y);
  std::uint32_t p = px.at(static_cast<std::size_t>(y * width + x));
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
          static_cast<int>(p & 0xFF), static_cast<int>(p >> 24)};
}

// Allows a difference of 2 per channel for rounding in the blending. Alpha is not compared.
void ExpectRgb(Rgba got, Rgba want, const char* what) {
  EXPECT_NEAR(got.r, want.r, 2) << what;
  EXPECT_NEAR(got.g, want.g, 2) << what;
  EXPECT_NEAR(got.b, want.b, 2) << what;
}

TEST_F(RenderCheckTest, SignInPanelDrawsWidgetsAndChineseText) {
  OffscreenTarget target(1280, 720);
  ASSERT_TRUE(target.valid());
  std::string error;
  auto fonts = text::FontLibrary::Open(error);
  // A missing font does not stop the test here: boxes and colours can be checked without one, and
  // the skip comes only after those checks.
  if (fonts) {
    target.renderer().SetFonts(fonts.get());
    // Layout measures with the same fonts the renderer draws with, so line breaks and alignment
    // agree with the glyphs on the picture.
    Text::SetMetrics(fonts.get());
  }

  GameObject& root = ui::MakeCanvas("UI");
  ui::MakePanel(root, "背景", ui::Place::Fill(), Color::Bytes(24, 28, 40));
  Image& panel = ui::MakePanel(root, "登录面板", ui::Place::Center({0, 0}, {1100, 900}),
                               Color::Bytes(236, 226, 200));
  GameObject& p = panel.gameObject();
  ui::TextOptions title;
  title.fontSize = 64;
  title.color = Color::Bytes(120, 30, 20);
  title.bold = true;
  Text& heading = ui::MakeText(p, "标题", ui::Place::At({0.5f, 1}, {0, -40}, {900, 100}),
                               "江湖登录 <color=#2060C0><size=40>天地会</size></color>", title);
  InputField& account =
      ui::MakeInput(p, "账号", ui::Place::At({0.5f, 1}, {0, -180}, {700, 90}), "请输入账号");
  InputField& password = ui::MakeInput(p, "密码", ui::Place::At({0.5f, 1}, {0, -300}, {700, 90}),
                                       "请输入密码", InputField::ContentType::Password);
  password.SetText("12345678");
  ui::TextOptions label;
  label.fontSize = 40;
  label.color = Color{1, 1, 1, 1};
  Button& login = ui::MakeButton(p, "登录", ui::Place::At({0.5f, 1}, {-180, -450}, {300, 100}),
                                 "登录", {}, label);
  login.targetGraphic->color = Color::Bytes(60, 140, 80);
  Button& signup = ui::MakeButton(p, "注册", ui::Place::At({0.5f, 1}, {180, -450}, {300, 100}),
                                  "注册", {}, label);
  signup.targetGraphic->color = Color::Bytes(60, 140, 80);
  signup.interactable = false;
  Slider& loading =
      ui::MakeSlider(p, "加载", ui::Place::At({0.5f, 1}, {0, -580}, {800, 30}), 0, 1, 0.6f);
  ui::TextOptions feedStyle;
  feedStyle.fontSize = 30;
  ScrollText& feed = ui::MakeScrollText(
      p, "系统频道", ui::Place::At({0.5f, 0}, {0, 40}, {900, 200}), true, feedStyle);
  std::string lines;
  // Forty lines at font size 30 are far more than a view of 200 units can hold, so a feed that
  // sticks to its end can't still show its first line.
  for (int i = 1; i <= 40; ++i)
    lines += "\n[系]第" + std::to_string(i) + "行<color=#C08000>获得 铜钱×" +
             std::to_string(i * 7) + "</color>";
  feed.text()->text = lines;
  Frame();
  // The click gives the account field the focus, so the text of the next frame goes there. Its
  // `<b>` must survive as typed characters, which the last check of the test confirms.
  events.Click(account.gameObject());
  Frame([](InputState& in) { in.typedText = "侠客<b>行"; });
  Frames(10);  // colour fades end

  UiRenderer ui;
  target.renderer().Clear(Color{0, 0, 0, 1});
  ui.Draw(target.renderer());
  std::vector<std::uint32_t> px = target.ReadPixels();
  ASSERT_EQ(px.size(), 1280u * 720u);
  if (const char* path = std::getenv("QUENDRITH_UI_CHECK_PNG")) {
    EXPECT_TRUE(target.SavePng(path));
  }

  auto screenOf = [](GameObject& o) { return o.GetComponent<RectTransform>()->screenRect(); };
  Rect bar = screenOf(loading.gameObject());
  // The bar stands at 0.6, so a probe at 0.3 of its width lies inside the fill and one at 0.9 lies
  // on the bare track.
  Vec2 filled{bar.x + bar.w * 0.3f, bar.y + bar.h / 2}, empty{bar.x + bar.w * 0.9f, filled.y};
  ExpectRgb(At(px, 1280, filled, 720), {80, 200, 90, 255}, "the filled part of the bar");
  // The track's 200/255 alpha over the panel colour.
  ExpectRgb(At(px, 1280, empty, 720), {82, 80, 75, 255}, "the empty part of the bar");
  // The red channel worked out: 60 * 200 / 255 is about 47, and with an alpha of 128 / 255 over
  // the panel's 236 it becomes 47 * 0.502 + 236 * 0.498, about 141. The probe sits 4 pixels in
  // from the corner to keep away from the label's glyphs.
  Rect b = screenOf(signup.gameObject());
  // Disabled tint (200, 200, 200, 128) on the button colour, blended over the panel.
  ExpectRgb(At(px, 1280, {b.x + 4, b.y + 4}, 720), {141, 168, 131, 255}, "disabled button");
  Rect l = screenOf(login.gameObject());
  ExpectRgb(At(px, 1280, {l.x + 4, l.y + 4}, 720), {60, 140, 80, 255}, "login button");
  EXPECT_FALSE(feed.visibleLines().first == 0) << "the feed sticks to its last lines";

  // The remaining checks need real glyphs, so they are skipped, not failed, and the reason given
  // by Open is shown.
  if (!fonts) {
    GTEST_SKIP() << "no Chinese font: " << error;
  }
  Rect h = screenOf(heading.gameObject());
  int ink = 0;
  for (int y = static_cast<int>(h.y); y < static_cast<int>(h.y + h.h); ++y)
    for (int x = static_cast<int>(h.x); x < static_cast<int>(h.x + h.w); ++x) {
      Rgba c = At(px, 1280, {static_cast<float>(x), static_cast<float>(y)}, 720);
      // Both heading colours pass this test, the title's (120, 30, 20) and the tag's (32, 96,
      // 192), while the panel behind them fails it with a red of 236.
      if (c.r < 200 && c.g < 150) ++ink;
    }
  // A loose lower bound, because the exact number of dark pixels depends on the font that was
  // found.
  EXPECT_GT(ink, 500) << "the heading's glyphs were drawn";
  EXPECT_EQ(account.text(), "侠客<b>行");
}

// The sprite's two colours tell which part of it ended up where, so one pixel per region is enough
// to check stretching, filling and kept aspect.
TEST_F(RenderCheckTest, ImagesDrawSpritesFillsAndKeptAspect) {
  OffscreenTarget target(1280, 720);
  ASSERT_TRUE(target.valid());
  // A 20×10 sprite: red left half, blue right half.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 20, 10, 32, SDL_PIXELFORMAT_ARGB8888);
  ASSERT_NE(surface, nullptr);
  SDL_Rect leftHalf{0, 0, 10, 10}, rightHalf{10, 0, 10, 10};
  SDL_FillRect(surface, &leftHalf, SDL_MapRGBA(surface->format, 255, 0, 0, 255));
  SDL_FillRect(surface, &rightHalf, SDL_MapRGBA(surface->format, 0, 0, 255, 255));
  Sprite sprite;
  sprite.texture = std::make_shared<Texture>(surface, "halves");
  sprite.rect = {0, 0, 20, 10};

  GameObject& root = ui::MakeCanvas("UI");
  // 300×150 canvas units are 200×100 pixels at the scale of 2/3, the same 2:1 shape as the sprite,
  // so the border between red and blue falls in the middle.
  Image& simple = ui::MakeImage(root, "simple", ui::Place::At({0, 1}, {60, -60}, {300, 150}),
                                Color{1, 1, 1, 1}, sprite);
  Image& right = ui::MakeImage(root, "right", ui::Place::At({0, 1}, {60, -300}, {300, 150}),
                               Color{1, 1, 1, 1}, sprite);
  right.type = Image::Type::Filled;
  right.fillOrigin = Image::FillOrigin::Right;
  // Half of the image, counted from the right, stays visible. That is the blue half of the sprite;
  // the left half shows the black background.
  right.fillAmount = 0.5f;
  Image& quarter = ui::MakeImage(root, "quarter", ui::Place::At({0, 1}, {60, -540}, {300, 150}),
                                 Color{0, 1, 0, 1});
  quarter.type = Image::Type::Filled;
  // No origin is set, and the probes expect the default to fill from the left: 0.1 of the width is
  // inside the quarter and 0.4 is beyond it.
  quarter.fillAmount = 0.25f;
  Image& kept = ui::MakeImage(root, "kept", ui::Place::At({0, 1}, {600, -60}, {300, 300}),
                              Color{1, 1, 1, 1}, sprite);
  // The rect is square but the sprite is twice as wide as high, so it is drawn 300×150 in the
  // middle, from 0.25 to 0.75 of the height. The probes at 0.15 and 0.85 therefore hit the
  // background.
  kept.preserveAspect = true;
  Frame();

  UiRenderer ui;
  target.renderer().Clear(Color{0, 0, 0, 1});
  ui.Draw(target.renderer());
  std::vector<std::uint32_t> px = target.ReadPixels();
  ASSERT_EQ(px.size(), 1280u * 720u);

  struct Probe {
    const char* what;
    Image* image;
    // The y part counts from the bottom, like the screen rect, so 0.85 lies near the top of the
    // image.
    Vec2 at;  // 0..1 of the image's screen rect
    Rgba want;
  };
  const Probe probes[] = {
      {"simple, left half", &simple, {0.25f, 0.5f}, {255, 0, 0, 255}},
      {"simple, right half", &simple, {0.75f, 0.5f}, {0, 0, 255, 255}},
      {"filled from the right, shown part", &right, {0.75f, 0.5f}, {0, 0, 255, 255}},
      {"filled from the right, empty part", &right, {0.25f, 0.5f}, {0, 0, 0, 255}},
      {"quarter fill, shown part", &quarter, {0.1f, 0.5f}, {0, 255, 0, 255}},
      {"quarter fill, empty part", &quarter, {0.4f, 0.5f}, {0, 0, 0, 255}},
      {"kept aspect, above the sprite", &kept, {0.5f, 0.85f}, {0, 0, 0, 255}},
      {"kept aspect, the sprite's left", &kept, {0.25f, 0.5f}, {255, 0, 0, 255}},
      {"kept aspect, below the sprite", &kept, {0.5f, 0.15f}, {0, 0, 0, 255}},
  };
  for (const Probe& p : probes) {
    // The fraction is turned into a pixel through the screen rect, so the probes stay right if an
    // image is moved or resized.
    Rect r = p.image->rectTransform()->screenRect();
    ExpectRgb(At(px, 1280, {r.x + r.w * p.at.x, r.y + r.h * p.at.y}, 720), p.want, p.what);
  }
}

}  // namespace
}  // namespace q::testing
