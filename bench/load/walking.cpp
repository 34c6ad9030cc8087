#include "walking.hpp"

#include <sys/socket.h>

#include <ctime>
#include <string>

namespace quendrith::load {
namespace {

// The client's third line: its local date and time; the relay does not read it.
const std::string& time_text() {
  static std::time_t shown = 0;
  static std::string text;
  const std::time_t now = std::time(nullptr);
  if (now != shown) {
    char buffer[32];
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
    text = buffer;
    shown = now;
  }
  return text;
}

}  // namespace

std::int64_t nanoseconds(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

DelayBook::DelayBook(int players, int steps)
    : steps_(steps),
      times_(std::make_unique<std::atomic<std::int64_t>[]>(static_cast<std::size_t>(players) *
                                                           static_cast<std::size_t>(steps))),
      first_(std::make_unique<std::atomic<std::int64_t>[]>(static_cast<std::size_t>(players))) {}

WalkActivity::WalkActivity(const LoopWalk& walk, int udp_fd, const sockaddr_in& relay,
                           DelayBook& book, long long& reports_sent)
    : walk_(walk), udp_fd_(udp_fd), relay_(relay), book_(book), reports_sent_(reports_sent) {}

void WalkActivity::on_tick(SimPlayer& player, Clock::time_point /*now*/) {
  long long x = 0, y = 0;
  walk_.at(step_, x, y);
  const std::string report = position_report(player.nickname(), x, y, time_text());
  const int slot = static_cast<int>(step_ % walk_.steps());
  // Noted before the send, so that no delivery can come back before its time is known.
  const std::int64_t now = nanoseconds(Clock::now());
  // The first report goes out at sign-in, the others at the player's phase, 100 ms apart.
  if (step_ == 1) book_.first(player.index(), now - 100'000'000);
  book_.sent(player.index(), slot, now);
  ::sendto(udp_fd_, report.data(), report.size(), 0, reinterpret_cast<const sockaddr*>(&relay_),
           sizeof relay_);
  ++reports_sent_;
  ++step_;
}

}  // namespace quendrith::load
