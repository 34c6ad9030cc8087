/*
 * Runs chat rooms over one XMPP connection with libstrophe, without blocking the caller's frame.
 * Requests go out at once, while incoming stanzas and connection events change the state inside
 * the library's callbacks and put listener calls in a queue. Only the service call empties that
 * queue, so the listener is not called from inside a connect, a send or a library callback. A
 * channel must be joined before messages can go through it, and a join passes from the room's
 * acceptance through its history to its subject. Losing the connection forgets all joins and open
 * subscribe requests, so the caller subscribes again after reconnecting.
 */
#include "chat/chat_service.hpp"

#include <poll.h>
#include <strophe.h>
#include <sys/socket.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "chat/chat_address.hpp"
#include "chat/chat_text.hpp"

namespace q::chat {
namespace {

constexpr const char* kMucNs = "http://jabber.org/protocol/muc";
constexpr const char* kMucUserNs = "http://jabber.org/protocol/muc#user";
constexpr const char* kDelayNs = "urn:xmpp:delay";
constexpr const char* kStanzaErrorNs = "urn:ietf:params:xml:ns:xmpp-stanzas";
// Bytes in a private message: base64 in <data xmlns=kDataNs/>, in place of a body.
constexpr const char* kDataNs = "urn:quendrith:chat:data";

// One read takes at most 4096 bytes; a frame reads on while more is waiting, up to this many.
constexpr int kMaxReadsPerService = 32;
// Occupants remembered per room, to tell a newcomer from a change; a crowd past this is news
// of newcomers only.
constexpr std::size_t kMaxTrackedOccupants = 2000;

// A string libstrophe allocated, freed with its context.
class Owned {
 public:
  // Takes over the text, which may be null; it then reads as an empty string and nothing is freed.
  Owned(xmpp_ctx_t* ctx, char* text) : ctx_(ctx), text_(text) {}
  ~Owned() {
    if (text_) xmpp_free(ctx_, text_);
  }
  // A copy would free the same text twice.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  std::string str() const { return text_ ? text_ : ""; }
  bool empty() const { return !text_ || !*text_; }

 private:
  xmpp_ctx_t* ctx_;
  char* text_;
};

// A missing attribute reads as an empty string, so callers cannot tell it from an empty one.
std::string Attribute(xmpp_stanza_t* stanza, const char* name) {
  const char* value = xmpp_stanza_get_attribute(stanza, name);
  return value ? value : "";
}

// A stanza can carry several status codes, so all children are searched rather than the first
// alone.
bool HasStatus(xmpp_stanza_t* stanza, const char* code) {
  xmpp_stanza_t* x = xmpp_stanza_get_child_by_name_and_ns(stanza, "x", kMucUserNs);
  for (xmpp_stanza_t* c = x ? xmpp_stanza_get_children(x) : nullptr; c;
       c = xmpp_stanza_get_next(c)) {
    // Text nodes have no name, so the tag check must come before the name is compared.
    if (xmpp_stanza_is_tag(c) && std::strcmp(xmpp_stanza_get_name(c), "status") == 0 &&
        Attribute(c, "code") == code) {
      return true;
    }
  }
  return false;
}

// The condition and text of a stanza's <error/>.
std::pair<std::string, std::string> ErrorOf(xmpp_ctx_t* ctx, xmpp_stanza_t* stanza) {
  // Stays in place when the stanza has no error element or names no standard condition.
  std::string condition = "undefined-condition";
  std::string text;
  xmpp_stanza_t* error = xmpp_stanza_get_child_by_name(stanza, "error");
  for (xmpp_stanza_t* c = error ? xmpp_stanza_get_children(error) : nullptr; c;
       c = xmpp_stanza_get_next(c)) {
    if (!xmpp_stanza_is_tag(c)) continue;
    const char* ns = xmpp_stanza_get_ns(c);
    // Children in other namespaces are application details; without this check one of them could
    // replace the standard condition.
    if (!ns || std::strcmp(ns, kStanzaErrorNs) != 0) continue;
    if (std::strcmp(xmpp_stanza_get_name(c), "text") == 0) {
      text = Owned(ctx, xmpp_stanza_get_text(c)).str();
    } else {
      condition = xmpp_stanza_get_name(c);
    }
  }
  return {condition, text};
}

// The stream error conditions in the order of xmpp_error_type_t.
std::string StreamErrorName(xmpp_error_type_t type) {
  static const char* const names[] = {
      "bad-format",
      "bad-namespace-prefix",
      "conflict",
      "connection-timeout",
      "host-gone",
      "host-unknown",
      "improper-addressing",
      "internal-server-error",
      "invalid-from",
      "invalid-id",
      "invalid-namespace",
      "invalid-xml",
      "not-authorized",
      "policy-violation",
      "remote-connection-failed",
      "resource-constraint",
      "restricted-xml",
      "see-other-host",
      "system-shutdown",
      "undefined-condition",
      "unsupported-encoding",
      "unsupported-stanza-type",
      "unsupported-version",
      "not-well-formed",
  };
  const auto index = static_cast<std::size_t>(type);
  // The table covers 0 to 23; a type of 24 would come out as "stream error 24" instead of reading
  // past its end.
  return index < std::size(names) ? names[index] : "stream error " + std::to_string(index);
}

// The caller owns the new tag and must release it or hand it to a parent.
xmpp_stanza_t* NewTag(xmpp_ctx_t* ctx, const char* name, const char* ns) {
  xmpp_stanza_t* tag = xmpp_stanza_new(ctx);
  xmpp_stanza_set_name(tag, name);
  if (ns) xmpp_stanza_set_ns(tag, ns);
  return tag;
}

// The library's set-up is global to the process, so several services share a single run of it.
void InitialiseLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { xmpp_initialize(); });
}

}  // namespace

