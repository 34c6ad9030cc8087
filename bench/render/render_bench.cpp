// Frames of the world drawn offscreen at 1280×720 in the software renderer: 200 animated
// figures walking over a 60×40 tile map (an opaque ground layer and a sparse detail layer).
// The art is drawn in memory, so the figures do not depend on the game's files. copies:1 draws
// from screen copies, copies:0 scales every image as it is drawn.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>

#include "engine/core/engine.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/run_coded_image.hpp"
#include "engine/render/sorting_layers.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "engine/render/tilemap_renderer.hpp"
#include "engine/render/world_renderer.hpp"
#include "engine/services/log.hpp"

namespace {

constexpr int kTile = 32;
constexpr int kMapW = 60, kMapH = 40;

std::shared_ptr<q::Texture> MakeTexture(int w, int h, auto&& pixel) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < w; ++x) row[x] = pixel(x, y);
  }
  return std::make_shared<q::Texture>(s, "bench");
}

// 16 tiles: 8 opaque ground tiles, 8 detail tiles with transparent surroundings.
std::vector<q::Sprite> Tileset() {
  auto tex = MakeTexture(kTile * 16, kTile, [](int x, int y) -> Uint32 {
    int t = x / kTile, lx = x % kTile, ly = y;
    if (t < 8) return 0xFF000000u | (0x30 + t * 8) << 16 | (0x60 + (lx ^ ly) % 16) << 8 | 0x30;
    int dx = lx - 16, dy = ly - 16;
    return dx * dx + dy * dy < 60 + t * 8 ? 0xFF806040u + t : 0x00000000u;
  });
  std::vector<q::Sprite> tiles;
  for (int i = 0; i < 16; ++i)
    tiles.push_back(
        q::SpriteAssets::Cut(tex, {static_cast<float>(i * kTile), 0, kTile, kTile}, kTile, {0, 0}));
  return tiles;
}

// A figure sheet: 8 clips (idle and walk, four directions) of 4 frames, 32 × 48 each.
q::FourDirectionClips FigureClips() {
  auto tex = MakeTexture(32 * 4, 48 * 8, [](int x, int y) -> Uint32 {
    int f = x / 32, clip = y / 48, lx = x % 32, ly = y % 48;
    int dx = lx - 16 - (f % 2), dy = ly - 24;
    if (dx * dx * 4 + dy * dy > 420) return 0;
    return 0xFF000000u | (0x40 + clip * 20) << 16 | (0x2020 + f * 0x10);
  });
  auto clip = [&](int row) {
    q::AnimationClip c;
    for (int f = 0; f < 4; ++f)
      c.frames.push_back(q::SpriteAssets::Cut(
          tex, {static_cast<float>(f * 32), static_cast<float>(row * 48), 32, 48}, 32,
          {0.5f, 0.1f}));
    c.framesPerSecond = 8;
    return c;
  };
  return {clip(0), clip(1), clip(2), clip(3), clip(4), clip(5), clip(6), clip(7)};
}

// Walks back and forth inside the camera's view (a busy town square), feeding the animator as
// the game's movement does.
class Walker : public q::Component {
 public:
  Q_CLONEABLE(Walker)
  q::Vec2 velocity;
  void Update() override {
    q::Vec3 p = transform().position();
    float dt = q::Time::deltaTime();
    p.x += velocity.x * dt;
    p.y += velocity.y * dt;
    if ((p.x < 12 && velocity.x < 0) || (p.x > 48 && velocity.x > 0)) velocity.x = -velocity.x;
    if ((p.y < -30 && velocity.y < 0) || (p.y > -10 && velocity.y > 0)) velocity.y = -velocity.y;
    transform().SetPosition(p);
    auto* a = gameObject().GetComponent<q::Animator>();
    q::Vec2 d = velocity.Normalized();
    a->SetFloat("Horizontal", d.x);
    a->SetFloat("Vertical", d.y);
    a->SetFloat("Magnitude", velocity.Magnitude());
  }
};

struct Scene {
  explicit Scene(int figures, float orthographicSize, bool copies = true)
      : engine(q::EngineOptions{.fixedStep = 1.0 / 60}), target(1280, 720) {
    q::Log::SetQuiet(true);
    target.renderer().SetScreenCopies(copies);
    q::SortingLayers::Set({"Default", "地面", "地面细节", "角色", "建筑", "树木"});
    std::mt19937 rng(7);
    auto tiles = Tileset();
    std::vector<int> ground(kMapW * kMapH), detail(kMapW * kMapH, -1);
    for (int& t : ground) t = static_cast<int>(rng() % 8);
    for (int& t : detail)
      if (rng() % 5 == 0) t = 8 + static_cast<int>(rng() % 8);
    for (auto [layer, data] : {std::pair{"地面", &ground}, std::pair{"地面细节", &detail}}) {
      auto& m = engine.CreateObject(layer).AddComponent<q::TilemapRenderer>();
      m.tileset = tiles;
      m.SetTiles(kMapW, kMapH, *data);
      m.SetSortingLayerName(layer);
    }
    auto controller = q::AnimatorController::FourDirectionWalk(FigureClips());
    std::uniform_real_distribution<float> x(12, 48), y(-30, -10), v(-2, 2);
    for (int i = 0; i < figures; ++i) {
      auto& o = engine.CreateObject("Figure");
      o.transform().SetPosition({x(rng), y(rng), 0});
      auto& sr = o.AddComponent<q::SpriteRenderer>();
      sr.SetSortingLayerName("角色");
      o.AddComponent<q::Animator>().controller = controller;
      o.AddComponent<Walker>().velocity = {v(rng), v(rng)};
    }
    auto& cam = engine.CreateObject("Main Camera");
    cam.transform().SetPosition({kMapW / 2.f, -kMapH / 2.f, -10});
    cam.AddComponent<q::Camera>().orthographicSize = orthographicSize;
    engine.render = [this] { world.Draw(target.renderer()); };
  }
  ~Scene() {
    q::SortingLayers::Clear();
    q::Log::SetQuiet(false);
  }
  q::Engine engine;
  q::OffscreenTarget target;
  q::WorldRenderer world;
};

