// Frame cost of the world scene's update (no rendering) with remote avatars walking: the
// passes over the relay's datagrams and the avatars' steps toward their targets.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/animator.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/text.hpp"
#include "protocol/position.hpp"
#include "session/session.hpp"
#include "world/camera/player_camera.hpp"
#include "world/hud/ui_manager.hpp"
#include "world/movement/move_and_position_sync.hpp"
#include "world/movement/other_player_position_sync.hpp"

namespace {

constexpr int kFrameRate = 120;     // the game's target
constexpr double kRelayTick = 0.1;  // the relay sends every 0.1 s
constexpr std::size_t kDatagramLimit = 1200;

// A loopback socket the player's datagrams go to; nobody reads it.
struct Sink {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  unsigned short port = 0;
  Sink() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Sink() { ::close(fd); }
};

// One relay tick: every player's record, as the relay groups them (whole records, at most
// 1200 bytes a datagram). Players walk circles of radius 3 around their own spot.
std::vector<std::string> RelayTick(int players, double t) {
  std::vector<std::string> datagrams(1);
  for (int i = 0; i < players; ++i) {
    double angle = t * 0.5 + i;
    double x = (i % 20) * 8 + 3 * std::cos(angle);
    double y = (i / 20) * 8 + 3 * std::sin(angle);
    std::string record;
    q::protocol::AppendPositionRecord(record, "玩家" + std::to_string(i),
                                      q::protocol::BarePosition(x, y, 0), i % 1000);
    if (datagrams.back().size() + record.size() > kDatagramLimit) datagrams.emplace_back();
    datagrams.back() += record;
  }
  return datagrams;
}

struct WorldScene {
  q::Engine engine{{.fixedStep = 1.0 / kFrameRate}};
  q::UIManager ui;
  std::string nickname = "本地玩家";
  Sink sink;
  q::GameObject avatarTemplate{"OtherPlayer"};
  q::MoveAndPositionSync* move = nullptr;

  WorldScene() {
    q::Log::SetQuiet(true);
    q::UIManager::instance = &ui;
    q::Session::Current().SignIn("account", nickname);
    ui.movingMode = q::UIManager::MovingMode::DirectionButtons;
    ui.direction = {1, 0};
    ui.isMovingBtnUp = false;
    engine.CreateObject("Main Camera").AddComponent<q::PlayerCamera>();

    auto& sync = avatarTemplate.AddComponent<q::OtherPlayerPositionSync>();
    sync.speed = 3;
    sync.animator = q::Ref<q::Animator>(avatarTemplate.AddComponent<q::Animator>());
    auto label = std::make_unique<q::GameObject>("NameLabel");
    label->AddComponent<q::Text>();
    avatarTemplate.AddChild(std::move(label));

    auto& player = engine.CreateObject(nickname);
    move = &player.AddComponent<q::MoveAndPositionSync>();
    move->speed = 5;
    move->frequency = static_cast<float>(kRelayTick);
    move->serverIP = "127.0.0.1";
    move->serverPort = sink.port;
    move->animator = q::Ref<q::Animator>(player.AddComponent<q::Animator>());
    move->otherPlayerPrefab = q::Ref<q::GameObject>(avatarTemplate);
  }
  ~WorldScene() {
    q::UIManager::instance = nullptr;
    q::Session::Current().SignOut();
  }
  void Feed(const std::vector<std::string>& datagrams) {
    for (auto& d : datagrams) move->receivedDatagrams().Push(d);
  }
};

// One frame of the world with `players` remote avatars walking; the relay's records come in
// every 0.1 s and are handled in the pass of the same period.
void BM_WorldFrameWithWalkingAvatars(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  WorldScene scene;
  // Ticks prepared ahead, so that the measured frames only handle them.
  std::vector<std::vector<std::string>> ticks;
  for (int k = 0; k < 64; ++k) ticks.push_back(RelayTick(players, k * kRelayTick));
  scene.Feed(ticks[0]);
  for (int i = 0; i < kFrameRate; ++i) scene.engine.RunFrame();  // avatars made and started

  const int framesPerTick = static_cast<int>(std::lround(kRelayTick * kFrameRate));
  std::size_t frame = 0, tick = 1;
  for (auto _ : state) {
    if (frame++ % framesPerTick == 0) scene.Feed(ticks[tick++ % ticks.size()]);
    scene.engine.RunFrame();
  }
  state.counters["avatars"] = static_cast<double>(scene.engine.roots().size() - 2);
  state.counters["frames/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorldFrameWithWalkingAvatars)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

// One pass over a relay tick of `players` records whose avatars all exist.
void BM_DealPositionInfoPass(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  WorldScene scene;
  scene.Feed(RelayTick(players, 0));
  scene.engine.RunFrame();
  auto tickA = RelayTick(players, 1), tickB = RelayTick(players, 2);
  bool flip = false;
  for (auto _ : state) {
    scene.Feed((flip = !flip) ? tickA : tickB);
    scene.move->DealPositionInfoOnce();
  }
  state.counters["records/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * players, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DealPositionInfoPass)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
