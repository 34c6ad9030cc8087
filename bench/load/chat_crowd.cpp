/*
 * Keeps the players' chat connections on a few epoll threads and measures how long a room message
 * takes to reach the others. join() queues a player for one worker and wakes it; run() then opens
 * the socket, on_event() feeds what arrives to the XMPP session, and once the rooms are joined a
 * timer heap drives publish(). A connection and its figures belong to one thread and need no lock.
 * The threads share the pending lists, atomic counters and the sent_ table, where a receiver looks
 * up when a message left. stop() joins the threads before it sums their figures.
 */
#include "chat_crowd.hpp"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <queue>
#include <thread>

#include "sources.hpp"
#include "walking.hpp"
#include "xmpp_session.hpp"

namespace quendrith::load {
namespace {

// Epoll tag of the eventfd; the other tags are indexes into Worker::connections, which stay far
// below it.
constexpr std::uint32_t kWake = UINT32_MAX;

// The first message of a player comes at a phase of its own within the interval.
double phase_of(int player) {
  // The hash depends on the player number alone, so a player gets the same phase in every run,
  // from 0 up to but not including 1.
  std::uint64_t v = static_cast<std::uint64_t>(player) * 0x9e3779b97f4a7c15ull;
  v ^= v >> 31;
  return static_cast<double>(v % 1'000'000) / 1e6;
}

Clock::duration seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

}  // namespace

struct ChatCrowd::Connection {
  int player = -1;
  int fd = -1;
  bool connecting = true;
  bool joined = false;
  bool dead = false;
  XmppSession session;
  std::string outbox;
  Clock::time_point asked{};
  long long sequence = 0;
};

struct ChatCrowd::Worker {
  struct Pending {
    int player;
    in_addr source;
    std::string nickname, user, token;
    Clock::time_point asked;
  };
  struct Due {
    Clock::time_point at;
    std::uint32_t connection;
    // With std::greater this puts the earliest time on top of the heap.
    bool operator>(const Due& o) const { return at > o.at; }
  };

