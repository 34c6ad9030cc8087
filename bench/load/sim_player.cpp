/*
 * Drives one player's non-blocking game connection through its sign-in and then hands ticks and
 * messages to its activities. The caller watches the socket and reports readiness: on_writable
 * finishes the connection and sends the first request, and each accepted reply in on_message sends
 * the next one until the player is playing. Outgoing packets pass through outbox_, which holds
 * what the socket has not taken. An error on the way ends in fail(), which closes the socket, so
 * game_fd() then gives -1.
 */
#include "sim_player.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "sources.hpp"

namespace quendrith::load {
namespace {

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

SimPlayer::SimPlayer(int index, in_addr source) : index_(index), source_(source) {
  char digits[16];
  // Index 123 gives load000123, pass000123 and n000123. An index of 1,000,000 or more would need a
  // seventh digit and break the lengths the client allows.
  std::snprintf(digits, sizeof digits, "%06d", index);
  account_ = std::string("load") + digits;
  password_ = std::string("pass") + digits;
  nickname_ = std::string("n") + digits;
}

SimPlayer::~SimPlayer() {
  if (tcp_ >= 0) close(tcp_);
}

bool SimPlayer::connect(unsigned short game_port, Clock::time_point now) {
  started_ = now;
  tcp_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (tcp_ < 0) {
    fail(std::string("socket: ") + std::strerror(errno));
    return false;
  }
  const int one = 1;
  setsockopt(tcp_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Binding has to come before connecting, or the kernel would choose the source address itself.
  if (!bind_source(tcp_, source_)) {
    fail("bind " + address_text(source_) + ": " + std::strerror(errno));
    return false;
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(game_port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  stage_ = Stage::connecting;
  // A non-blocking connect usually reports EINPROGRESS; the outcome is read later in on_writable.
  if (::connect(tcp_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
      errno != EINPROGRESS) {
    fail(std::string("connect: ") + std::strerror(errno));
    return false;
  }
  return true;
}

void SimPlayer::on_writable(Clock::time_point now) {
  if (stage_ == Stage::connecting) {
    // A socket also turns writable when its connection fails, and SO_ERROR tells the two cases
    // apart.
    int error = 0;
    socklen_t size = sizeof error;
    getsockopt(tcp_, SOL_SOCKET, SO_ERROR, &error, &size);
    if (error != 0) {
      fail(std::string("connect: ") + std::strerror(error));
      return;
    }
    // The stage is set before sending because send_game can fail the player; set afterwards, it
    // would overwrite Stage::failed.
    stage_ = Stage::registering;
    asked_ = now;
    send_game(register_request(account_, password_));
    return;
  }
  flush();
}

void SimPlayer::send_game(std::string_view body) {
  outbox_ += packet(body);
  flush();
}

void SimPlayer::flush() {
  while (tcp_ >= 0 && !outbox_.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a SIGPIPE
    // that would end the whole tool. A partial send leaves the rest in outbox_ for the next round.
    const ssize_t n = ::send(tcp_, outbox_.data(), outbox_.size(), MSG_NOSIGNAL);
    if (n > 0) {
      outbox_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;  // the rest goes when the socket is writable
    } else if (n < 0 && errno != EINTR) {
      fail(std::string("send: ") + std::strerror(errno));
      return;
    }
  }
}

void SimPlayer::on_readable(Clock::time_point now) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(tcp_, buffer, sizeof buffer, 0);
    if (n > 0) {
      reader_.feed(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) {
      fail("the server closed the connection");
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) fail(std::string("recv: ") + std::strerror(errno));
    break;
  }
  while (auto body = reader_.next()) {
    on_message(fields_of(*body), now);
    // Handling a message can fail the player, and the messages behind it are then left alone.
    if (stage_ == Stage::failed) return;
  }
  if (reader_.broken()) fail("a packet with an impossible length");
}

void SimPlayer::on_message(const std::vector<std::string_view>& fields, Clock::time_point now) {
  if (stage_ == Stage::playing) {
    for (auto& activity : activities_) {
      if (activity->on_game_message(*this, fields)) return;
    }
    return;  // nothing of the sign-in arrives once signed in
  }
  // A reply without a leading "0" leaves the code empty, which fails each of the sign-in stages
  // below.
  const std::string_view code = fields.size() > 1 && fields[0] == "0" ? fields[1] : "";
  const auto took = seconds(now - asked_);
  // The next request goes out on this reply, so its time starts here. Asked at 1.0 s and answered
  // at 1.2 s, registering takes 0.2 s and the login counts from 1.2 s.
  asked_ = now;
  switch (stage_) {
    case Stage::registering:
      if (code != "2") return fail("registering: reply " + std::string(code));
      register_s = took;
      stage_ = Stage::logging_in;
      send_game(login_request(account_, password_));
      break;
    case Stage::logging_in:
      if (code != "5" || fields.size() < 3) return fail("logging in: reply " + std::string(code));
      login_s = took;
      stage_ = Stage::naming;
      send_game(nickname_request(account_, password_, nickname_));
      break;
    case Stage::naming:
      if (code != "10") return fail("setting the nickname: reply " + std::string(code));
      nickname_s = took;
      total_s = seconds(now - started_);
      stage_ = Stage::playing;
      break;
    default:
      break;
  }
}

void SimPlayer::give_up(std::string why) {
  if (stage_ != Stage::playing) fail(std::move(why));
}

void SimPlayer::add_activity(std::unique_ptr<Activity> activity) {
  activities_.push_back(std::move(activity));
}

void SimPlayer::tick(Clock::time_point now) {
  if (stage_ != Stage::playing) return;
  // An activity must not call add_activity from its tick, since the vector may move its elements
  // during this loop.
  for (auto& activity : activities_) activity->on_tick(*this, now);
}

void SimPlayer::fail(std::string why) {
  // The first failure wins, so later errors do not hide the reason.
  if (stage_ == Stage::failed) return;
  stage_ = Stage::failed;
  failure_ = std::move(why);
  if (tcp_ >= 0) {
    close(tcp_);
    tcp_ = -1;
  }
}

}  // namespace quendrith::load
