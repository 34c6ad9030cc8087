#include "session.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <asio/post.hpp>
#include <asio/write.hpp>

#include "connection_limits.hpp"
#include "game_server.hpp"
#include "log.hpp"
#include "presence.hpp"
#include "protocol/packet.hpp"

namespace quendrith::server {
namespace {
// Reads per readiness event before the connection's packets are handled.
constexpr int kReadsPerWakeUp = 4;

// The client sends nothing while its player walks about, so silence is no sign of a dead peer;
// the kernel's keep-alive probes find peers that have vanished without closing.
void keep_alive(int fd) {
  const int on = 1, idle = 60, interval = 10, probes = 5;
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}
}  // namespace

Session::Session(asio::ip::tcp::socket socket, GameServer& server, std::uint64_t id)
    : socket_(std::move(socket)), server_(server), id_(id), connected_at_(Clock::now()) {
  std::error_code error;
  const auto peer = socket_.remote_endpoint(error);
  if (!error) address_ = plain_address(peer.address());
  address_text_ = address_.to_string();
  host_ = host_of(address_);
  host_text_ = host_ == address_ ? address_text_ : host_.to_string() + "/64";
  socket_.set_option(asio::ip::tcp::no_delay(true), error);
  socket_.set_option(asio::socket_base::send_buffer_size(kSocketBuffer), error);
  socket_.set_option(asio::socket_base::receive_buffer_size(kSocketBuffer), error);
  keep_alive(socket_.native_handle());
  socket_.non_blocking(true, error);
}

void Session::start() {
  wait_readable();
}

void Session::wait_readable() {
  if (waiting_ || !open_) return;
  waiting_ = true;
  socket_.async_wait(asio::ip::tcp::socket::wait_read,
                     [self = shared_from_this()](const std::error_code& error) {
                       self->waiting_ = false;
                       self->on_readable(error);
                     });
}

void Session::on_readable(const std::error_code& error) {
  if (!open_) return;
  if (error) {
    close();
    return;
  }
  if (ending_) {
    drain();
    return;
  }
  auto& buffer = server_.read_buffer();
  for (int i = 0; i < kReadsPerWakeUp; ++i) {
    if (suspended_ && decoder_.buffered() >= kMaxHeldInput) break;
    std::error_code read_error;
    const std::size_t n = socket_.read_some(asio::buffer(buffer), read_error);
    if (read_error == asio::error::would_block || read_error == asio::error::try_again) break;
    if (read_error) {
      // End of stream or reset: what already arrived is still handled.
      peer_done_ = true;
      break;
    }
    server_.traffic().bytes_in += n;
    handle_arrived(std::string_view(buffer.data(), n));
    explicit_bzero(buffer.data(), n);
    if (!open_) return;
    if (n < buffer.size()) break;
  }
  pump();
}

void Session::handle_arrived(std::string_view bytes) {
  // Packets are cut straight from the read buffer; the decoder keeps only a packet that is not
  // complete yet, or what waits behind a request being worked on, so a client streaming
  // requests costs no more than one packet of storage.
  if (!suspended_) {
    decoder_.feed_rest_of_packet(bytes);
    if (!handle_held()) return;
    while (!suspended_ && decoder_.buffered() == 0 && !bytes.empty()) {
      std::string_view body;
      const auto status = PacketDecoder::cut(bytes, body, decoder_.max_body());
      if (status == PacketDecoder::Status::incomplete) break;
      if (status == PacketDecoder::Status::bad_length) {
        refuse_bad_length();
        return;
      }
      handle(body);
      if (!open_) return;
    }
  }
  if (!bytes.empty()) decoder_.feed(bytes);
}

bool Session::handle_held() {
  while (open_ && !suspended_) {
    std::string_view body;
    const auto status = decoder_.next(body);
    if (status == PacketDecoder::Status::incomplete) break;
    if (status == PacketDecoder::Status::bad_length) {
      refuse_bad_length();
      return false;
    }
    handle(body);
    decoder_.wipe_consumed();
  }
  return open_;
}

void Session::handle(std::string_view body) {
  partial_since_.reset();
  server_.on_message(*this, body);
}

void Session::refuse_bad_length() {
  log_info("connection " + std::to_string(id_) + " from " + address_text_ +
           " sent a packet length out of bounds; closing it");
  close();
}

void Session::pump() {
  if (!handle_held()) return;
  if (!suspended_ && decoder_.buffered() > 0) {
    if (!partial_since_) partial_since_ = Clock::now();
  } else {
    partial_since_.reset();
  }
  if (peer_done_) {
    // A request still waiting for its job has nobody left to answer: it is dropped.
    if (suspended_) {
      close();
      return;
    }
    if (writing_ || flush_posted_ || !pending_.empty()) return;  // closes once written
    close();
    return;
  }
  if (suspended_ && decoder_.buffered() >= kMaxHeldInput) return;  // resume() reads on
  wait_readable();
}

void Session::resume() {
  if (ending_) return;
  suspended_ = false;
  if (!open_) return;
  asio::post(socket_.get_executor(), [self = shared_from_this()] { self->pump(); });
}

void Session::send(std::string_view body) {
  if (!open_) return;
  if (body.size() > q::protocol::kMaxBodyToClient) {
    log_debug("dropped a " + std::to_string(body.size()) + "-byte message for connection " +
              std::to_string(id_) + ": longer than a client can take");
    return;
  }
  append_packet(pending_, body);
  if (!recount_output()) return;
  if (!writing_ && !flush_posted_) {
    flush_posted_ = true;
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      self->flush_posted_ = false;
      self->flush();
    });
  }
}

