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
// client hears every player.
//
// Sending: on a fixed tick of 100 ms (10 Hz), not in answer to each datagram, so the output does
// not grow with how fast a client sends. Each tick every known client gets the records of the
// players on its map who moved since their record last went out, plus those whose record has
// not gone out for 1 s, so a standing player is repeated once a second. A client heard for the
// first time (or from a new port, or on a new map) gets every record of its map at its next
// tick. Each client's own record is included; its client skips it.
//
// Records: three lines "nickname\nx,y,z\nage\n", the position rewritten to the bare form with two
// decimals and a point, the third line the milliseconds since the player was last heard. Records
// are grouped into datagrams of at most 1200 bytes; a record never spans two datagrams.
//
// Forgetting: a player silent for 10 s is forgotten, and at once when the game server no longer
// has that nickname logged in from that address (logout, disconnection, login elsewhere).
#include "relay.hpp"

#if defined(__linux__)
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <future>
#include <vector>
#endif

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
  players_by_map_.assign(maps() + 1, 0);
}

std::size_t Relay::maps() const {
  return settings_.world ? settings_.world->maps().size() : 0;
}

void Relay::start() {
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
    // Take everything that has queued up, then wait again.
    for (int i = 0; i < 256; ++i) {
      std::error_code e;
      const std::size_t n = socket_.receive_from(asio::buffer(buffer_), from_, 0, e);
      if (e == asio::error::would_block || e == asio::error::try_again) break;
      if (e) continue;  // an ICMP error from an earlier send; nothing to read
      counters_.datagrams_in.fetch_add(1, std::memory_order_relaxed);
      handle(n, from_);
    }
    receive();
  });
}

void Relay::handle(std::size_t size, const asio::ip::udp::endpoint& from) {
  if (size >= buffer_.size()) {  // longer than any report; cut by the buffer
    counters_.reports_refused.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  const auto report = q::protocol::ReadPositionReport(std::string_view(buffer_.data(), size));
  if (!report) {
    counters_.reports_refused.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  const auto online = presence_.find(report->nickname);
  bool believed = online && online->address == plain_address(from.address());
  if (believed) {
    const RelayTable::MapIndex map =
        settings_.world ? settings_.world->map_at(report->x, report->y) : std::nullopt;
    believed = table_.report(report->nickname, from,
                             q::protocol::BarePosition(report->x, report->y, report->z), map,
                             RelayTable::Clock::now(), online->login);
  }
  if (!believed) counters_.reports_refused.fetch_add(1, std::memory_order_relaxed);
  if (!believed && ++refused_ % 1000 == 1 && log_enabled(LogLevel::debug)) {
    log_debug("relay: report for " + printable(report->nickname) + " from " +
              from.address().to_string() + ":" + std::to_string(from.port()) + " not believed (" +
              std::to_string(refused_) + " so far)");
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
  send_all(table_.tick(now));
  counters_.ticks.fetch_add(1, std::memory_order_relaxed);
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

#if defined(__linux__)
namespace {

// Sends every datagram to every receiver of `sends` whose index modulo `stride` is `share`,
// batching them into few system calls. Returns the error of each datagram that failed.
std::vector<std::error_code> send_share(int fd, const std::vector<RelayTable::Outgoing>& sends,
                                        std::size_t share, std::size_t stride) {
  constexpr std::size_t kBatch = 256;
  std::vector<std::error_code> failures;
  std::vector<mmsghdr> batch;
  std::vector<iovec> parts;
  batch.reserve(kBatch);
  parts.reserve(kBatch);
  auto flush = [&] {
    std::size_t done = 0;
    while (done < batch.size()) {
      const int n = ::sendmmsg(fd, batch.data() + done, static_cast<unsigned>(batch.size() - done),
                               MSG_DONTWAIT);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (errno != EINTR) {
        failures.emplace_back(errno, std::system_category());
        ++done;  // the datagram that failed is dropped; the rest still go
      }
    }
    batch.clear();
    parts.clear();
  };
  std::size_t index = 0;
  for (const auto& outgoing : sends) {
    for (const auto& receiver : outgoing.receivers) {
      if (index++ % stride != share) continue;
      for (const auto& datagram : outgoing.datagrams) {
        parts.push_back(iovec{const_cast<char*>(datagram.data()), datagram.size()});
        mmsghdr message{};
        message.msg_hdr.msg_name = const_cast<sockaddr*>(receiver.data());
        message.msg_hdr.msg_namelen = static_cast<socklen_t>(receiver.size());
        message.msg_hdr.msg_iov = &parts.back();
        message.msg_hdr.msg_iovlen = 1;
        batch.push_back(message);
        if (batch.size() == kBatch) flush();
      }
    }
  }
  flush();
  return failures;
}

}  // namespace

// At 1 000 players a tick sends some 25 000 datagrams, and on loopback the kernel's delivery of
// each one runs in the sending thread; a large tick is spread over a few threads.
void Relay::send_all(const std::vector<RelayTable::Outgoing>& sends) {
  std::size_t total = 0, bytes = 0;
  for (const auto& o : sends) {
    total += o.receivers.size() * o.datagrams.size();
    for (const auto& d : o.datagrams) bytes += o.receivers.size() * d.size();
  }
  const std::size_t threads = std::min<std::size_t>(kMaxSendThreads, 1 + total / 4096);
  const int fd = socket_.native_handle();
  std::vector<std::future<std::vector<std::error_code>>> helpers;
  for (std::size_t share = 1; share < threads; ++share) {
    helpers.push_back(
        std::async(std::launch::async, send_share, fd, std::cref(sends), share, threads));
  }
  std::size_t failed = 0;
  for (const auto& e : send_share(fd, sends, 0, threads)) {
    note_send_failure(e);
    ++failed;
  }
  for (auto& helper : helpers) {
    for (const auto& e : helper.get()) {
      note_send_failure(e);
      ++failed;
    }
  }
  counters_.datagrams_out.fetch_add(total - failed, std::memory_order_relaxed);
  counters_.bytes_out.fetch_add(bytes, std::memory_order_relaxed);  // failures are few and small
}
#else
void Relay::send_all(const std::vector<RelayTable::Outgoing>& sends) {
  for (const auto& outgoing : sends) {
    for (const auto& receiver : outgoing.receivers) {
      for (const auto& datagram : outgoing.datagrams) {
        std::error_code e;
        socket_.send_to(asio::buffer(datagram), receiver, 0, e);
        if (e) {
          note_send_failure(e);
        } else {
          counters_.datagrams_out.fetch_add(1, std::memory_order_relaxed);
          counters_.bytes_out.fetch_add(datagram.size(), std::memory_order_relaxed);
        }
      }
    }
  }
}
#endif

void Relay::note_send_failure(const std::error_code& error) {
  counters_.datagrams_dropped.fetch_add(1, std::memory_order_relaxed);
  if (++send_failures_ % 10000 == 1) {
    log_warn("relay: sending failed: " + error.message() + " (" + std::to_string(send_failures_) +
             " failures so far)");
  }
}

}  // namespace quendrith::server
