/*
 * Draws text with the real font into an off-screen surface and judges the result by the pixels
 * read back. Placement, colour, scale, alpha and clipping are checked on those, and drawing
 * through a line texture cache is compared channel by channel with drawing glyph by glyph. How
 * much work a draw did is read from the counters of the atlas and the cache. Both ways of drawing
 * share one target, so cached pixels are read before the next Render, which clears them.
 */
#include "engine/text/text_renderer.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/text/incremental_layout.hpp"
#include "engine/text/utf.hpp"
#include "test_fonts.hpp"

namespace q::text {
namespace {

struct Pixel {
  int r, g, b;
  // The largest channel rather than an average, so pure red counts as bright as white.
  int Brightness() const { return std::max({r, g, b}); }
};

// Draws into an off-screen surface with the software renderer: no display needed.
class SoftwareTarget : public testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 120;

  SoftwareTarget() {
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    text_ = std::make_unique<TextRenderer>(renderer_, TestFonts());
  }
  ~SoftwareTarget() override {
    // The atlas textures belong to the renderer, and the renderer draws into the surface, so they
    // go in that order. Left to the member's own destructor, text_ would outlive both.
    text_.reset();
    SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
  }

  void Clear() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }

  std::vector<Pixel> Pixels() {
    std::vector<std::uint32_t> raw(kWidth * kHeight);
    EXPECT_EQ(
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, raw.data(), kWidth * 4),
        0);
    std::vector<Pixel> pixels;
    pixels.reserve(raw.size());
    for (std::uint32_t p : raw) {
      pixels.push_back(Pixel{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)});
    }
    return pixels;
  }

  // Lit pixels in columns [x0, x1).
  static std::vector<Pixel> Lit(const std::vector<Pixel>& pixels, int x0, int x1) {
    std::vector<Pixel> lit;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x) {
        const Pixel& p = pixels[static_cast<std::size_t>(y) * kWidth + x];
        if (p.Brightness() > 40) lit.push_back(p);
      }
    }
    return lit;
  }

  static SDL_Rect InkBounds(const std::vector<Pixel>& pixels) {
    // The bounds start inside out, so the first lit pixel sets all four. With none lit the result
    // has a negative size, -320 by -120. Ink in columns 10 to 14 gives a width of 5.
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (pixels[static_cast<std::size_t>(y) * kWidth + x].Brightness() > 40) {
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x);
          y1 = std::max(y1, y);
        }
      }
    }
    return SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }

  TextLayout Layout(std::string_view markup, float size, LayoutOptions options = {}) {
    return LayoutRichText(markup, TextStyle{Color{}, size, false}, TestFonts(), options);
  }

  // Goes through text_, so the tests use it as the reference for what a LineTextureCache draws.
  std::vector<Pixel> Render(const TextLayout& layout, const DrawOptions& options) {
    Clear();
    text_->Draw(layout, options);
    return Pixels();
  }

  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<TextRenderer> text_;
};

TEST_F(SoftwareTarget, DrawsEachRunInItsColourWhereTheTextIs) {
  const auto pixels = Render(Layout("中文<color=red>红色</color>", 32), {.x = 10, .y = 10});
  // Each character is 32 px wide at this size, so the white pair covers columns 10 to 73 and the
  // red pair 74 to 137.
  const auto white = Lit(pixels, 10, 10 + 64);
  const auto red = Lit(pixels, 10 + 64, 10 + 128);
  ASSERT_GT(white.size(), 100U);
  ASSERT_GT(red.size(), 100U);
  EXPECT_TRUE(Lit(pixels, 10 + 128, kWidth).empty());
  const auto brightest = [](const std::vector<Pixel>& lit) {
    return *std::max_element(lit.begin(), lit.end(), [](const Pixel& a, const Pixel& b) {
      return a.r + a.g + a.b < b.r + b.g + b.b;
    });
  };
  const Pixel w = brightest(white);
  EXPECT_GT(std::min({w.r, w.g, w.b}), 220);
  const Pixel r = brightest(red);
  EXPECT_GT(r.r, 220);
  EXPECT_LT(std::max(r.g, r.b), 40);
  // Soft edges over black are darker shades of the same red, so green and blue stay in proportion
  // to red. A white fringe would fail.
  for (const Pixel& p : red) EXPECT_LE(std::max(p.g, p.b), p.r / 4) << p.r << "," << p.g;
}