void Report(benchmark::State& state, Scene& s) {
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawn"] = static_cast<double>(s.world.lastDrawn());
}

// The whole frame: movement, animators and drawing. Pixel for pixel (11.25 units high = 720 px).
void BM_WorldFrame(benchmark::State& state) {
  Scene s(static_cast<int>(state.range(0)), 11.25f, state.range(1) != 0);
  for (auto _ : state) s.engine.RunFrame();
  Report(state, s);
}
BENCHMARK(BM_WorldFrame)
    ->ArgNames({"figures", "copies"})
    ->ArgsProduct({{200, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Zoomed out until the whole map is in view: every tile drawn, scaled.
void BM_WorldFrameWholeMap(benchmark::State& state) {
  Scene s(200, 20.5f, state.range(0) != 0);
  for (auto _ : state) s.engine.RunFrame();
  Report(state, s);
}
BENCHMARK(BM_WorldFrameWholeMap)->ArgName("copies")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The frame without drawing, to tell scene upkeep from pixels.
// Translucent fills as a busy frame has them: six HUD panels and 50 name bands, through SDL's
// renderer (direct:0) and blended straight into the target (direct:1).
void BM_TranslucentFills(benchmark::State& state) {
  q::OffscreenTarget target(1280, 720);
  q::Renderer2D& r = target.renderer();
  r.SetScreenCopies(state.range(0) != 0);
  const q::Color panel = q::Color::Bytes(10, 12, 18, 110), band = q::Color::Bytes(10, 10, 14, 120);
  for (auto _ : state) {
    for (int i = 0; i < 6; ++i) r.FillRect({20.f + 200 * i, 400, 190, 300}, panel);
    for (int i = 0; i < 50; ++i) r.FillRect({30.f + 24 * i, 40.f + 6 * (i % 40), 64, 16}, band);
    r.Flush();
    SDL_RenderFlush(r.sdl());
  }
}
BENCHMARK(BM_TranslucentFills)->ArgName("direct")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WorldFrameNoDrawing(benchmark::State& state) {
  Scene s(200, 11.25f);
  s.engine.render = nullptr;
  for (auto _ : state) s.engine.RunFrame();
  Report(state, s);
}
BENCHMARK(BM_WorldFrameNoDrawing)->Unit(benchmark::kMillisecond);

// 250 figures of a crowd blitted from screen copies at twice (1280×720) and four times
// (2560×1440) their size: SDL's run-length coded blit (own:0) against RunCodedImage (own:1).
// The figure is drawn as the game's are: an opaque body with a dark outline, a few soft
// pixels, a soft shadow at the feet.
void BM_FigureBlits(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const int w = 640 * scale, h = 360 * scale;
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* figure =
      SDL_CreateRGBSurfaceWithFormat(0, 32 * scale, 48 * scale, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_FillRect(target, nullptr, 0xFF406080u);
  for (int y = 0; y < figure->h; ++y)
    for (int x = 0; x < figure->w; ++x) {
      const int lx = x / scale, ly = y / scale, dx = lx - 16, dy = ly - 22;
      const int body = dx * dx * 4 + dy * dy, sx = lx - 16, sy = ly - 44;
      Uint32 p = 0;
      if (body <= 360)
        p = 0xFF000000u | static_cast<Uint32>(lx * 8) << 16 | static_cast<Uint32>(ly * 5) << 8;
      else if (body <= 440)
        p = 0xFF201810u;  // the outline
      else if (sx * sx + sy * sy * 9 <= 60)
        p = 0x50000000u;  // the shadow
      if (body <= 440 && (lx * 7 + ly * 3) % 61 == 0) p = 0xA0203040u;
      reinterpret_cast<Uint32*>(static_cast<Uint8*>(figure->pixels) + y * figure->pitch)[x] = p;
    }
  std::optional<q::RunCodedImage> coded = q::RunCodedImage::Code(*figure, target->format->format);
  SDL_SetSurfaceBlendMode(figure, SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceRLE(figure, 1);
  const bool own = state.range(1) != 0;
  const SDL_Rect whole{0, 0, w, h};
  for (auto _ : state) {
    for (int i = 0; i < 250; ++i) {
      SDL_Rect at{(i % 20) * w / 20 - 8 * scale, (i / 20) * h / 13 - 10 * scale, figure->w,
                  figure->h};
      if (own)
        coded->Blit(*target, at.x, at.y, whole);
      else
        SDL_BlitSurface(figure, nullptr, target, &at);
    }
    benchmark::ClobberMemory();
  }
  SDL_FreeSurface(figure);
  SDL_FreeSurface(target);
}
BENCHMARK(BM_FigureBlits)
    ->ArgNames({"scale", "own"})
    ->ArgsProduct({{2, 4}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
