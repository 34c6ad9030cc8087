#pragma once
// The client of the chat service: one XMPP connection (libstrophe) to the chat server, each
// channel a multi-user room joined with its recent history, public and private messages.
// Nothing here blocks or starts a thread: the owner calls Service() every frame (at its start,
// and once more at its end for a quicker round trip), and every callback runs inside Service()
// on the owner's thread. The library's own log reaches the listener from info level up only;
// its debug output, which shows the stanzas and so the login token, is never produced.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chat/channels.hpp"

namespace q::chat {

struct Login {
  std::string host;  // numeric IPv4 or IPv6 address: a name would block on its lookup
  int port = 0;
  std::string user;      // the chat user the game server named
  std::string token;     // the login token the game server issued
  std::string nickname;  // the room nickname; the chat server allows only the token's
};

struct Message {
  std::string sender;  // the occupant's room nickname, as the room stamped it
  std::string text;
  bool isHistory = false;  // sent before this client joined
  bool operator==(const Message&) const = default;
};

enum class ErrorKind {
  MessageRefused,  // a message of ours was refused (too long, too many, not in the room, ...)
  JoinRefused,     // the room did not let us in
  RoomLeft,        // the room removed us
};

struct Error {
  ErrorKind kind = ErrorKind::MessageRefused;
  std::string channel;    // the channel concerned
  std::string id;         // the refused message's id as Publish or SendPrivate returned it
  std::string condition;  // the XMPP error condition, e.g. "policy-violation"
  std::string text;       // the server's explanation; may be empty
};

enum class Level { Info, Warning, Error };

// What the rooms tell about themselves and their occupants, as name and value: "subject",
// "config" (a changed configuration's status code), "affiliation", "role", "show", "status".
using Properties = std::vector<std::pair<std::string, std::string>>;

class Listener {
 public:
  virtual ~Listener() = default;
  virtual void OnConnected() = 0;
  // The connect ended before the login was through (address, network, refused token).
  virtual void OnConnectFailed(const std::string& reason) = 0;
  // A connection that was up has ended, lost or closed by Disconnect().
  virtual void OnDisconnected(const std::string& reason) = 0;
  // Once per Subscribe call, when every room asked for has answered: the channel names in the
  // order asked and whether each was joined. The history of each joined room has been
  // delivered by then.
  virtual void OnSubscribed(const std::vector<std::string>& channels,
                            const std::vector<bool>& results) = 0;
  // Messages of one channel in order of arrival: a room's whole history in one call when it is
  // joined, then each new message (ours included, as the room echoes it) in a call of its own.
  virtual void OnMessages(const std::string& channel, const std::vector<Message>& messages) = 0;
  // A private message to us from an occupant of the channel's room.
  virtual void OnPrivateMessage(const std::string& channel, const std::string& sender,
                                const std::string& text) = 0;
  // Bytes sent to us by SendPrivateData from an occupant of the channel's room.
  virtual void OnPrivateData(const std::string& channel, const std::string& sender,
                             const std::vector<std::uint8_t>& data) = 0;
  virtual void OnError(const Error& error) = 0;
  virtual void OnDiagnostic(Level level, const std::string& line) = 0;

  // The rooms' own news, for the log; the rooms the game runs send little of it (occupant
  // presences are off). One room joined, with the occupants it named and its properties.
  virtual void OnSubscribedToChannel(const std::string& /*channel*/,
                                     const std::vector<std::string>& /*occupants*/,
                                     const Properties& /*properties*/) {}
  virtual void OnUserSubscribed(const std::string& /*channel*/, const std::string& /*user*/) {}
  virtual void OnUserUnsubscribed(const std::string& /*channel*/, const std::string& /*user*/) {}
  virtual void OnChannelPropertiesChanged(const std::string& /*channel*/,
                                          const Properties& /*properties*/) {}
  virtual void OnUserPropertiesChanged(const std::string& /*channel*/, const std::string& /*user*/,
                                       const Properties& /*properties*/) {}
};

struct Settings {
  std::string domain{kDefaultDomain};          // the users' XMPP domain
  std::string roomDomain{kDefaultRoomDomain};  // the room service
  std::vector<Channel> channels = GameChannels();
};

class ChatService {
 public:
  enum class State {
    Idle,          // Connect not called yet
    Connecting,    // connect and login under way
    Connected,     // logged in
    Failed,        // the connect or the login failed
    Disconnected,  // was connected; lost, or closed by Disconnect()
  };

  // `listener` must outlive the service. Do not destroy the service inside its callbacks.
  explicit ChatService(Listener& listener, Settings settings = {});
  ~ChatService();  // closes the connection (without callbacks)
  ChatService(const ChatService&) = delete;
  ChatService& operator=(const ChatService&) = delete;

  // Starts connecting and returns at once; OnConnected or OnConnectFailed follows from a later
  // Service(). Outside a loopback address the stream must be encrypted. Ignored while
  // connecting or connected; after a failure or a disconnect it starts afresh.
  void Connect(const Login& login);

  // Joins the rooms of `channels` under the login's nickname, asking each for its last
  // `historyLength` messages. A name that is no channel counts as not joined; a channel joined
  // already counts as joined. False (and no callback) when not connected.
  bool Subscribe(const std::vector<std::string>& channels, int historyLength);

  // Sends `text`, cleaned of control characters and flattened onto one line, to everyone in
  // the channel's room. Returns the message id, or "" when nothing was sent (not joined, or
  // nothing but spaces left of the text). Received texts and senders are cleaned likewise.
  std::string Publish(const std::string& channel, std::string_view text);

  // Sends `text`, cleaned likewise, to the occupant `nickname` of the channel's room only.
  std::string SendPrivate(const std::string& channel, const std::string& nickname,
                          std::string_view text);

  // The most SendPrivateData takes; the chat server refuses more.
  static constexpr std::size_t kMaxPrivateData = 3072;

  // Sends `data` (at most kMaxPrivateData bytes) to the occupant `nickname` of the channel's
  // room only. Returns the message id, or "" when nothing was sent.
  std::string SendPrivateData(const std::string& channel, const std::string& nickname,
                              std::span<const std::uint8_t> data);

  // Reads what has arrived, sends what is queued, and runs the callbacks. Never waits.
  void Service();

  // Closes the connection; OnDisconnected follows from a later Service().
  void Disconnect();

  State state() const;
  bool Joined(const std::string& channel) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace q::chat