TEST_F(SoftwareTarget, GlyphsSitOnTheBaselineAtThePen) {
  const TextLayout a = Layout("A", 40);
  const int baseline = static_cast<int>(std::lround(a.lines[0].baseline));
  const SDL_Rect inkA = InkBounds(Render(a, {.x = 20}));
  // y + h is the first row below the ink. The layout is drawn at y = 0, so its baseline is a row
  // of the target as it stands.
  EXPECT_NEAR(inkA.y + inkA.h, baseline, 1);
  EXPECT_NEAR(inkA.x, 20, 2);
  EXPECT_NEAR(inkA.h, 40 * 0.73, 3);  // cap height

  const SDL_Rect inkG = InkBounds(Render(Layout("g", 40), {.x = 20}));
  EXPECT_GT(inkG.y + inkG.h, baseline + 6);  // the descender goes below the baseline
}

TEST_F(SoftwareTarget, ScaleAlphaAndClip) {
  const TextLayout layout = Layout("江湖侠客行", 20);
  const SDL_Rect normal = InkBounds(Render(layout, {}));
  const SDL_Rect doubled = InkBounds(Render(layout, {.scale = 2}));
  EXPECT_NEAR(doubled.w, 2 * normal.w, 3);
  EXPECT_NEAR(doubled.h, 2 * normal.h, 3);
  // Five characters of 20 px, less the blank margins at both ends.
  EXPECT_NEAR(normal.w, 100, 6);

  int brightest = 0;
  for (const Pixel& p : Lit(Render(layout, {.alpha = 0.5F}), 0, kWidth)) {
    brightest = std::max(brightest, p.Brightness());
  }
  // Half of 255 is 127.5.
  EXPECT_NEAR(brightest, 128, 6);
  EXPECT_TRUE(Lit(Render(layout, {.alpha = 0}), 0, kWidth).empty());

  // The clip is in target pixels and does not grow with the scale. The doubled text is about 200
  // px wide, so there is plenty to cut off at column 50.
  const auto clipped = Render(layout, {.scale = 2, .clip = SDL_Rect{0, 0, 50, kHeight}});
  EXPECT_FALSE(Lit(clipped, 0, 50).empty());
  EXPECT_TRUE(Lit(clipped, 50, kWidth).empty());
  EXPECT_EQ(SDL_RenderIsClipEnabled(renderer_), SDL_FALSE);  // the caller's clip is restored
}

TEST_F(SoftwareTarget, LongTextDrawsOnlyTheLinesInView) {
  std::string text;
  // A different character on each line, so the number of glyphs rasterised tells how many lines
  // were drawn.
  for (int i = 0; i < 2000; ++i) text += Utf8FromCodePoint(0x4E00 + i) + "\n";
  const TextLayout layout = Layout(text, 16);
  const float lineHeight = layout.lines[1].y - layout.lines[0].y;
  const std::size_t before = text_->atlas().rasterisedCount();
  // Scrolled so that line 1000 is at the top of a 100 px high view.
  const auto pixels =
      Render(layout, {.y = 10 - 1000 * lineHeight, .clip = SDL_Rect{0, 10, 100, 100}});
  const std::size_t drawn = text_->atlas().rasterisedCount() - before;
  // If lines were 20 px tall, 5 would fit the view and 5 to 9 glyphs could be rasterised; the
  // extra 4 allow for lines partly in view.
  EXPECT_GE(drawn, 100 / static_cast<std::size_t>(lineHeight));
  EXPECT_LE(drawn, 100 / static_cast<std::size_t>(lineHeight) + 4);
  EXPECT_FALSE(Lit(pixels, 0, 100).empty());
}

TEST_F(SoftwareTarget, LineTexturesLookLikeGlyphDrawing) {
  const TextLayout layout = Layout(
      "<b>战斗</b><color=green>胜利</color>，获得<color='#FFFF0080'>+100金</color>\n"
      "<size=14><color=\"#00CED1\">Lv9 剑客 (江湖)</color></size>",
      18, {.maxWidth = 150});
  LineTextureCache lines(text_->atlas());
  for (const DrawOptions& options : {DrawOptions{.x = 3, .y = 2}, DrawOptions{.scale = 1.5F},
                                     DrawOptions{.x = 5, .alpha = 0.6F}}) {
    const auto glyphs = Render(layout, options);
    Clear();
    lines.Draw(layout, options);
    const auto cached = Pixels();
    int worst = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      worst = std::max({worst, std::abs(glyphs[i].r - cached[i].r),
                        std::abs(glyphs[i].g - cached[i].g), std::abs(glyphs[i].b - cached[i].b)});
    }
    EXPECT_LE(worst, 3) << "scale " << options.scale << " alpha " << options.alpha;
    // Two blank pictures would agree perfectly, so the cached one must also show enough ink.
    EXPECT_GT(Lit(cached, 0, kWidth).size(), 300U);
  }
}

