// A client under a stream of relay datagrams full of new names: the real world scene, drawn in
// software at 1280×720 on the real clock, with a thread of this program standing in for the
// position relay on loopback. Prints the longest gap between frames, the memory the process
// holds and the avatars it keeps.
//
//   relay_flood [--seconds 60] [--rate 2000] [--names 50] [--stop-above-mib 4096]
//               [--give-up-after 30]
//
// --rate: datagrams a second (0: as fast as the socket takes them); --names: records in each,
// every one a name never sent before. A watch thread ends the run early (with what it saw) once
// the process holds more than --stop-above-mib, or no frame has ended for --give-up-after
// seconds, so a client that cannot cope neither takes the machine down nor hangs the run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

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
#include "world/movement/other_player_position_sync.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kib = 0;
      status >> kib;
      return kib / 1024;
    }
    std::getline(status, key);
  }
  return 0;
}

struct Options {
  double seconds = 60;
  double rate = 2000;
  int names = 50;
  double stopAboveMiB = 4096;
  double giveUpAfter = 30;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const double value = std::atof(argv[i + 1]);
    if (key == "--seconds")
      o.seconds = value;
    else if (key == "--rate")
      o.rate = value;
    else if (key == "--names")
      o.names = static_cast<int>(value);
    else if (key == "--stop-above-mib")
      o.stopAboveMiB = value;
    else if (key == "--give-up-after")
      o.giveUpAfter = value;
    else
      return false;
  }
  return argc % 2 == 1 && o.seconds > 0 && o.names > 0;
}

// The stand-in relay: learns the client's port from its first report, then sends datagrams of
// records with names never sent before until told to stop.
class FloodRelay {
 public:
  explicit FloodRelay(const Options& o) : options_(o) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    timeval wait{0, 200000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  ~FloodRelay() {
    Stop();
    ::close(fd_);
  }
  unsigned short port() const { return port_; }
  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::uint64_t datagrams() const { return datagrams_; }
  std::uint64_t names() const { return names_; }

 private:
  void Run() {
    char buffer[2048];
    sockaddr_in client{};
    socklen_t len = sizeof client;
    while (!stop_) {
      if (::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&client), &len) > 0)
        break;
    }
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> cjk(0x4E00, 0x9FA5), length(2, 7), coordinate(-40, 40);
    const auto start = Clock::now();
    std::uint64_t serial = 0;
    while (!stop_) {
      std::string d;
      for (int i = 0; i < options_.names; ++i) {
        // A name of 2 to 7 characters, made unique by the serial number at its end.
        std::string name;
        for (int k = length(rng) - 1; k > 0; --k) {
          const auto cp = static_cast<char32_t>(cjk(rng));
          name += static_cast<char>(0xE0 | (cp >> 12));
          name += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
          name += static_cast<char>(0x80 | (cp & 0x3F));
        }
        name += std::to_string(serial++);
        d += name + "\n" + std::to_string(coordinate(rng)) + ".00," +
             std::to_string(coordinate(rng)) + ".00,0.00\n0\n";
      }
      ::sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&client), len);
      ++datagrams_;
      names_ += static_cast<std::uint64_t>(options_.names);
      if (options_.rate > 0) {
        const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(datagrams_ / options_.rate));
        std::this_thread::sleep_until(due);
      }
    }
  }

  Options options_;
  int fd_ = -1;
  unsigned short port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> datagrams_{0}, names_{0};
};

int Avatars(q::Engine& engine) {
  int n = 0;
  for (auto& root : engine.roots())
    if (root->GetComponent<q::OtherPlayerPositionSync>()) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: relay_flood [--seconds S] [--rate N] [--names N] "
                 "[--stop-above-mib M] [--give-up-after S]\n");
    return 2;
  }
  q::Log::SetQuiet(true);
  FloodRelay relay(o);
  const std::string relayAddress = "127.0.0.1:" + std::to_string(relay.port());
  ::setenv("QUENDRITH_RELAY", relayAddress.c_str(), 1);
  std::string pattern =
      (std::filesystem::temp_directory_path() / "quendrith-flood-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  ::setenv("QUENDRITH_DATA_DIR", pattern.c_str(), 1);
  // No game server: the link fails at once on a closed loopback port.
  ::setenv("QUENDRITH_SERVER", "127.0.0.1:1", 1);

  std::string error;
  auto fonts = q::text::FontLibrary::Open(error);
  q::Text::SetMetrics(fonts.get());
  {
    q::Engine engine;
    q::EventSystem events(engine);
    engine.input().screenWidth = 1280;
    engine.input().screenHeight = 720;
    q::OffscreenTarget target(1280, 720);
    target.renderer().SetFonts(fonts.get());
    q::WorldRenderer world;
    q::UiRenderer ui;
    q::Presenter presenter(target, [&](q::Renderer2D& r) {
      world.Draw(r);
      ui.Draw(r);
    });
    presenter.Attach(engine);
    q::scenes::RegisterScenes(engine);
    engine.LoadSceneNow(1);
    for (int i = 0; i < 30; ++i) {  // settled, the player sending its reports
      engine.RunFrame();
      engine.WaitForNextFrame();
    }
    const double before = ResidentMiB();
    relay.Start();
    std::vector<double> gaps;
    std::atomic<double> peak{before};
    const auto start = Clock::now();
    std::atomic<Clock::rep> lastFrame{start.time_since_epoch().count()};
    std::atomic<bool> done{false};
    // Watches from outside the frames: a frame that never ends is seen too.
    std::thread watch([&] {
      while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        peak = std::max(peak.load(), ResidentMiB());
        const double open = std::chrono::duration<double>(
                                Clock::now() - Clock::time_point(Clock::duration(lastFrame.load())))
                                .count();
        if (peak > o.stopAboveMiB || open > o.giveUpAfter) {
          std::printf(
              "seconds=%.1f datagrams=%llu names=%llu frames=%zu frame_gap_max_ms>=%.0f "
              "rss_before_MiB=%.0f rss_peak_MiB=%.0f stopped=%s\n",
              std::chrono::duration<double>(Clock::now() - start).count(),
              static_cast<unsigned long long>(relay.datagrams()),
              static_cast<unsigned long long>(relay.names()), gaps.size(), open * 1000, before,
              peak.load(), peak > o.stopAboveMiB ? "over_memory_limit" : "no_frame_for_too_long");
          std::fflush(stdout);
          std::_Exit(3);
        }
      }
    });
    auto last = start;
    while (Clock::now() - start < std::chrono::duration<double>(o.seconds)) {
      engine.RunFrame();
      engine.WaitForNextFrame();
      const auto now = Clock::now();
      lastFrame = now.time_since_epoch().count();
      gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    }
    done = true;
    watch.join();
    relay.Stop();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    peak = std::max(peak.load(), ResidentMiB());
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const double worst = sorted.empty() ? 0 : sorted.back();
    const double p99 = sorted.empty() ? 0 : sorted[sorted.size() * 99 / 100];
    std::printf(
        "seconds=%.1f datagrams=%llu names=%llu frames=%zu fps=%.0f frame_gap_max_ms=%.1f "
        "frame_gap_p99_ms=%.1f rss_before_MiB=%.0f rss_peak_MiB=%.0f avatars=%d\n",
        seconds, static_cast<unsigned long long>(relay.datagrams()),
        static_cast<unsigned long long>(relay.names()), gaps.size(), gaps.size() / seconds, worst,
        p99, before, peak.load(), Avatars(engine));
    engine.render = nullptr;
  }
  q::Text::SetMetrics(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
  return 0;
}
