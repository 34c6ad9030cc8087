// One simulated player's chat connection, without its socket: the bytes to send and what the
// chat server's bytes mean. Logs in with the game server's token (SASL PLAIN), binds, joins the
// six rooms without history and then publishes and hears room messages.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendrith::load {

// Cuts the top-level elements (stanzas) out of an XMPP stream as its bytes arrive. The server
// escapes '<' and '>' in text and attribute values, so tags can be told by the brackets alone.
class StanzaReader {
 public:
  void feed(std::string_view bytes);
  // The next whole stanza, if one has arrived.
  std::optional<std::string> next();
  // The server closed its stream.
  bool closed() const { return closed_; }
  // A new stream starts (after the login): what was read of the old one is dropped.
  void restart();

 private:
  std::string buffer_;
  std::size_t scan_ = 0;          // first byte not yet looked at
  std::size_t stanza_start_ = 0;  // where the stanza being read began
  int depth_ = 0;                 // 0 before the stream header, 1 between stanzas
  bool closed_ = false;
};

// The text a published message carries: the sender's player index and its own message count,
// so a receiver can tell when it was sent.
std::string chat_marker(int player, long long sequence);

class XmppSession {
 public:
  enum class Stage { opening, authenticating, restarting, binding, joining, joined, failed };

  struct Heard {
    int sender = -1;
    long long sequence = 0;
  };

  XmppSession(std::string user, std::string token, std::string nickname,
              std::vector<std::string> rooms, std::string domain, std::string room_domain);

  Stage stage() const { return stage_; }
  const std::string& failure() const { return failure_; }
  // The first bytes to send.
  std::string open() const;
  // Bytes from the server: what to send in answer (often nothing); room messages heard go to
  // `heard`, messages of ours the server refused are counted in `refused`.
  std::string feed(std::string_view bytes, std::vector<Heard>& heard);
  // A room message of `text`, to the next of the rooms in turn.
  std::string publish(std::string_view text);

  int refused() const { return refused_; }

 private:
  std::string handle(const std::string& stanza, std::vector<Heard>& heard);
  std::string fail(std::string why);

  std::string user_, token_, nickname_;
  std::vector<std::string> rooms_;
  std::string domain_, room_domain_;
  StanzaReader reader_;
  Stage stage_ = Stage::opening;
  std::string failure_;
  int rooms_joined_ = 0;
  std::size_t next_room_ = 0;
  int refused_ = 0;
};

}  // namespace quendrith::load
