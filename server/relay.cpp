// The position relay.
//
// Trust: a report is believed only for a nickname that is logged in on the game server from the
// same IP address the datagram comes from, and only from the port of its first report after that
// login; another port of the address takes over once that one has been silent for a few seconds
// (a NAT that rebinds), and gets the full set of records at most every 10 s. Others are dropped
// and their sender hears nothing. Only clients with a believed report receive anything, at the
// address and port their reports come from, always from the relay's own socket.
//
// Interest: a client hears only the players on the map its own player is on, by the maps of the
// world layout; players between maps hear one another only. A player who changes maps is heard
// on the new map from the next tick on, and no longer on the old one. Without a layout every
// client hears every player. Within a map, a client hears the players near it (15 units each
// way across, 10.6 up and down: a 2560×1440 screen and a margin) whenever they move, and every
// other player of the map once a second.
//
// Sending: on a fixed tick of 100 ms (10 Hz), not in answer to each datagram, so the output does
// not grow with how fast a client sends. Each tick every known client gets the records of the
// players near it who moved since the last tick, plus those of its map whose record has not
// gone out for 1 s, so a standing or distant player is repeated once a second. A client heard
// for the first time (or from a new port, or on a new map) gets every record of its map at its
// next tick. Each client's own record is included; its client skips it.
//
// Records: three lines "nickname\nx,y,z\nage\n", the position rewritten to the bare form with two
// decimals and a point, the third line the milliseconds since the player was last heard. Records
// are grouped into datagrams of at most 1200 bytes; a record never spans two datagrams. All of
// a client's datagrams of a tick but the last are filled with line feeds to the same length,
// so that the kernel can cut them from one message (UDP segmentation offload).
//
// Forgetting: a player silent for 10 s is forgotten, and at once when the game server no longer
// has that nickname logged in from that address (logout, disconnection, login elsewhere).
#include "relay.hpp"

#include <pthread.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <asio/post.hpp>

#include <filesystem>

#include "log.hpp"
#include "protocol/position.hpp"

