#pragma once
// One TCP connection to the game server, run on a socket thread of its own so that neither
// the connect nor a send ever holds up the frame loop. Received bytes are cut into messages
// on that thread and handed to `onMessage` in the order of arrival; sends are written whole,
// one after the other, in the order they were made.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace q {

class TcpConnection {
 public:
  enum class State {
    Idle,          // Connect not called yet
    Connecting,    // name lookup or connect under way
    Connected,     // receiving
    Failed,        // the connect failed; nothing more happens
    Disconnected,  // the server closed the connection, or it broke; receiving has ended
    Closed,        // closed by this side
  };
  // Called on the socket thread with the fields of each complete message.
  using MessageHandler = std::function<void(std::vector<std::string>&& fields)>;

  explicit TcpConnection(MessageHandler onMessage);
  ~TcpConnection();  // closes and waits for the socket thread
  TcpConnection(const TcpConnection&) = delete;
  TcpConnection& operator=(const TcpConnection&) = delete;

  // Starts the socket thread and connects to `host` (a name or a dotted IPv4 address) and
  // `port`; returns at once. Logs "连接服务器成功。" once connected. Only the first call acts.
  void Connect(const std::string& host, int port);

  State state() const;
  bool Connected() const { return state() == State::Connected; }

  // Queues a whole packet for writing. Packets sent while the connect is under way are
  // written once it succeeds; on a link that is not (or no longer) connected they are dropped
  // with a log line.
  void Send(std::vector<std::uint8_t> packet);

  // Closes the socket and waits for the socket thread to end. Safe to call more than once.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace q
