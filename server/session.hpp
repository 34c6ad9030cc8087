// One client connection of the game server: cuts its packets, queues its output and keeps what
// it has logged in as. Lives on the game server's I/O thread.
#pragma once

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framing.hpp"
#include "password.hpp"

namespace quendrith::server {

class GameServer;

class Session : public std::enable_shared_from_this<Session> {
 public:
  using Clock = std::chrono::steady_clock;

  // The kernel's buffers of a connection, fixed (the kernel doubles them for its books) rather
  // than grown by the kernel up to megabytes: messages are small, and a client that floods or
  // does not read should not hold much there.
  static constexpr int kSocketBuffer = 64 * 1024;
  // Input read ahead while a request waits for its job; past it reading waits too.
  static constexpr std::size_t kMaxHeldInput = 64 * 1024;

  struct Login {
    std::int64_t account_id = 0;
    std::string account;
    PasswordDigest::Value password_digest{};
    std::string nickname;  // empty until one is set
    std::chrono::system_clock::time_point since{};
    bool resumed = false;  // by a resume token, so no password digest to check
  };

  Session(asio::ip::tcp::socket socket, GameServer& server, std::uint64_t id);

  void start();
  // Queues one packet; output of one handler run leaves in one write.
  void send(std::string_view body);
  void close();
  // Handles none of the client's messages any more, sends what is queued, then closes: at once
  // when the client closes too, else after `linger`.
  void close_after_flush(std::chrono::milliseconds linger = std::chrono::seconds(5));

  // While an account request of this connection is being worked on, its later messages wait;
  // the connection is still watched, and closes at once when the client goes.
  void suspend() { suspended_ = true; }
  void resume();

  bool is_open() const { return open_; }
  std::uint64_t id() const { return id_; }
  const asio::ip::address& address() const { return address_; }
  const std::string& address_text() const { return address_text_; }
  // What the connection limits count by (connection_limits.hpp).
  const asio::ip::address& host() const { return host_; }
  const std::string& host_text() const { return host_text_; }
  Clock::time_point connected_at() const { return connected_at_; }
  // Since when a packet has been arriving without being complete.
  std::optional<Clock::time_point> partial_since() const { return partial_since_; }
  // Output held for this client in our buffers, written or not.
  std::size_t queued_output() const { return counted_output_; }

  std::optional<Login> login;

 private:
  void wait_readable();
  void on_readable(const std::error_code& error);
  void handle_arrived(std::string_view bytes);
  // Handles the complete packets the decoder holds; false if that closed the connection.
  bool handle_held();
  void handle(std::string_view body);
  void refuse_bad_length();
  void pump();
  void flush();
  void on_written(const std::error_code& error);
  // Tells the server how much output this connection holds now; false if that closed it.
  bool recount_output();
  void finish_sending();
  void drain();

  asio::ip::tcp::socket socket_;
  GameServer& server_;
  std::uint64_t id_;
  asio::ip::address address_;
  std::string address_text_;
  asio::ip::address host_;
  std::string host_text_;
  Clock::time_point connected_at_;
  std::optional<Clock::time_point> partial_since_;
  PacketDecoder decoder_;
  std::string pending_;    // packets not yet handed to the socket
  std::string in_flight_;  // bytes of the write under way
  std::size_t counted_output_ = 0;
  bool open_ = true;
  bool suspended_ = false;
  bool waiting_ = false;       // a readiness wait is armed
  bool writing_ = false;       // an asynchronous write is under way
  bool flush_posted_ = false;  // a flush is queued behind the current handler
  bool peer_done_ = false;     // the client closed its side
  bool ending_ = false;        // close_after_flush() was called
  std::unique_ptr<asio::steady_timer> linger_;
};

}  // namespace quendrith::server