// What an occupant presence says of the occupant: its item's affiliation and role, its show
// and status.
Properties OccupantProperties(xmpp_ctx_t* ctx, xmpp_stanza_t* presence) {
  Properties p;
  if (xmpp_stanza_t* x = xmpp_stanza_get_child_by_name_and_ns(presence, "x", kMucUserNs)) {
    if (xmpp_stanza_t* item = xmpp_stanza_get_child_by_name(x, "item")) {
      for (const char* name : {"affiliation", "role"}) {
        const std::string value = Attribute(item, name);
        // An attribute that is missing or empty is left out, whereas a show or status element
        // below is kept even when its text is empty.
        if (!value.empty()) p.emplace_back(name, CleanChatText(value));
      }
    }
  }
  for (const char* name : {"show", "status"}) {
    if (xmpp_stanza_t* child = xmpp_stanza_get_child_by_name(presence, name)) {
      p.emplace_back(name, CleanChatText(Owned(ctx, xmpp_stanza_get_text(child)).str()));
    }
  }
  return p;
}

std::vector<std::string> StatusCodes(xmpp_stanza_t* stanza) {
  std::vector<std::string> codes;
  xmpp_stanza_t* x = xmpp_stanza_get_child_by_name_and_ns(stanza, "x", kMucUserNs);
  for (xmpp_stanza_t* c = x ? xmpp_stanza_get_children(x) : nullptr; c;
       c = xmpp_stanza_get_next(c)) {
    if (xmpp_stanza_is_tag(c) && std::strcmp(xmpp_stanza_get_name(c), "status") == 0) {
      codes.push_back(CleanChatText(Attribute(c, "code")));
    }
  }
  return codes;
}

// Holds the connection and everything the library's callbacks need, since they get this object as
// their user data. State changes at once, but the listener hears of it only at the next Service().
struct ChatService::Impl {
  struct Join {
    // Pending until the room sends back our own presence, InRoom while its history arrives, Done
    // once the subject comes. An error while Pending gives Refused, which a later Subscribe() may
    // try again.
    enum class Phase { Pending, InRoom, Done, Refused };
    Phase phase = Phase::Pending;
    std::vector<Message> history;  // held until the room's subject ends its history
    std::unordered_map<std::string, Properties> occupants;  // others, by nickname
    Properties properties;                                  // the room's subject
  };
  // One Subscribe() call: results[i] belongs to channels[i] and stays unset until that channel's
  // outcome is known.
  struct Request {
    std::vector<std::string> channels;
    std::vector<std::optional<bool>> results;
  };

  Listener& listener;
  Settings settings;
  xmpp_log_t log{};
  xmpp_ctx_t* ctx = nullptr;
  xmpp_conn_t* conn = nullptr;
  // The library's socket, borrowed for polling and never closed here; -1 means there is none.
  int fd = -1;
  State state = State::Idle;
  bool closing = false;  // Disconnect() was called
  bool reached = false;  // the connect got through to the server (so a failure is the login's)
  std::string nickname;
  unsigned long nextId = 0;
  std::unordered_map<std::string, Join> joins;  // by channel name
  std::vector<Request> requests;
  std::vector<std::function<void(Listener&)>> events;  // delivered by Service()

