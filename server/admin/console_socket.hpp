// The operator console's socket: a Unix stream socket (mode 0600, in a folder of mode 0700)
// that only the server's own user or root may use, as the kernel vouches for the peer
// (SO_PEERCRED). No network port and no password. One request a connection; lives on the game
// server's I/O thread.
#pragma once

#include <sys/types.h>
#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "admin/console_protocol.hpp"

namespace quendrith::server {

class ConsoleSocket {
 public:
  struct Caller {
    uid_t uid = 0;
    pid_t pid = 0;
    std::string user;  // the user name, or the uid when it has none
  };
  // Call once, on the I/O thread.
  using Respond = std::function<void(console::Reply)>;
  using Handler =
      std::function<void(const Caller& caller, std::vector<std::string> argv, Respond respond)>;

  static constexpr std::size_t kMaxConnections = 8;

  // Makes the folder if it is missing and binds the socket. Throws std::runtime_error when the
  // folder is open to others or owned by another user, when a live server already listens
  // there, or when the socket cannot be made.
  ConsoleSocket(asio::io_context& io, std::string path, Handler handler);
  ~ConsoleSocket();  // removes the socket file
  ConsoleSocket(const ConsoleSocket&) = delete;
  ConsoleSocket& operator=(const ConsoleSocket&) = delete;

  void start();
  void stop();
  const std::string& path() const { return path_; }

 private:
  class Connection;
  void accept();

  asio::io_context& io_;
  std::string path_;
  Handler handler_;
  asio::local::stream_protocol::acceptor acceptor_;
  // Shared with the connections, which the I/O context may destroy after the socket.
  std::shared_ptr<std::size_t> open_ = std::make_shared<std::size_t>(0);
  bool stopped_ = false;
};

}  // namespace quendrith::server