namespace quendrith::server {

Relay::Relay(asio::io_context& io, const asio::ip::udp::endpoint& listen, const Presence& presence,
             Settings settings)
    : socket_(io), timer_(io), presence_(presence), settings_(settings), table_(settings.table) {
  socket_.open(listen.protocol());
  socket_.bind(listen);
  std::error_code ignored;
  socket_.set_option(asio::socket_base::send_buffer_size(4 << 20), ignored);
  socket_.set_option(asio::socket_base::receive_buffer_size(4 << 20), ignored);
  socket_.non_blocking(true);
  port_ = socket_.local_endpoint().port();
  sender_ = std::make_unique<RelaySender>(socket_.native_handle(), settings_.segmentation);
  players_by_map_.assign(maps() + 1, 0);
}

std::size_t Relay::maps() const {
  return settings_.world ? settings_.world->maps().size() : 0;
}

void Relay::start() {
  // Named for whoever reads the server's threads (top -H, /proc).
  asio::post(socket_.get_executor(), [] { pthread_setname_np(pthread_self(), "relay"); });
  receive();
  next_tick_ = RelayTable::Clock::now() + settings_.tick;
  schedule_tick();
}

void Relay::stop() {
  stopped_ = true;
  std::error_code ignored;
  timer_.cancel();
  socket_.close(ignored);
}

void Relay::receive() {
  socket_.async_wait(asio::ip::udp::socket::wait_read, [this](const std::error_code& error) {
    if (stopped_ || error == asio::error::operation_aborted) return;
    std::array<iovec, kReadBatch> parts{};
    std::array<mmsghdr, kReadBatch> messages{};
    for (std::size_t i = 0; i < kReadBatch; ++i) {
      parts[i] = {buffers_.data() + i * kReportLimit, kReportLimit};
      messages[i].msg_hdr.msg_iov = &parts[i];
      messages[i].msg_hdr.msg_iovlen = 1;
      messages[i].msg_hdr.msg_name = senders_[i].data();
      messages[i].msg_hdr.msg_namelen = static_cast<socklen_t>(senders_[i].capacity());
    }
    // Take everything that has queued up (within reason), then wait again.
    for (int round = 0; round < 8; ++round) {
      const int n =
          ::recvmmsg(socket_.native_handle(), messages.data(), kReadBatch, MSG_DONTWAIT, nullptr);
      if (n <= 0) break;  // nothing left, or an ICMP error from an earlier send
      counters_.datagrams_in.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
      for (int i = 0; i < n; ++i) {
        auto& m = messages[static_cast<std::size_t>(i)];
        senders_[static_cast<std::size_t>(i)].resize(m.msg_hdr.msg_namelen);
        handle(std::string_view(buffers_.data() + static_cast<std::size_t>(i) * kReportLimit,
                                m.msg_len),
               (m.msg_hdr.msg_flags & MSG_TRUNC) != 0 || m.msg_len >= kReportLimit,
               senders_[static_cast<std::size_t>(i)]);
        m.msg_hdr.msg_namelen =
            static_cast<socklen_t>(senders_[static_cast<std::size_t>(i)].capacity());
      }
      if (static_cast<std::size_t>(n) < kReadBatch) break;
    }
    receive();
  });
}

void Relay::handle(std::string_view datagram, bool cut, const asio::ip::udp::endpoint& from) {
  const auto report = cut ? std::nullopt : q::protocol::ReadPositionReport(datagram);
  if (!report) {
    counters_.reports_refused.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  const auto online = presence_.find(report->nickname);
  bool believed = online && online->address == plain_address(from.address());
  if (believed) {
    const RelayTable::MapIndex map =
        settings_.world ? settings_.world->map_at(report->x, report->y) : std::nullopt;
    believed = table_.report(report->nickname, from, {report->x, report->y, report->z}, map,
                             RelayTable::Clock::now(), online->login);
  }
  if (believed) return;
  const auto refused = counters_.reports_refused.fetch_add(1, std::memory_order_relaxed) + 1;
  if (refused % 1000 == 1 && log_enabled(LogLevel::debug)) {
    log_debug("relay: report for " + printable(report->nickname) + " from " +
              from.address().to_string() + ":" + std::to_string(from.port()) + " not believed (" +
              std::to_string(refused) + " refused so far)");
  }
}

void Relay::schedule_tick() {
  timer_.expires_at(next_tick_);
  timer_.async_wait([this](const std::error_code& error) {
    if (stopped_ || error) return;
    on_tick();
    schedule_tick();
  });
}

void Relay::on_tick() {
  const auto now = RelayTable::Clock::now();
  next_tick_ += settings_.tick;
  if (next_tick_ < now) next_tick_ = now + settings_.tick;  // fell behind: do not bunch up
  table_.sweep(now, [this](const std::string& nickname, const asio::ip::udp::endpoint& from) {
    const auto online = presence_.address_of(nickname);
    return online && *online == plain_address(from.address());
  });
  const RelaySender::Result sent = sender_->send(table_.tick(now));
  const auto busy = RelayTable::Clock::now() - now;
  counters_.tick_busy_ns.fetch_add(
      static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(busy).count()),
      std::memory_order_relaxed);
  if (busy > settings_.tick) note_late_tick(busy);
  counters_.datagrams_out.fetch_add(sent.datagrams, std::memory_order_relaxed);
  counters_.bytes_out.fetch_add(sent.bytes, std::memory_order_relaxed);
  counters_.datagrams_dropped.fetch_add(sent.failed, std::memory_order_relaxed);
  counters_.ticks.fetch_add(1, std::memory_order_relaxed);
  if (sent.failed > 0) note_send_failures(sent);
  auto counts = table_.players_by_map(maps());
  std::lock_guard lock(players_by_map_mutex_);
  players_by_map_.swap(counts);
}

std::vector<std::size_t> Relay::players_by_map() const {
  std::lock_guard lock(players_by_map_mutex_);
  return players_by_map_;
}

std::vector<std::pair<std::string, std::string>> Relay::player_maps() const {
  std::vector<std::pair<std::string, std::string>> named;
  for (auto& [nickname, map] : table_.player_maps()) {
    std::string name;
    if (map && *map < maps()) {
      name = std::filesystem::path(settings_.world->maps()[*map].name).stem().string();
    }
    named.emplace_back(std::move(nickname), std::move(name));
  }
  return named;
}

// Positions then reach their clients late, and successive ones of a player fold into one.
void Relay::note_late_tick(RelayTable::Clock::duration busy) {
  const auto late = counters_.late_ticks.fetch_add(1, std::memory_order_relaxed) + 1;
  const auto now = RelayTable::Clock::now();
  if (now - last_late_log_ < std::chrono::seconds(10)) return;
  last_late_log_ = now;
  log_warn("relay: a tick took " +
           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(busy).count()) +
           " ms, more than the " + std::to_string(settings_.tick.count()) + " ms between ticks (" +
           std::to_string(late) + " late ticks so far, " + std::to_string(table_.size()) +
           " players)");
}

void Relay::note_send_failures(const RelaySender::Result& sent) {
  const std::uint64_t before = send_failures_;
  send_failures_ += sent.failed;
  if (before / 10000 != send_failures_ / 10000 || before == 0) {
    log_warn("relay: sending failed: " + sent.first_error.message() + " (" +
             std::to_string(send_failures_) + " failures so far)");
  }
}

}  // namespace quendrith::server
