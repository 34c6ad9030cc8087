// One client connection of the game server: cuts its packets, queues its output and keeps what
// it has logged in as. Lives on the game server's I/O thread.
#pragma once

#include <asio/ip/tcp.hpp>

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
  // Output waiting for a client that does not read ends its connection past this size.
  static constexpr std::size_t kMaxQueuedOutput = 1 << 20;

  struct Login {
    std::int64_t account_id = 0;
    std::string account;
    PasswordDigest::Value password_digest{};
    std::string nickname;  // empty until one is set
  };

  Session(asio::ip::tcp::socket socket, GameServer& server, std::uint64_t id);

  void start();
  // Queues one packet; output of one handler run leaves in one write.
  void send(std::string_view body);
  void close();

  // While an account request of this connection is being worked on, its later messages wait.
  void suspend() { suspended_ = true; }
  void resume();

  bool is_open() const { return open_; }
  std::uint64_t id() const { return id_; }
  const asio::ip::address& address() const { return address_; }
  const std::string& address_text() const { return address_text_; }

  std::optional<Login> login;

 private:
  void wait_readable();
  void on_readable(const std::error_code& error);
  void pump();
  void flush();
  void on_written(const std::error_code& error);

  asio::ip::tcp::socket socket_;
  GameServer& server_;
  std::uint64_t id_;
  asio::ip::address address_;
  std::string address_text_;
  PacketDecoder decoder_;
  std::string pending_;    // packets not yet handed to the socket
  std::string in_flight_;  // bytes of the write under way
  bool open_ = true;
  bool suspended_ = false;
  bool waiting_ = false;       // a readiness wait is armed
  bool writing_ = false;       // an asynchronous write is under way
  bool flush_posted_ = false;  // a flush is queued behind the current handler
  bool peer_done_ = false;     // the client closed its side
};

}  // namespace quendrith::server
