/*
 * Drives a chat login as a state machine over bytes, leaving the socket to the caller. The caller
 * sends open() first, then passes received bytes to feed and sends whatever it returns. feed has
 * StanzaReader cut the bytes into stanzas and handle answers each according to the current stage,
 * from features through authentication, a second stream and binding to the room joins. Once the
 * stage is joined, publish supplies messages, and markers heard in the rooms are collected for
 * timing. Failure is final: the first reason is kept and later bytes are ignored.
 */
#include "xmpp_session.hpp"

#include <charconv>

namespace quendrith::load {
namespace {

std::string base64(std::string_view in) {
  static constexpr char kTable[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Full groups of three bytes become four characters. Writing the test as i + 2 keeps it from
  // wrapping round on inputs shorter than two bytes.
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = static_cast<unsigned>(static_cast<unsigned char>(in[i])) << 16 |
                       static_cast<unsigned>(static_cast<unsigned char>(in[i + 1])) << 8 |
                       static_cast<unsigned char>(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kTable[(v >> s) & 63];
  }
  // One or two bytes are left over and are padded to four characters: "M" gives "TQ==" and "Ma"
  // gives "TWE=".
  if (i < in.size()) {
    unsigned v = static_cast<unsigned>(static_cast<unsigned char>(in[i])) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned>(static_cast<unsigned char>(in[i + 1])) << 8;
    out += kTable[(v >> 18) & 63];
    out += kTable[(v >> 12) & 63];
    out += i + 1 < in.size() ? kTable[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Expects the text to start with '<'. The prefix is part of the name, so "<stream:features>" gives
// "stream:features", which is what handle compares with.
std::string_view element_name(std::string_view stanza) {
  const auto end = stanza.find_first_of(" \t\r\n/>", 1);
  return stanza.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

// Whether the stanza's own start tag has attribute `name` with `value`, in either quotes.
bool has_attribute(std::string_view stanza, std::string_view name, std::string_view value) {
  const std::string_view tag = stanza.substr(0, stanza.find('>'));
  for (const char quote : {'\'', '"'}) {
    // The leading space makes the whole attribute name match, so that looking for "type" doesn't
    // find the end of a longer name.
    std::string wanted = " ";
    wanted += name;
    wanted += '=';
    wanted += quote;
    wanted += value;
    wanted += quote;
    if (tag.find(wanted) != std::string_view::npos) return true;
  }
  return false;
}

// Searches the whole stanza, children included, because the status code looked for sits in a
// nested element and not in the start tag.
bool contains_either(std::string_view stanza, std::string_view single, std::string_view dbl) {
  return stanza.find(single) != std::string_view::npos ||
         stanza.find(dbl) != std::string_view::npos;
}

// "#12.7#" anywhere in the body of a room message.
std::optional<XmppSession::Heard> marker_in(std::string_view stanza) {
  const auto body = stanza.find("<body>");
  if (body == std::string_view::npos) return std::nullopt;
  const auto end = stanza.find("</body>", body);
  std::string_view text =
      stanza.substr(body + 6, end == std::string_view::npos ? 0 : end - body - 6);
  // Only the first '#' is tried: "hi #12.7#" gives sender 12 and sequence 7, but an earlier lone
  // '#' makes the result nullopt.
  const auto hash = text.find('#');
  if (hash == std::string_view::npos) return std::nullopt;
  text.remove_prefix(hash + 1);
  XmppSession::Heard heard;
  const char* const last = text.data() + text.size();
  auto [dot, e1] = std::from_chars(text.data(), last, heard.sender);
  // The end is compared before the character is read, since a body may stop right after the
  // digits.
  if (e1 != std::errc() || dot == last || *dot != '.') return std::nullopt;
  auto [close, e2] = std::from_chars(dot + 1, last, heard.sequence);
  if (e2 != std::errc() || close == last || *close != '#') return std::nullopt;
  return heard;
}

}  // namespace

void StanzaReader::feed(std::string_view bytes) {
  // Drop what has been read, keeping a stanza begun.
  const std::size_t keep_from = depth_ >= 2 ? stanza_start_ : scan_;
  // Both offsets move down by what was erased. Between stanzas stanza_start_ is out of date and
  // may lie before the cut, hence the clamp to 0.
  if (keep_from > 0) {
    buffer_.erase(0, keep_from);
    scan_ -= keep_from;
    stanza_start_ = stanza_start_ >= keep_from ? stanza_start_ - keep_from : 0;
  }
  buffer_.append(bytes);
}

// Counts open elements to find where a stanza ends. With the stream open, "<a><b/></a>" goes to
// depth 2 at <a>, stays there for <b/>, and is returned whole when </a> brings the depth back to
// 1. Position and depth persist between calls, so a stanza may arrive in pieces.
std::optional<std::string> StanzaReader::next() {
  for (;;) {
    const auto lt = buffer_.find('<', scan_);
    if (lt == std::string::npos) {
      scan_ = buffer_.size();
      return std::nullopt;
    }
    const auto gt = buffer_.find('>', lt);
    if (gt == std::string::npos) {
      // The tag is cut off, so the next call starts again at its '<' once more bytes are there.
      scan_ = lt;
      return std::nullopt;
    }
    scan_ = gt + 1;
    const std::string_view tag(buffer_.data() + lt, gt + 1 - lt);
    if (tag.size() < 2 || tag[1] == '?' || tag[1] == '!') continue;
    if (tag[1] == '/') {
      // Depth 0 means that the stream element itself was closed, not a stanza.
      if (--depth_ <= 0) {
        depth_ = 0;
        closed_ = true;
        continue;
      }
      if (depth_ == 1) return buffer_.substr(stanza_start_, gt + 1 - stanza_start_);
      continue;
    }
    // A self-closing tag never changes the depth. Directly under the stream it is a whole stanza;
    // deeper down it is just part of one.
    if (tag[tag.size() - 2] == '/') {
      if (depth_ == 1) return std::string(tag);
      continue;
    }
    if (depth_ == 0) {
      depth_ = 1;  // the stream header, which stays open
      continue;
    }
    if (depth_ == 1) stanza_start_ = lt;
    ++depth_;
  }
}

void StanzaReader::restart() {
  buffer_.clear();
  scan_ = stanza_start_ = 0;
  depth_ = 0;
  closed_ = false;
}

std::string chat_marker(int player, long long sequence) {
  return "#" + std::to_string(player) + "." + std::to_string(sequence) + "#";
}

// At least one room is needed: publish takes a remainder by their number, and the joined stage is
// reached only by counting rooms.
XmppSession::XmppSession(std::string user, std::string token, std::string nickname,
                         std::vector<std::string> rooms, std::string domain,
                         std::string room_domain)
    : user_(std::move(user)),
      token_(std::move(token)),
      nickname_(std::move(nickname)),
      rooms_(std::move(rooms)),
      domain_(std::move(domain)),
      room_domain_(std::move(room_domain)) {}

std::string XmppSession::open() const {
  return "<?xml version='1.0'?><stream:stream to='" + domain_ +
         "' xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
         "version='1.0'>";
}

std::string XmppSession::feed(std::string_view bytes, std::vector<Heard>& heard) {
  if (stage_ == Stage::failed) return {};
  reader_.feed(bytes);
  std::string out;
  // One read may hold several stanzas, and their answers are sent together. Stanzas are handled
  // before the closing is looked at, so a stream error that precedes it supplies the more precise
  // reason.
  while (stage_ != Stage::failed) {
    const auto stanza = reader_.next();
    if (!stanza) break;
    out += handle(*stanza, heard);
  }
  if (reader_.closed() && stage_ != Stage::failed) out += fail("the chat server closed the stream");
  return stage_ == Stage::failed ? std::string() : out;
}

std::string XmppSession::handle(const std::string& stanza, std::vector<Heard>& heard) {
  const std::string_view name = element_name(stanza);
  // A stream error can come at any stage, so it is tested ahead of the switch. Its first child
  // names the condition, which goes into the failure text.
  if (name == "stream:error") {
    const auto child = stanza.find('<', 1);
    return fail("the chat server ended the stream (" +
                std::string(child == std::string::npos ? "" : element_name(stanza.substr(child))) +
                ")");
  }
  switch (stage_) {
    case Stage::opening:
      if (name != "stream:features") return {};
      stage_ = Stage::authenticating;
      {
        const std::string auth =
            "<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>" +
            base64(std::string(1, '\0') + user_ + '\0' + token_) + "</auth>";
        token_.clear();  // used once; kept no longer than needed
        return auth;
      }
    case Stage::authenticating:
      if (name == "failure") return fail("the chat server refused the login");
      if (name != "success") return {};
      // The server starts a new stream after the login, so the depth must return to 0, or the new
      // header would be taken for a stanza. Clearing the buffer is harmless to the stanza in hand,
      // which is a copy.
      reader_.restart();
      stage_ = Stage::restarting;
      return open();
    case Stage::restarting:
      if (name != "stream:features") return {};
      stage_ = Stage::binding;
      return "<iq type='set' id='bind'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
             "<resource>load</resource></bind></iq>";
    case Stage::binding: {
      if (name != "iq") return {};
      if (!has_attribute(stanza, "type", "result")) return fail("the chat server refused the bind");
      stage_ = Stage::joining;
      std::string joins;
      // The joins go out in one piece. Asking for no history keeps old markers from being replayed
      // and counted as fresh deliveries.
      for (const auto& room : rooms_) {
        joins += "<presence to='" + room + "@" + room_domain_ + "/" + nickname_ +
                 "'><x xmlns='http://jabber.org/protocol/muc'><history maxstanzas='0'/></x>"
                 "</presence>";
      }
      return joins;
    }
    // The two stages share this code because rooms already joined can deliver messages while
    // others are still pending.
    case Stage::joining:
    case Stage::joined:
      if (name == "presence" && stage_ == Stage::joining) {
        if (has_attribute(stanza, "type", "error")) return fail("a room refused the join");
        // Status 110 marks the player's own presence, which a room sends to complete the join, so
        // other occupants don't count. With six rooms, the sixth one ends the joining stage.
        if (contains_either(stanza, "code='110'", "code=\"110\"") &&
            ++rooms_joined_ == static_cast<int>(rooms_.size())) {
          stage_ = Stage::joined;
        }
      } else if (name == "message") {
        if (has_attribute(stanza, "type", "error")) {
          ++refused_;
        } else if (const auto h = marker_in(stanza)) {
          heard.push_back(*h);
        }
      }
      return {};
    case Stage::failed:
      return {};
  }
  return {};
}

std::string XmppSession::publish(std::string_view text) {
  // Takes the rooms in turn: with six, the seventh message goes to the first room again. The text
  // is inserted unescaped; a marker such as #12.7# needs no escaping.
  const std::string& room = rooms_[next_room_++ % rooms_.size()];
  std::string out = "<message to='" + room + "@" + room_domain_ + "' type='groupchat'><body>";
  out += text;
  out += "</body></message>";
  return out;
}

// Returns an empty string so that handle can fail and answer nothing in one statement.
std::string XmppSession::fail(std::string why) {
  if (stage_ != Stage::failed) {
    stage_ = Stage::failed;
    failure_ = std::move(why);
  }
  return {};
}

}  // namespace quendrith::load