  std::mutex mutex;
  std::vector<Pending> pending;  // guarded by mutex
  int wake = -1;
  int epoll = -1;
  // Entries are not erased while the thread runs, even after a failure: epoll tags and due entries
  // refer to them by index.
  std::vector<std::unique_ptr<Connection>> connections;
  std::priority_queue<Due, std::vector<Due>, std::greater<>> due;
  std::vector<XmppSession::Heard> heard;
  ChatFigures figures;
  std::thread thread;
};

ChatCrowd::ChatCrowd(ChatSettings settings, int players)
    : settings_(std::move(settings)),
      players_(players),
      sent_(std::make_unique<Sent[]>(static_cast<std::size_t>(players) * kSlots)) {
  for (int t = 0; t < std::max(1, settings_.threads); ++t) {
    auto worker = std::make_unique<Worker>();
    worker->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    worker->epoll = epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = kWake;
    epoll_ctl(worker->epoll, EPOLL_CTL_ADD, worker->wake, &ev);
    workers_.push_back(std::move(worker));
  }
  // Started in a second loop because each thread keeps a reference to its element of workers_,
  // which a later push_back could move.
  for (auto& w : workers_) w->thread = std::thread([this, &w] { run(*w); });
}

ChatCrowd::~ChatCrowd() {
  if (!workers_.empty()) stop();
}

void ChatCrowd::join(int player, in_addr source, std::string nickname, std::string user,
                     std::string token, Clock::time_point asked) {
  // The same player lands on the same worker each time. Not to be called after stop(), which
  // leaves workers_ empty and the modulo without a divisor.
  Worker& w = *workers_[static_cast<std::size_t>(player) % workers_.size()];
  {
    std::lock_guard lock(w.mutex);
    w.pending.push_back(
        {player, source, std::move(nickname), std::move(user), std::move(token), asked});
  }
  const std::uint64_t one = 1;
  (void)!write(w.wake, &one, sizeof one);
}

// Gives 0 when the time is no longer known. With 64 slots, message 70 takes slot 6, so from then
// on a late delivery of message 6 finds another sequence there.
std::int64_t ChatCrowd::sent_at(int player, long long sequence) const {
  if (player < 0 || player >= players_ || sequence < 0) return 0;
  const Sent& slot = sent_[static_cast<std::size_t>(player) * kSlots +
                           static_cast<std::size_t>(sequence % kSlots)];
  if (slot.sequence.load(std::memory_order_acquire) != sequence) return 0;
  const std::int64_t ns = slot.ns.load(std::memory_order_relaxed);
  // A later message may have taken the slot meanwhile.
  return slot.sequence.load(std::memory_order_acquire) == sequence ? ns : 0;
}

void ChatCrowd::run(Worker& w) {
  std::vector<epoll_event> events(256);
  while (running_.load(std::memory_order_relaxed)) {
    auto now = Clock::now();
    while (!w.due.empty() && w.due.top().at <= now) {
      const auto d = w.due.top();
      w.due.pop();
      Connection& c = *w.connections[d.connection];
      if (c.dead) continue;
      publish(w, c, now);
      // Counted from the planned time, not from now, so lateness does not add up: due at 0 s with
      // a 60 s interval and reached at 130 s, it publishes three times and is next due at 180 s.
      // The interval must be above zero, or a live connection's entry stays due and the loop never
      // ends.
      w.due.push({d.at + seconds(settings_.interval_s), d.connection});
    }
    int wait_ms = 50;
    if (!w.due.empty()) {
      // Rounded up, since 0.3 ms cut to 0 would spin until the message is due. The 50 ms cap also
      // bounds how long a change of running_ can go unseen.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(w.due.top().at - Clock::now()).count();
      wait_ms = static_cast<int>(std::clamp<long long>(left, 0, 50));
    }
    const int n = epoll_wait(w.epoll, events.data(), static_cast<int>(events.size()), wait_ms);
    for (int i = 0; i < n; ++i) {
      const auto& ev = events[static_cast<std::size_t>(i)];
      if (ev.data.u32 != kWake) {
        on_event(w, ev.data.u32, ev.events);
        continue;
      }
      // Resets the eventfd, which is level-triggered and would otherwise report again at once. One
      // wake may stand for several joins, so the whole list is taken.
      std::uint64_t count = 0;
      (void)!read(w.wake, &count, sizeof count);
      std::vector<Worker::Pending> fresh;
      {
        std::lock_guard lock(w.mutex);
        fresh.swap(w.pending);
      }
      for (auto& p : fresh) {
        auto c = std::make_unique<Connection>(
            Connection{p.player,
                       -1,
                       true,
                       false,
                       false,
                       XmppSession(std::move(p.user), std::move(p.token), std::move(p.nickname),
                                   settings_.rooms, settings_.domain, settings_.room_domain),
                       {},
                       p.asked,
                       0});
        const auto index = static_cast<std::uint32_t>(w.connections.size());
        w.connections.push_back(std::move(c));
        Connection& conn = *w.connections.back();
        conn.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (conn.fd < 0) {
          fail(w, conn, std::string("socket: ") + std::strerror(errno));
          continue;
        }
        const int one = 1;
        // Without this, Nagle's algorithm could hold back small messages and add to the measured
        // delays.
        setsockopt(conn.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (!bind_source(conn.fd, p.source)) {
          fail(w, conn, "bind " + address_text(p.source) + ": " + std::strerror(errno));
          continue;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port =
            htons(settings_.ports[static_cast<std::size_t>(p.player) % settings_.ports.size()]);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A non-blocking connect normally ends in EINPROGRESS; on_event() learns the outcome from
        // SO_ERROR.
        if (::connect(conn.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
            errno != EINPROGRESS) {
          fail(w, conn, std::string("connect: ") + std::strerror(errno));
          continue;
        }
        epoll_event cev{};
        // Edge-triggered, so on_event() has to read, and flush() to send, until the socket would
        // block; data left behind brings no new event by itself.
        cev.events = EPOLLIN | EPOLLOUT | EPOLLET | EPOLLRDHUP;
        cev.data.u32 = index;
        epoll_ctl(w.epoll, EPOLL_CTL_ADD, conn.fd, &cev);
      }
    }
  }
}

void ChatCrowd::on_event(Worker& w, std::uint32_t index, std::uint32_t events) {
  Connection& c = *w.connections[index];
  if (c.dead) return;
  if (c.connecting && (events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
    int error = 0;
    socklen_t size = sizeof error;
    getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &error, &size);
    if (error != 0) return fail(w, c, std::string("connect: ") + std::strerror(error));
    c.connecting = false;
    c.outbox += c.session.open();
  }
  if (c.connecting) return;
  if (events & EPOLLOUT) flush(w, c);
  if (!(events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR))) return;
  const int refused_before = c.session.refused();
  char buffer[65536];
  bool closed = false;
  for (;;) {
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      w.heard.clear();
      c.outbox += c.session.feed(std::string_view(buffer, static_cast<std::size_t>(n)), w.heard);
      if (!w.heard.empty()) {
        const std::int64_t now = nanoseconds(Clock::now());
        const std::int64_t from = timed_from_.load(std::memory_order_relaxed);
        const std::int64_t to = timed_to_.load(std::memory_order_relaxed);
        for (const auto& h : w.heard) {
          // Skipped because owed leaves out the sender as well.
          if (h.sender == c.player) continue;  // its own echo
          const std::int64_t sent = sent_at(h.sender, h.sequence);
          if (sent == 0 || now < sent) {
            ++w.figures.unplaced;
            continue;
          }
          // The window is tested against the send time, as in publish(), so a timed message heard
          // after the window still counts.
          if (sent >= from && sent < to) w.figures.delays.add(now - sent);
        }
      }
      if (c.session.stage() == XmppSession::Stage::failed) break;
      continue;
    }
    if (n == 0) closed = true;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) closed = true;
    break;
  }
  // Added before the failure returns below, so refusals from a connection that ends here are kept.
  w.figures.refused += static_cast<std::uint64_t>(c.session.refused() - refused_before);
  if (c.session.stage() == XmppSession::Stage::failed) return fail(w, c, c.session.failure());
  if (closed) return fail(w, c, "the chat server closed the connection");
  if (!c.joined && c.session.stage() == XmppSession::Stage::joined) {
    const auto now = Clock::now();
    c.joined = true;
    w.figures.join_s.push_back(std::chrono::duration<double>(now - c.asked).count());
    joined_.fetch_add(1, std::memory_order_relaxed);
    live_.fetch_add(1, std::memory_order_relaxed);
    // Spreads the first messages over one interval: phase 0.25 of 60 s means 15 s after joining.
    w.due.push({now + seconds(phase_of(c.player) * settings_.interval_s), index});
  }
  // The replies gathered while reading must go now, as a writable socket gives no further EPOLLOUT
  // edge.
  flush(w, c);
}

void ChatCrowd::publish(Worker& w, Connection& c, Clock::time_point now) {
  const long long sequence = c.sequence++;
  Sent& slot = sent_[static_cast<std::size_t>(c.player) * kSlots +
                     static_cast<std::size_t>(sequence % kSlots)];
  const std::int64_t ns = nanoseconds(now);
  // No lookup matches -1, as sent_at() turns negative sequences away. The slot is filled before
  // the message is sent, so a fast receiver on another thread can find it.
  slot.sequence.store(-1, std::memory_order_release);
  slot.ns.store(ns, std::memory_order_relaxed);
  slot.sequence.store(sequence, std::memory_order_release);
  if (ns >= timed_from_.load(std::memory_order_relaxed) &&
      ns < timed_to_.load(std::memory_order_relaxed)) {
    ++w.figures.timed_messages;
    w.figures.owed += static_cast<std::uint64_t>(std::max(0, live_.load() - 1));
  }
  c.outbox += c.session.publish("一起闯江湖 " + chat_marker(c.player, sequence));
  flush(w, c);
}

void ChatCrowd::flush(Worker& w, Connection& c) {
  while (c.fd >= 0 && !c.outbox.empty()) {
    const ssize_t n = ::send(c.fd, c.outbox.data(), c.outbox.size(), MSG_NOSIGNAL);
    if (n > 0) {
      c.outbox.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The rest stays in the outbox until EPOLLOUT reports room again.
      return;
    } else if (n < 0 && errno != EINTR) {
      return fail(w, c, std::string("send: ") + std::strerror(errno));
    }
  }
}

// Does nothing the second time. The object stays in place, marked dead, so that later events and
// due entries for it are dropped, and live_ falls only for a player that had raised it.
void ChatCrowd::fail(Worker& w, Connection& c, std::string why) {
  if (c.dead) return;
  c.dead = true;
  if (c.fd >= 0) close(c.fd);
  c.fd = -1;
  if (w.figures.first_failure.empty()) {
    w.figures.first_failure = "player " + std::to_string(c.player) + ": " + why;
  }
  failed_.fetch_add(1, std::memory_order_relaxed);
  if (c.joined) live_.fetch_sub(1, std::memory_order_relaxed);
}

ChatFigures ChatCrowd::stop() {
  running_ = false;
  for (auto& w : workers_) {
    const std::uint64_t one = 1;
    (void)!write(w->wake, &one, sizeof one);
  }
  ChatFigures all;
  for (auto& w : workers_) {
    w->thread.join();
    for (auto& c : w->connections) {
      if (c->fd >= 0) close(c->fd);
    }
    close(w->epoll);
    close(w->wake);
    const ChatFigures& f = w->figures;
    all.join_s.insert(all.join_s.end(), f.join_s.begin(), f.join_s.end());
    all.timed_messages += f.timed_messages;
    all.owed += f.owed;
    all.refused += f.refused;
    all.unplaced += f.unplaced;
    all.delays.merge(f.delays);
    if (all.first_failure.empty()) all.first_failure = f.first_failure;
  }
  all.joined = joined();
  all.failed = failed();
  // Connections closed above did not pass through fail(), so this still counts the players
  // connected at the end.
  all.live = live_.load();
  // Tells the destructor that the stop is already done.
  workers_.clear();
  return all;
}

}  // namespace quendrith::load