  // The library must be initialised before a context is made. The context keeps a pointer to the
  // log member, so this object must stay at its address.
  Impl(Listener& l, Settings s) : listener(l), settings(std::move(s)) {
    InitialiseLibrary();
    log.handler = &Impl::OnLog;
    log.userdata = this;
    ctx = xmpp_ctx_new(nullptr, &log);
  }

  // The connection lives in the context and has to go first. Whatever closing queues is discarded
  // with the object, so destruction calls no listener.
  ~Impl() {
    Close();
    xmpp_ctx_free(ctx);
  }

  // --- registry: libstrophe reports a new socket with the connection only ---
  static std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
  }
  static std::unordered_map<xmpp_conn_t*, Impl*>& Registry() {
    static std::unordered_map<xmpp_conn_t*, Impl*> r;
    return r;
  }
  // Runs when the library creates a socket. The lookup yields nothing for a connection already
  // released, and the 0 returned lets the connect go on.
  static int OnSocket(xmpp_conn_t* c, void* sock) {
    std::lock_guard lock(RegistryMutex());
    if (auto it = Registry().find(c); it != Registry().end()) {
      it->second->fd = *static_cast<int*>(sock);
    }
    return 0;
  }

  // Events capture their own copies of names and texts, because stanzas and joins may be gone by
  // the time they are delivered.
  void Queue(std::function<void(Listener&)> event) { events.push_back(std::move(event)); }

  static void OnLog(void* userdata, xmpp_log_level_t level, const char* area, const char* msg) {
    // Debug lines carry whole stanzas, the login among them: they never leave the library.
    if (level < XMPP_LEVEL_INFO) return;
    auto* self = static_cast<Impl*>(userdata);
    const Level mapped = level == XMPP_LEVEL_ERROR  ? Level::Error
                         : level == XMPP_LEVEL_WARN ? Level::Warning
                                                    : Level::Info;
    std::string line = std::string(area ? area : "xmpp") + ": " + (msg ? msg : "");
    self->Queue([mapped, line = std::move(line)](Listener& l) { l.OnDiagnostic(mapped, line); });
  }

  // Joins and messages draw on one counter, so after joins j1 to j6 the first message is m7 and no
  // number repeats within this object.
  std::string NewId(char prefix) { return prefix + std::to_string(++nextId); }

  const Channel* ByName(const std::string& name) const {
    for (const auto& c : settings.channels)
      if (c.name == name) return &c;
    return nullptr;
  }
  // Expects the address without its nickname part, such as room@domain. Null means the stanza is
  // from none of the configured rooms, and callers drop it.
  const Channel* ByRoom(const std::string& bareJid) const {
    for (const auto& c : settings.channels)
      if (RoomJid(c) == bareJid) return &c;
    return nullptr;
  }
  std::string RoomJid(const Channel& c) const { return c.room + "@" + settings.roomDomain; }

  // Leaves the registry before the pointer is given up, so that no entry refers to a released
  // connection. The state is left alone.
  void Release() {
    if (!conn) return;
    {
      std::lock_guard lock(RegistryMutex());
      Registry().erase(conn);
    }
    xmpp_conn_release(conn);
    conn = nullptr;
    fd = -1;
  }

  // Ends the stream politely, waiting a moment at most, then drops the connection.
  void Close() {
    if (!conn) return;
    if (!xmpp_conn_is_disconnected(conn)) {
      closing = true;
      xmpp_disconnect(conn);
      // Up to 20 turns of 5 ms wait about 100 ms in all for the server to close its side.
      for (int i = 0; i < 20 && !xmpp_conn_is_disconnected(conn); ++i) xmpp_run_once(ctx, 5);
    }
    Release();
  }

  // The state changes immediately and the reason follows through the queue, so even a login
  // rejected inside Connect() is reported from Service().
  void Fail(std::string reason) {
    state = State::Failed;
    Queue([reason = std::move(reason)](Listener& l) { l.OnConnectFailed(reason); });
  }

  // Does nothing while a connection is being made or is up. From any other state it drops what is
  // left of the last attempt and starts with no joins and no requests.
  void Connect(const Login& login) {
    if (state == State::Connecting || state == State::Connected) return;
    Release();
    joins.clear();
    requests.clear();
    closing = false;
    reached = false;
    nickname = login.nickname;
    if (!IsNumericAddress(login.host) || login.port < 1 || login.port > 65535) {
      Fail("the chat server's address must be a numeric address and a port");
      return;
    }
    if (login.user.empty() || login.token.empty() || login.nickname.empty()) {
      Fail("no chat login");
      return;
    }
    // Registered before the connect starts, because the library may create the socket, and call
    // OnSocket, within that call.
    conn = xmpp_conn_new(ctx);
    {
      std::lock_guard lock(RegistryMutex());
      Registry()[conn] = this;
    }
    xmpp_conn_set_sockopt_callback(conn, &Impl::OnSocket);
    // The token goes as a password: only loopback may carry it unencrypted.
    xmpp_conn_set_flags(conn, IsLoopback(login.host) ? 0 : XMPP_CONN_FLAG_MANDATORY_TLS);
    xmpp_conn_set_jid(conn, (login.user + "@" + settings.domain).c_str());
    xmpp_conn_set_pass(conn, login.token.c_str());
    // Set before the call: OnConnection reports a failure only if it finds the state Connecting.
    state = State::Connecting;
    if (xmpp_connect_client(conn, login.host.c_str(), static_cast<unsigned short>(login.port),
                            &Impl::OnConnection, this) != XMPP_EOK) {
      Release();
      Fail("cannot start the connection");
    }
  }

  // Turns the end of a connection into one event: OnDisconnected if the login had succeeded,
  // OnConnectFailed if it was still under way. The reason comes from the most specific source
  // available: our own closing, the server's stream error, the system error, then a guess from how
  // far the connect got.
  static void OnConnection(xmpp_conn_t* c, xmpp_conn_event_t event, int error,
                           xmpp_stream_error_t* streamError, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    if (event == XMPP_CONN_CONNECT) {
      self->state = State::Connected;
      // Stanzas matter only after the login, so the handlers are attached here and again for each
      // new connection.
      xmpp_handler_add(c, &Impl::OnMessageStanza, nullptr, "message", nullptr, self);
      xmpp_handler_add(c, &Impl::OnPresenceStanza, nullptr, "presence", nullptr, self);
      self->Queue([](Listener& l) { l.OnConnected(); });
      return;
    }
    if (event != XMPP_CONN_DISCONNECT && event != XMPP_CONN_FAIL) return;
    std::string reason;
    if (self->closing) {
      reason = "closed by the client";
    } else if (streamError) {
      reason = StreamErrorName(streamError->type);
      if (streamError->text) reason += std::string(": ") + streamError->text;
    } else if (error) {
      reason = std::strerror(error);
    } else if (self->state == State::Connected) {
      reason = "connection closed";
    } else {
      reason = self->reached ? "login refused" : "cannot reach the chat server";
    }
    // Clearing the socket stops the read loop in Service(). The connection itself is not released
    // here, as the library is still working on it while this callback runs.
    self->fd = -1;
    self->joins.clear();
    self->requests.clear();
    if (self->state == State::Connected) {
      self->state = State::Disconnected;
      self->Queue([reason](Listener& l) { l.OnDisconnected(reason); });
    } else if (self->state == State::Connecting) {
      self->Fail(reason);
    }
  }

  // Fills the channel's open places in all waiting requests, so two Subscribe() calls that overlap
  // share one join. Results already set are kept.
  void Answer(const std::string& channel, bool joined) {
    for (auto& r : requests) {
      for (std::size_t i = 0; i < r.channels.size(); ++i) {
        if (r.channels[i] == channel && !r.results[i]) r.results[i] = joined;
      }
    }
    FinishRequests();
  }

  // Reports a request only when its last result is in: with five of six channels answered it keeps
  // waiting. A request for no channels is complete at once and yields an empty answer.
  void FinishRequests() {
    for (auto it = requests.begin(); it != requests.end();) {
      bool complete = true;
      for (const auto& result : it->results) complete = complete && result.has_value();
      if (!complete) {
        ++it;
        continue;
      }
      std::vector<bool> results;
      for (const auto& result : it->results) results.push_back(*result);
      Queue([names = std::move(it->channels), results = std::move(results)](Listener& l) {
        l.OnSubscribed(names, results);
      });
      it = requests.erase(it);
    }
  }

  // The returned true means only that the connection was up; the outcome of each channel comes
  // later through OnSubscribed.
  bool Subscribe(const std::vector<std::string>& channels, int historyLength) {
    if (state != State::Connected) return false;
    Request request{channels, std::vector<std::optional<bool>>(channels.size())};
    requests.push_back(request);
    std::vector<std::string> known;
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const Channel* channel = ByName(channels[i]);
      auto it = joins.find(channels[i]);
      // An unknown channel fails at once and one already joined succeeds at once. One that is
      // Pending or InRoom sends nothing, as the join under way will answer it. This also covers a
      // name listed twice: the first starts the join, the second waits for it.
      if (!channel) {
        requests.back().results[i] = false;
      } else if (it != joins.end() && it->second.phase == Join::Phase::Done) {
        requests.back().results[i] = true;
      } else if (it == joins.end() || it->second.phase == Join::Phase::Refused) {
        joins[channels[i]] = Join{};
        SendJoin(*channel, historyLength);
      }
    }
    // Needed when no join had to be sent, since no stanza would then come to complete the request.
    FinishRequests();
    Flush();
    return true;
  }

  // Entering a room is a presence sent to the room's address with the wanted nickname after the
  // slash.
  void SendJoin(const Channel& channel, int historyLength) {
    xmpp_stanza_t* presence = xmpp_presence_new(ctx);
    xmpp_stanza_set_to(presence, (RoomJid(channel) + "/" + nickname).c_str());
    xmpp_stanza_set_id(presence, NewId('j').c_str());
    xmpp_stanza_t* x = NewTag(ctx, "x", kMucNs);
    xmpp_stanza_t* history = NewTag(ctx, "history", nullptr);
    // Limits how many past messages the room sends; a negative length asks for none.
    xmpp_stanza_set_attribute(history, "maxstanzas",
                              std::to_string(historyLength < 0 ? 0 : historyLength).c_str());
    // The 0 hands the child over instead of cloning it, so releasing the presence below frees the
    // whole tree.
    xmpp_stanza_add_child_ex(x, history, 0);
    xmpp_stanza_add_child_ex(presence, x, 0);
    xmpp_send(conn, presence);
    xmpp_stanza_release(presence);
  }

  // A message to the room, or to one occupant (`nick`); with `data`, bytes in place of text.
  std::string SendMessage(const std::string& channelName, const std::string* nick,
                          std::string_view text,
                          const std::span<const std::uint8_t>* data = nullptr) {
    // An empty id tells the caller that nothing was sent.
    if (state != State::Connected) return "";
    const Channel* channel = ByName(channelName);
    auto join = joins.find(channelName);
    // InRoom passes as well as Done: the room has let us in, even if its history is still
    // arriving.
    if (!channel || join == joins.end() || join->second.phase == Join::Phase::Pending ||
        join->second.phase == Join::Phase::Refused) {
      return "";
    }
    std::string body;
    std::string encoded;
    if (data) {
      // Bytes go to one occupant only, never to a whole room, and must number from 1 to
      // kMaxPrivateData.
      if (!nick || data->empty() || data->size() > kMaxPrivateData) return "";
      encoded = Owned(ctx, xmpp_base64_encode(ctx, data->data(), data->size())).str();
      if (encoded.empty()) return "";
    } else {
      body = CleanChatText(text);
      // Checked after cleaning, so a text of which only spaces or nothing remains is not sent.
      if (body.find_first_not_of(' ') == std::string::npos) return "";
    }
    // Taken after all the checks, so a rejected message uses up no number.
    const std::string id = NewId('m');
    const std::string to = nick ? RoomJid(*channel) + "/" + *nick : RoomJid(*channel);
    xmpp_stanza_t* message =
        xmpp_message_new(ctx, nick ? "chat" : "groupchat", to.c_str(), id.c_str());
    if (data) {
      xmpp_stanza_t* payload = NewTag(ctx, "data", kDataNs);
      xmpp_stanza_t* content = xmpp_stanza_new(ctx);
      xmpp_stanza_set_text(content, encoded.c_str());
      xmpp_stanza_add_child_ex(payload, content, 0);
      xmpp_stanza_add_child_ex(message, payload, 0);
    } else {
      xmpp_message_set_body(message, body.c_str());
    }
    // Marks a one-to-one message as sent through a room, which tells it from an ordinary chat
    // between two accounts.
    if (nick) xmpp_stanza_add_child_ex(message, NewTag(ctx, "x", kMucUserNs), 0);
    xmpp_send(conn, message);
    xmpp_stanza_release(message);
    Flush();
    return id;
  }

  // Sends what is queued now rather than at the next Service(); callbacks still wait for it.
  void Flush() {
    if (conn) xmpp_run_once(ctx, 0);
  }

  // Returning 1 keeps the handler installed; with 0 the library would remove it after the first
  // stanza. The same holds for presences.
  static int OnMessageStanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
    static_cast<Impl*>(userdata)->HandleMessage(stanza);
    return 1;
  }
  static int OnPresenceStanza(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
    static_cast<Impl*>(userdata)->HandlePresence(stanza);
    return 1;
  }

  // Sorts a room's message by kind: an error, the room's own news, a subject, a line for everyone,
  // and last something private. The order matters, as each test relies on the earlier ones having
  // returned.
  void HandleMessage(xmpp_stanza_t* stanza) {
    const char* from = xmpp_stanza_get_from(stanza);
    if (!from) return;
    const Channel* channel = ByRoom(Owned(ctx, xmpp_jid_bare(ctx, from)).str());
    if (!channel) return;
    // Empty when the address has no nickname, which means the room itself is speaking.
    const std::string sender = CleanChatText(Owned(ctx, xmpp_jid_resource(ctx, from)).str());
    const std::string type = Attribute(stanza, "type");

    // Comes before the body is read, because an error may echo the refused message and must not be
    // shown as chat.
    if (type == "error") {
      auto [condition, text] = ErrorOf(ctx, stanza);
      Queue([e = Error{ErrorKind::MessageRefused, channel->name, Attribute(stanza, "id"),
                       std::move(condition), std::move(text)}](Listener& l) { l.OnError(e); });
      return;
    }
    const std::string body = CleanChatText(Owned(ctx, xmpp_message_get_body(stanza)).str());
    auto join = joins.find(channel->name);
    if (join != joins.end() && sender.empty() && (type.empty() || type == "groupchat")) {
      // The room's own news: a changed configuration.
      Properties changed;
      for (auto& code : StatusCodes(stanza)) changed.emplace_back("config", std::move(code));
      // Changes during a join are not reported, since the listener has not yet been told of the
      // channel.
      if (!changed.empty() && join->second.phase == Join::Phase::Done) {
        Queue([name = channel->name, changed = std::move(changed)](Listener& l) {
          l.OnChannelPropertiesChanged(name, changed);
        });
      }
    }
    if (type == "groupchat") {
      // A groupchat stanza with no body counts as a subject change if it has a subject; with a
      // body it is an ordinary line, whatever else it carries.
      if (body.empty()) {
        xmpp_stanza_t* subject = xmpp_stanza_get_child_by_name(stanza, "subject");
        if (!subject || join == joins.end()) return;
        Properties properties{
            {"subject", CleanChatText(Owned(ctx, xmpp_stanza_get_text(subject)).str())}};
        if (join->second.phase == Join::Phase::InRoom) {
          // The subject comes after the history and ends the join.
          join->second.properties = std::move(properties);
          FinishJoin(*channel, join->second);
        } else if (join->second.phase == Join::Phase::Done) {
          Queue([name = channel->name, properties = std::move(properties)](Listener& l) {
            l.OnChannelPropertiesChanged(name, properties);
          });
        }
        return;
      }
      // The delay element marks a message the server had stored, as opposed to one said just now.
      Message message{sender, body,
                      xmpp_stanza_get_child_by_name_and_ns(stanza, "delay", kDelayNs) != nullptr};
      // During the join, lines are collected so that the history arrives as one batch; after it
      // each goes out alone. Lines from a room neither entered nor joined are dropped.
      if (join != joins.end() && join->second.phase == Join::Phase::InRoom) {
        join->second.history.push_back(std::move(message));
      } else if (join != joins.end() && join->second.phase == Join::Phase::Done) {
        Queue([name = channel->name, m = std::move(message)](Listener& l) {
          l.OnMessages(name, {m});
        });
      }
      return;
    }
    // Private messages need a sender to be answered, so those without a nickname are ignored.
    if (sender.empty()) return;
    // A data element takes precedence: a body in the same stanza is then not delivered.
    if (xmpp_stanza_t* payload = xmpp_stanza_get_child_by_name_and_ns(stanza, "data", kDataNs)) {
      DeliverData(*channel, sender, payload);
    } else if (!body.empty()) {
      Queue([name = channel->name, sender, text = body](Listener& l) {
        l.OnPrivateMessage(name, sender, text);
      });
    }
  }

  // Decodes the payload and copies it into a vector, so the library's buffer is freed before the
  // event is queued. Data that fails to decode, is empty or is too large leaves only a warning
  // line.
  void DeliverData(const Channel& channel, const std::string& sender, xmpp_stanza_t* payload) {
    const std::string encoded = Owned(ctx, xmpp_stanza_get_text(payload)).str();
    unsigned char* decoded = nullptr;
    std::size_t size = 0;
    xmpp_base64_decode_bin(ctx, encoded.c_str(), encoded.size(), &decoded, &size);
    if (!decoded || size == 0 || size > kMaxPrivateData) {
      if (decoded) xmpp_free(ctx, decoded);
      Queue([line = "dropped unreadable private data from " + sender](Listener& l) {
        l.OnDiagnostic(Level::Warning, line);
      });
      return;
    }
    std::vector<std::uint8_t> bytes(decoded, decoded + size);
    xmpp_free(ctx, decoded);
    Queue([name = channel.name, sender, bytes = std::move(bytes)](Listener& l) {
      l.OnPrivateData(name, sender, bytes);
    });
  }

  // Queues in a fixed order: first the channel with its occupants, then its history, and last the
  // answer to the requests, so a listener told of a successful subscribe already has the history.
  void FinishJoin(const Channel& channel, Join& join) {
    join.phase = Join::Phase::Done;
    // Our own nickname is added by hand because the map holds only the others.
    std::vector<std::string> occupants{nickname};
    for (const auto& [nick, _] : join.occupants) occupants.push_back(nick);
    Queue([name = channel.name, occupants = std::move(occupants), properties = join.properties](
              Listener& l) { l.OnSubscribedToChannel(name, occupants, properties); });
    if (!join.history.empty()) {
      Queue([name = channel.name, history = std::move(join.history)](Listener& l) {
        l.OnMessages(name, history);
      });
      // A moved-from vector has no promised content, so it is emptied explicitly.
      join.history.clear();
    }
    Answer(channel.name, true);
  }

  // Drives the join: our own presence moves it on or ends it, and anyone else's updates the
  // occupants. Presences for a channel without a join are ignored.
  void HandlePresence(xmpp_stanza_t* stanza) {
    const char* from = xmpp_stanza_get_from(stanza);
    if (!from) return;
    const Channel* channel = ByRoom(Owned(ctx, xmpp_jid_bare(ctx, from)).str());
    if (!channel) return;
    auto join = joins.find(channel->name);
    if (join == joins.end()) return;
    const std::string type = Attribute(stanza, "type");
    if (type == "error") {
      // An error after the room let us in does not undo the join.
      if (join->second.phase != Join::Phase::Pending) return;
      join->second.phase = Join::Phase::Refused;
      auto [condition, text] = ErrorOf(ctx, stanza);
      Queue([e = Error{ErrorKind::JoinRefused, channel->name, Attribute(stanza, "id"),
                       std::move(condition), std::move(text)}](Listener& l) { l.OnError(e); });
      Answer(channel->name, false);
    } else if (!HasStatus(stanza, "110")) {
      NoteOccupant(*channel, join->second, stanza, type);
    } else if (type == "unavailable") {
      // Read before the erase, which makes the iterator invalid. With the entry gone, a later
      // Subscribe() joins afresh.
      const bool wasPending = join->second.phase == Join::Phase::Pending;
      joins.erase(join);
      Queue([e = Error{ErrorKind::RoomLeft, channel->name, "", "gone", ""}](Listener& l) {
        l.OnError(e);
      });
      if (wasPending) Answer(channel->name, false);
    } else if (type.empty() && join->second.phase == Join::Phase::Pending) {
      join->second.phase = Join::Phase::InRoom;
    }
  }

  // Another occupant's presence: news once the join is through, else part of the room's
  // occupants when it is.
  void NoteOccupant(const Channel& channel, Join& join, xmpp_stanza_t* stanza,
                    const std::string& type) {
    const std::string nick =
        CleanChatText(Owned(ctx, xmpp_jid_resource(ctx, xmpp_stanza_get_from(stanza))).str());
    if (nick.empty() || join.phase == Join::Phase::Refused) return;
    const bool done = join.phase == Join::Phase::Done;
    auto known = join.occupants.find(nick);
    // A departure is reported even for an occupant who was not remembered, as happens past the
    // limit.
    if (type == "unavailable") {
      if (known != join.occupants.end()) join.occupants.erase(known);
      if (done) {
        Queue([name = channel.name, nick](Listener& l) { l.OnUserUnsubscribed(name, nick); });
      }
      return;
    }
    if (!type.empty()) return;
    Properties properties = OccupantProperties(ctx, stanza);
    // With the map full a newcomer is still reported but not remembered, so that occupant's next
    // presence counts as a newcomer's again.
    if (known == join.occupants.end()) {
      if (join.occupants.size() < kMaxTrackedOccupants) join.occupants.emplace(nick, properties);
      if (done) {
        Queue([name = channel.name, nick](Listener& l) { l.OnUserSubscribed(name, nick); });
      }
    } else if (known->second != properties) {
      known->second = properties;
      if (done) {
        Queue([name = channel.name, nick, properties = std::move(properties)](Listener& l) {
          l.OnUserPropertiesChanged(name, nick, properties);
        });
      }
    }
  }

  // Asking for the peer's address succeeds only on a connected socket. This is what lets a failed
  // connect be told as "login refused" rather than "cannot reach the chat server".
  void NoteReached() {
    if (state != State::Connecting || reached || fd < 0) return;
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    reached = getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
  }

  // The one place where the listener is called. It reads without waiting, then delivers what was
  // collected.
  void Service() {
    if (conn) {
      for (int i = 0; i < kMaxReadsPerService; ++i) {
        // Checked before each run, because the run may end the connection and reset the socket,
        // after which it is too late to ask.
        NoteReached();
        xmpp_run_once(ctx, 0);
        // OnConnection has seen the connection end; there is no socket left to poll.
        if (fd < 0) break;
        pollfd p{fd, POLLIN, 0};
        // Stops when nothing waits to be read, or on an error. At 32 reads of up to 4096 bytes,
        // one call takes in at most 131072 bytes, so a flood cannot hold up the frame.
        if (poll(&p, 1, 0) <= 0) break;
      }
      // Outside the library's callbacks the ended connection can be released.
      if (xmpp_conn_is_disconnected(conn) && state != State::Connecting) Release();
    }
    // Callbacks may send (and so queue more events): deliver the ones collected so far.
    auto due = std::move(events);
    // Events that callbacks add go into this emptied vector and wait for the next call; adding to
    // the one being looped over could invalidate the loop. A callback must not destroy the
    // service, as the loop still uses its members.
    events.clear();
    for (auto& event : due) event(listener);
  }
};