TEST_F(SoftwareTarget, LineTextureCacheKeepsRecentLinesAndDrawsWhileScrolling) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "第" + std::to_string(i) + "行<color=yellow>江湖</color>\n";
  const TextLayout layout = Layout(text, 16);
  const float lineHeight = layout.lines[1].y - layout.lines[0].y;
  // Twelve is fewer than the lines scrolled through, so textures have to be given up on the way.
  LineTextureCache lines(text_->atlas(), 12);
  for (int step = 0; step < 50; ++step) {
    const DrawOptions options{.y = -step * lineHeight, .clip = SDL_Rect{0, 0, kWidth, 100}};
    Clear();
    lines.Draw(layout, options);
    EXPECT_LE(lines.size(), 12U);
    if (step % 10 == 9) {
      const auto cached = Pixels();
      const auto glyphs = Render(layout, options);
      int worst = 0;
      for (std::size_t i = 0; i < glyphs.size(); ++i) {
        worst =
            std::max({worst, std::abs(glyphs[i].r - cached[i].r),
                      std::abs(glyphs[i].g - cached[i].g), std::abs(glyphs[i].b - cached[i].b)});
      }
      EXPECT_LE(worst, 3) << "step " << step;
    }
  }
}

TEST_F(SoftwareTarget, ALineAddedToAScrolledLogIsTheOnlyOneComposed) {
  std::string text;
  IncrementalLayout log;
  const TextStyle style{Color{}, 16, false};
  log.Reset(text, true, style, {.maxWidth = 300}, TestFonts());
  // Room for 64 is more than the 31 lines of the finished log, so nothing has to make way and the
  // growth of size() equals the number of lines composed.
  LineTextureCache lines(text_->atlas(), 64);
  auto drawEnd = [&] {
    // The view shows the last lines, as a feed stuck to its end does.
    const float bottom = log.layout().height;
    lines.Draw(log.layout(), {.y = 100 - bottom, .clip = SDL_Rect{0, 0, kWidth, 100}});
  };
  for (int i = 0; i < 30; ++i) {
    const std::size_t was = text.size();
    text += "\n第" + std::to_string(i) + "行<color=yellow>江湖</color>";
    ASSERT_TRUE(log.Update(text, was));
    // The log first grows past the height of the view undrawn. The draw at i = 20 composes all the
    // lines in view, so counting starts with i = 21.
    if (i < 20) continue;
    const std::size_t before = lines.size();
    Clear();
    drawEnd();
    if (i > 20) {
      EXPECT_EQ(lines.size(), before + 1) << "line " << i;
    }
  }
  const auto cached = Pixels();
  const float bottom = log.layout().height;
  const auto glyphs =
      Render(log.layout(), {.y = 100 - bottom, .clip = SDL_Rect{0, 0, kWidth, 100}});
  int worst = 0;
  for (std::size_t i = 0; i < glyphs.size(); ++i)
    worst = std::max({worst, std::abs(glyphs[i].r - cached[i].r),
                      std::abs(glyphs[i].g - cached[i].g), std::abs(glyphs[i].b - cached[i].b)});
  EXPECT_LE(worst, 3);
}

TEST_F(SoftwareTarget, FullAtlasStartsOverAndKeepsDrawing) {
  // One page too small for 300 glyphs of this size, so it fills up and starts over during the
  // loop.
  GlyphAtlas small(renderer_, TestFonts(), 512, 1);
  for (char32_t cp = 0x4E00; cp < 0x4E00 + 300; ++cp) {
    const AtlasGlyph& glyph = small.Get(cp, false, 64);
    ASSERT_NE(glyph.texture, nullptr) << std::uint32_t(cp);
    ASSERT_EQ(glyph.coverage.size(), std::size_t(glyph.source.w) * glyph.source.h);
  }
  EXPECT_EQ(small.pageCount(), 1U);
  // glyphCount falls back when the atlas starts over, while rasterisedCount keeps the total, one
  // for each of the 300 characters.
  EXPECT_LT(small.glyphCount(), 300U);
  EXPECT_EQ(small.rasterisedCount(), 300U);
  small.Get(0x4E00 + 299, false, 64);  // still cached after the restart
  EXPECT_EQ(small.rasterisedCount(), 300U);
}

}  // namespace
}  // namespace q::text