bool Session::recount_output() {
  const std::size_t held = open_ ? pending_.size() + in_flight_.size() : 0;
  if (held > server_.limits().output_limit) {
    log_info("connection " + std::to_string(id_) + " from " + address_text_ +
             " does not read its messages; closing it");
    close();
    return false;
  }
  const std::size_t before = counted_output_;
  counted_output_ = held;
  server_.output_changed(*this, before, held);  // may close this connection, over the budget
  return open_;
}

void Session::flush() {
  if (!open_ || writing_) return;
  if (pending_.empty()) {
    if (ending_) finish_sending();
    return;
  }
  // Most writes fit the socket buffer at once; only a remainder goes through the reactor.
  std::error_code error;
  const std::size_t written = socket_.write_some(asio::buffer(pending_), error);
  if (error && error != asio::error::would_block && error != asio::error::try_again) {
    close();
    return;
  }
  server_.traffic().bytes_out += written;
  if (written == pending_.size()) {
    pending_.clear();
    if (pending_.capacity() > 64 * 1024) std::string().swap(pending_);
    if (!recount_output()) return;
    if (ending_) {
      finish_sending();
    } else if (peer_done_ && !suspended_) {
      close();
    }
    return;
  }
  // The remainder moves over in place: no second buffer the size of the backlog.
  in_flight_.swap(pending_);
  in_flight_.erase(0, written);
  pending_.clear();
  writing_ = true;
  recount_output();
  asio::async_write(socket_, asio::buffer(in_flight_),
                    [self = shared_from_this()](const std::error_code& e, std::size_t n) {
                      self->server_.traffic().bytes_out += n;
                      self->on_written(e);
                    });
}

void Session::on_written(const std::error_code& error) {
  writing_ = false;
  if (!open_) {
    std::string().swap(in_flight_);
    return;
  }
  if (error) {
    close();
    return;
  }
  in_flight_.clear();
  if (in_flight_.capacity() > 64 * 1024) std::string().swap(in_flight_);
  if (!recount_output()) return;
  if (!pending_.empty()) {
    flush();
  } else if (ending_) {
    finish_sending();
  } else if (peer_done_ && !suspended_) {
    close();
  }
}

void Session::close_after_flush(std::chrono::milliseconds linger) {
  if (!open_ || ending_) return;
  ending_ = true;
  suspended_ = true;
  linger_ = std::make_unique<asio::steady_timer>(socket_.get_executor(), linger);
  linger_->async_wait([self = shared_from_this()](const std::error_code& error) {
    if (!error) self->close();
  });
  if (!writing_ && !flush_posted_ && pending_.empty()) finish_sending();
}

void Session::finish_sending() {
  // The end of stream follows the last bytes; closing at once could reset the connection while
  // the client has not read them. What the client still sends is read and dropped until it
  // closes too.
  std::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  if (peer_done_) {
    close();
    return;
  }
  wait_readable();
}

void Session::drain() {
  auto& buffer = server_.read_buffer();
  for (;;) {
    std::error_code error;
    const std::size_t n = socket_.read_some(asio::buffer(buffer), error);
    if (error == asio::error::would_block || error == asio::error::try_again) break;
    if (error || n == 0) {
      close();
      return;
    }
    server_.traffic().bytes_in += n;
    explicit_bzero(buffer.data(), n);
  }
  wait_readable();
}

void Session::close() {
  if (!open_) return;
  open_ = false;
  if (linger_) linger_->cancel();
  std::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  std::string().swap(pending_);
  const std::size_t before = counted_output_;
  counted_output_ = 0;
  server_.output_changed(*this, before, 0);
  server_.on_closed(*this);
}

}  // namespace quendrith::server
