// Text drawing costs in the software renderer: a long scrolling text view, laying out one line,
// and a cold against a warm glyph atlas.
//
//   bench_text                         run the benchmarks
//   bench_text --sample-png=FILE.png   draw a sample text block to a PNG and exit

#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "engine/text/font.hpp"
#include "engine/text/text_layout.hpp"
#include "engine/text/text_renderer.hpp"
#include "engine/text/utf.hpp"

namespace q::text {
namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The UI is laid out on a 1920 × 1080 canvas scaled to the window.
constexpr float kCanvasScale = 1280.0F / 1920.0F;

constexpr std::string_view kCommonHanzi =
    "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过"
    "子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体"
    "制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内"
    "数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提"
    "直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计"
    "别她手角期根论运农指几九区强放决西被干做必战先回则任取据处府队南给色光门即保治北造百规热领七"
    "海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场";

// Appends `count` characters from the pool, so the result is longer than `count` when punctuation
// is drawn. Marks can follow from the sixth character on, about one time in nine: a full stop for
// a third of them, otherwise a comma.
std::string RandomHanzi(std::mt19937& random, int count) {
  const std::u32string pool = DecodeUtf8(kCommonHanzi);
  std::u32string out;
  for (int i = 0; i < count; ++i) {
    out += pool[random() % pool.size()];
    if (i > 4 && random() % 9 == 0) out += (random() % 3 == 0) ? U'。' : U'，';
  }
  return EncodeUtf8(out);
}

// Chat and system lines as the game writes them: channel tags and names in colour, Chinese
// with punctuation, now and then numbers and Latin.
std::string ChatLine(std::mt19937& random) {
  static const char* const kChannels[] = {
      "<color=yellow>[世界]</color>", "<color='#00FF00'>[队伍]</color>",
      "<color=\"#FF6400\">[系统]</color>", "<color=lightblue>[帮派]</color>"};
  // One name mixes Latin letters and a digit with Chinese, so some lines switch script inside a
  // coloured run.
  static const char* const kNames[] = {"风清扬", "小龙女", "Lv9剑客", "独孤求败", "令狐冲"};
  std::string line = kChannels[random() % 4];
  line += std::string("<color=\"#00CED1\">") + kNames[random() % 5] + "</color>：";
  // 18 to 33 characters before punctuation, so line lengths vary.
  line += RandomHanzi(random, 18 + static_cast<int>(random() % 16));
  if (random() % 4 == 0)
    line += "获得<color=yellow>+" + std::to_string(random() % 1000) + "金</color>";
  return line;
}

// The fixed seed and the fixed order of draws give the same text for the same `lines` in each run,
// which keeps timings comparable. Adding or reordering a draw in ChatLine() or RandomHanzi()
// changes all the text after it.
std::string ScrollText(int lines) {
  std::mt19937 random(20240601);
  std::string text;
  for (int i = 0; i < lines; ++i) text += ChatLine(random) + "\n";
  return text;
}

// Opened on first use and then shared by the layouts and renderers here. If the fonts cannot be
// opened the process prints the reason and exits with 1, so callers need no check.
FontLibrary& Fonts() {
  static std::unique_ptr<FontLibrary> fonts = [] {
    std::string error;
    auto opened = FontLibrary::Open(error);
    if (!opened) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    return opened;
  }();
  return *fonts;
}

// A software renderer drawing into a 1280 × 720 surface.
struct Target {
  Target() {
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
  }
  ~Target() {
    // The renderer goes first because it draws into the surface.
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  // A copy would destroy the same renderer and surface a second time.
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  void Clear() {
    SDL_SetRenderDrawColor(renderer, 20, 24, 32, 255);
    SDL_RenderClear(renderer);
  }

  SDL_Surface* surface;
  SDL_Renderer* renderer;
};

// The scrolling view: 5 000 lines, `visibleLines` of them filling the 720 px window.
struct ScrollView {
  // Picks the line spacing that makes the rows fill the window exactly. For 60 lines the pitch is
  // 1080 / 60 = 18 canvas pixels, or 12 window pixels, and 60 × 12 = 720. For 30 lines it is 36
  // and 24.
  explicit ScrollView(int visibleLines) {
    const float pitch = 1080.0F / static_cast<float>(visibleLines);  // canvas pixels per line
    const float size = visibleLines >= 60 ? 18.0F : 36.0F;
    // Line height the font would give by itself. Dividing the pitch by it yields the spacing
    // factor: if it were 27 for size 18, the factor would be 18 / 27, about 0.67.
    const float natural = size * Fonts().Line(false).height();
    layout = LayoutRichText(ScrollText(5000), TextStyle{Color{}, size, false}, Fonts(),
                            LayoutOptions{.maxWidth = 1860, .lineSpacing = pitch / natural});
  }
  TextLayout layout;
};

// Both views are laid out on the first call, whichever is asked for, and kept until exit. Callers
// fetch theirs before the timed loop, so the layout of 5 000 lines is not measured. A count below
// 60 gets the 30-line view.
const ScrollView& View(int visibleLines) {
  static const ScrollView sixty(60);
  static const ScrollView thirty(30);
  return visibleLines >= 60 ? sixty : thirty;
}

// Shared by both scrolling benchmarks: `Drawer` is anything whose Draw() takes a layout and
// DrawOptions, here a TextRenderer or a LineTextureCache.
template <typename Drawer>
void Scroll(benchmark::State& state, Target& target, const TextLayout& layout, Drawer& drawer) {
  // Scroll offset, in window pixels, at which the last line reaches the bottom. If no line wraps,
  // the 60-line view is about 5 000 × 12 = 60 000 pixels high, so this is near 59 280.
  const float maxScroll = layout.height * kCanvasScale - kHeight;
  float scroll = 0;
  for (auto _ : state) {
    target.Clear();
    drawer.Draw(
        layout,
        DrawOptions{
            .x = 20, .y = -scroll, .scale = kCanvasScale, .clip = SDL_Rect{0, 0, kWidth, kHeight}});
    // SDL may hold draw calls in a queue; flushing inside the loop makes each iteration pay for
    // its own drawing.
    SDL_RenderFlush(target.renderer);
    // At 12 pixels a row the 60-line view brings in a new line every four frames, the 30-line view
    // every eight.
    scroll += 3;  // pixels per frame, so new lines keep coming into view
    if (scroll > maxScroll) scroll = 0;
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The renderer lives for the whole run, so glyphs that scroll into view join those its atlas
// gathered in earlier frames.
void BM_ScrollGlyphs(benchmark::State& state) {
  Target target;
  TextRenderer text(target.renderer, Fonts());
  const TextLayout& layout = View(static_cast<int>(state.range(0))).layout;
  Scroll(state, target, layout, text);
  state.counters["atlas_glyphs"] = static_cast<double>(text.atlas().glyphCount());
}
BENCHMARK(BM_ScrollGlyphs)->ArgName("lines")->Arg(60)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_ScrollLineTextures(benchmark::State& state) {
  Target target;
  TextRenderer text(target.renderer, Fonts());
  // Declared after `text`, whose atlas it is given, and so destroyed before it; `target` outlives
  // both.
  LineTextureCache lines(text.atlas());
  const TextLayout& layout = View(static_cast<int>(state.range(0))).layout;
  Scroll(state, target, layout, lines);
}
BENCHMARK(BM_ScrollLineTextures)->ArgName("lines")->Arg(60)->Arg(30)->Unit(benchmark::kMillisecond);

// One frame of the 60-line view from an empty atlas (every glyph rasterised) and from a full one.
void BM_FrameColdAtlas(benchmark::State& state) {
  Target target;
  const TextLayout& layout = View(60).layout;
  std::size_t rasterised = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new renderer for each iteration brings the empty atlas. Building and destroying it happen
    // with the clock paused, so only drawing and flushing are timed.
    auto text = std::make_unique<TextRenderer>(target.renderer, Fonts());
    target.Clear();
    state.ResumeTiming();
    text->Draw(
        layout,
        DrawOptions{.x = 20, .scale = kCanvasScale, .clip = SDL_Rect{0, 0, kWidth, kHeight}});
    SDL_RenderFlush(target.renderer);
    state.PauseTiming();
    // Read before the renderer goes. Each iteration draws the same unscrolled view, so the last
    // count stands for all of them.
    rasterised = text->atlas().rasterisedCount();
    text.reset();
    state.ResumeTiming();
  }
  state.counters["glyphs_rasterised"] = static_cast<double>(rasterised);
}
BENCHMARK(BM_FrameColdAtlas)->Unit(benchmark::kMillisecond);

// One renderer serves all iterations and the view does not move: the first iteration fills the
// atlas, later ones draw the same glyphs again.
void BM_FrameWarmAtlas(benchmark::State& state) {
  Target target;
  TextRenderer text(target.renderer, Fonts());
  const TextLayout& layout = View(60).layout;
  for (auto _ : state) {
    target.Clear();
    text.Draw(layout,
              DrawOptions{.x = 20, .scale = kCanvasScale, .clip = SDL_Rect{0, 0, kWidth, kHeight}});
    SDL_RenderFlush(target.renderer);
  }
}
BENCHMARK(BM_FrameWarmAtlas)->Unit(benchmark::kMillisecond);

// Parsing and laying out one 40-character chat line (font metrics already cached).
void BM_LayoutOneLine(benchmark::State& state) {
  const std::string line =
      "<color=yellow>[世界]</color><color=\"#00CED1\">风清扬</color>：今天一起去江边打怪吧，"
      "听说掉落<color=yellow>+100金</color>和玄晶，快来组队！";
  const TextStyle base{Color{}, 24, false};
  // An untimed first layout, so that loading metrics for these glyphs stays out of the loop.
  benchmark::DoNotOptimize(LayoutRichText(line, base, Fonts(), LayoutOptions{.maxWidth = 1860}));
  for (auto _ : state) {
    benchmark::DoNotOptimize(LayoutRichText(line, base, Fonts(), LayoutOptions{.maxWidth = 1860}));
  }
  // Counts what the reader sees, without the tags, in UTF-16 units: 37 for this line.
  state.counters["chars"] = static_cast<double>(Utf16Length(StripRichText(line)));
}
BENCHMARK(BM_LayoutOneLine)->Unit(benchmark::kMicrosecond);

void BM_Layout5000Lines(benchmark::State& state) {
  // Built before the loop, so only parsing and layout are timed.
  const std::string text = ScrollText(5000);
  const TextStyle base{Color{}, 18, false};
  for (auto _ : state) {
    benchmark::DoNotOptimize(LayoutRichText(text, base, Fonts(), LayoutOptions{.maxWidth = 1860}));
  }
}
BENCHMARK(BM_Layout5000Lines)->Unit(benchmark::kMillisecond);

// A sample block for looking at: sizes, colours, bold, wrapping and punctuation rules.
int WriteSample(const std::string& path) {
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    // Lives in an inner scope so that it is gone before its SDL renderer is destroyed below.
    TextRenderer text(renderer, Fonts());
    SDL_SetRenderDrawColor(renderer, 20, 24, 32, 255);
    SDL_RenderClear(renderer);
    // The escaped nickname must show its size tag as plain text instead of growing to 200, as a
    // name typed by a player would.
    const std::string sample =
        "<color=\"#FF8C00\"><size=48>玄晶</size></color>\n"
        "<color=\"#00CED1\">用于强化装备，提高成功率。骨、直、角、写、鬓——简体字形。</color>\n"
        "战斗<color=green>胜利</color>！获得经验<color=yellow>+120</color>，"
        "<color=yellow>+1金</color><color='#C0C0C0'>50银</color><color='#CD661D'>25铜</color>\n"
        "<b>粗体：江湖险恶，少侠保重。</b> Latin words wrap at spaces: Quendrith online.\n"
        "昵称：" +
        EscapeForMarkup("<size=200>大侠</size>") +
        "（玩家输入，按原样显示）\n"
        "床前明月光，疑是地上霜。举头望明月，低头思故乡。「引号」、《书名》、（括号）。";
    const TextLayout block = LayoutRichText(sample, TextStyle{Color{}, 30, false}, Fonts(),
                                            LayoutOptions{.maxWidth = 560});
    text.Draw(block, DrawOptions{.x = 20, .y = 20});
    SDL_SetRenderDrawColor(renderer, 90, 90, 120, 255);
    // Outlines the wrap width and the measured height, so text that overruns either shows in the
    // picture.
    const SDL_Rect box{20, 20, 560, static_cast<int>(block.height)};
    SDL_RenderDrawRect(renderer, &box);

    // The scrolling view at canvas scale, as the benchmark draws it (top corner).
    text.Draw(
        View(60).layout,
        DrawOptions{.x = 640, .y = 20, .scale = kCanvasScale, .clip = SDL_Rect{640, 20, 620, 680}});
    // Queued drawing has to reach the surface before it is saved.
    SDL_RenderFlush(renderer);
  }
  const int result = IMG_SavePNG(surface, path.c_str());
  if (result != 0) std::fprintf(stderr, "Cannot write %s: %s\n", path.c_str(), IMG_GetError());
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
  return result == 0 ? 0 : 1;
}

}  // namespace
}  // namespace q::text

// The sample flag is looked for before the benchmark library sees the arguments, because that
// library would report it as unrecognised. `--sample-png=out.png` writes out.png and its result
// becomes the exit code.
int main(int argc, char** argv) {
  constexpr std::string_view kSampleFlag = "--sample-png=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(kSampleFlag)) {
      return q::text::WriteSample(std::string(arg.substr(kSampleFlag.size())));
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
