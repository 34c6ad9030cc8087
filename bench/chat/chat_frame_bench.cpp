// The client's frame with a long chat: the real world scene at 1280×720 in software after 10 000
// world-channel messages, with the big chat window open and closed, each channel keeping its
// default 200 messages or all 10 000. Frames without news, and frames in which one more message
// arrives for the channel shown (the big window is rebuilt from the stored history).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "chat/chat.hpp"
#include "engine/core/engine.hpp"
#include "engine/platform/offscreen.hpp"
#include "engine/render/render_target.hpp"
#include "engine/render/world_renderer.hpp"
#include "engine/services/log.hpp"
#include "engine/text/font.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/text.hpp"
#include "engine/ui/ui_renderer.hpp"
#include "scenes/scenes.hpp"
#include "world/hud/ui_manager.hpp"

namespace {

constexpr int kReceived = 10000;

std::string Line(int i) {
  return "第" + std::to_string(i) + "条：今天一起去松风岭打怪吧，带上药";
}

struct ChatWorld {
  std::unique_ptr<q::text::FontLibrary> fonts;
  q::Engine engine{{.fixedStep = 1.0 / 120}};
  q::EventSystem events{engine};
  q::OffscreenTarget target{1280, 720};
  q::WorldRenderer world;
  q::UiRenderer ui;
  std::unique_ptr<q::Presenter> presenter;
  q::Chat* chat = nullptr;
  int next = kReceived;

  ChatWorld(int stored, bool open) {
    q::Log::SetQuiet(true);
    std::string error;
    fonts = q::text::FontLibrary::Open(error);
    q::Text::SetMetrics(fonts.get());
    target.renderer().SetFonts(fonts.get());
    engine.input().screenWidth = 1280;
    engine.input().screenHeight = 720;
    q::scenes::RegisterScenes(engine);
    engine.LoadSceneNow(1);
    engine.RunFrame();
    if (auto* ann = q::UIManager::instance->announcement.get()) ann->SetActive(false);
    chat = q::Chat::instance;
    chat->maxStoredMessages = stored;
    // Received before a channel is shown, as the history of a long session.
    for (int i = 0; i < kReceived; ++i)
      chat->OnMessages("世", {{"侠客" + std::to_string(i % 200), Line(i), false}});
    chat->SelectWorldChannel();
    if (open) chat->openChat();
    presenter = std::make_unique<q::Presenter>(target, [this](q::Renderer2D& r) {
      world.Draw(r);
      ui.Draw(r);
    });
    presenter->Attach(engine);
    engine.RunFrame();
  }
  ~ChatWorld() {
    engine.render = nullptr;
    q::Text::SetMetrics(nullptr);
  }
};

void Report(benchmark::State& state, const ChatWorld& w) {
  state.counters["stored"] = static_cast<double>(w.chat->LookUpChannel("世")->MessageCount());
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Args: messages each channel keeps, window open (1) or closed (0).
void BM_ChatFrame(benchmark::State& state) {
  ChatWorld w(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) w.engine.RunFrame();
  Report(state, w);
}
BENCHMARK(BM_ChatFrame)
    ->Args({q::Chat::kDefaultStoredMessages, 0})
    ->Args({q::Chat::kDefaultStoredMessages, 1})
    ->Args({kReceived, 0})
    ->Args({kReceived, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_ChatFrameWithAMessage(benchmark::State& state) {
  ChatWorld w(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    w.chat->OnMessages("世", {{"新来的", Line(w.next), false}});
    ++w.next;
    w.engine.RunFrame();
  }
  Report(state, w);
}
BENCHMARK(BM_ChatFrameWithAMessage)
    ->Args({q::Chat::kDefaultStoredMessages, 0})
    ->Args({q::Chat::kDefaultStoredMessages, 1})
    ->Args({kReceived, 0})
    ->Args({kReceived, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// Only the arrival, without the frame.
void BM_ChatMessageOnly(benchmark::State& state) {
  ChatWorld w(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    w.chat->OnMessages("世", {{"新来的", Line(w.next), false}});
    ++w.next;
  }
  Report(state, w);
}
BENCHMARK(BM_ChatMessageOnly)
    ->Args({q::Chat::kDefaultStoredMessages, 0})
    ->Args({kReceived, 0})
    ->Args({kReceived, 1})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