// Only a reference to the listener is kept, so the listener must live for as long as Service() is
// called.
ChatService::ChatService(Listener& listener, Settings settings)
    : impl_(std::make_unique<Impl>(listener, std::move(settings))) {}

// Defined here because the unique_ptr needs the complete Impl to delete it.
ChatService::~ChatService() = default;

void ChatService::Connect(const Login& login) {
  impl_->Connect(login);
}

bool ChatService::Subscribe(const std::vector<std::string>& channels, int historyLength) {
  return impl_->Subscribe(channels, historyLength);
}

std::string ChatService::Publish(const std::string& channel, std::string_view text) {
  return impl_->SendMessage(channel, nullptr, text);
}

std::string ChatService::SendPrivate(const std::string& channel, const std::string& nickname,
                                     std::string_view text) {
  return impl_->SendMessage(channel, &nickname, text);
}

std::string ChatService::SendPrivateData(const std::string& channel, const std::string& nickname,
                                         std::span<const std::uint8_t> data) {
  return impl_->SendMessage(channel, &nickname, {}, &data);
}

void ChatService::Service() {
  impl_->Service();
}

// Starts the closing and returns without waiting. The state changes once the library reports the
// end, and a later Service() releases the connection and tells the listener "closed by the
// client".
void ChatService::Disconnect() {
  if (!impl_->conn || xmpp_conn_is_disconnected(impl_->conn)) return;
  impl_->closing = true;
  xmpp_disconnect(impl_->conn);
  impl_->Flush();
}

ChatService::State ChatService::state() const {
  return impl_->state;
}

// True only after the subject has come, so it can still be false while Publish() already works.
bool ChatService::Joined(const std::string& channel) const {
  auto it = impl_->joins.find(channel);
  return it != impl_->joins.end() && it->second.phase == Impl::Join::Phase::Done;
}

}  // namespace q::chat
