/*
 * Keeps one XMPP session seated in the system room and sends broadcasts, mutes and kicks through
 * it. Callers on other threads only queue a job under the mutex; the session's thread moves it to
 * held, to be sent when the room has given the seat, and then to sent, where an answer or the
 * deadline settles it. The library's callbacks run on that same thread inside xmpp_run_once, so
 * the connection, the state and both lists need no lock. A lost connection ends the sent jobs and
 * is tried again after a pause.
 */
#include "admin/chat_operator.hpp"

#include <strophe.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "chat_token.hpp"
#include "log.hpp"

namespace quendrith::server {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kMucNs = "http://jabber.org/protocol/muc";
constexpr const char* kAdminNs = "urn:quendrith:chat:admin";
// The room service answers a mute or a kick only to refuse it: none within this, it was taken.
constexpr std::chrono::milliseconds kQuietPeriod{1000};
constexpr std::chrono::seconds kFirstRetry{1};
constexpr std::chrono::seconds kLastRetry{60};

// Comparing text is enough for numeric addresses. A host name such as localhost does not count as
// loopback, so connect makes TLS mandatory for it.
bool is_loopback(const std::string& address) {
  return address == "::1" || address.starts_with("127.");
}

std::string attribute(xmpp_stanza_t* stanza, const char* name) {
  const char* value = xmpp_stanza_get_attribute(stanza, name);
  return value ? value : "";
}

// The condition and text of an error stanza.
std::string error_of(xmpp_ctx_t* ctx, xmpp_stanza_t* stanza) {
  // The condition is the name of a child element other than text, so the result reads like
  // "forbidden (no access)". Without an error child the word "error" is all that is returned.
  std::string condition = "error", text;
  xmpp_stanza_t* error = xmpp_stanza_get_child_by_name(stanza, "error");
  for (xmpp_stanza_t* c = error ? xmpp_stanza_get_children(error) : nullptr; c;
       c = xmpp_stanza_get_next(c)) {
    if (!xmpp_stanza_is_tag(c)) continue;
    if (std::strcmp(xmpp_stanza_get_name(c), "text") == 0) {
      if (char* t = xmpp_stanza_get_text(c)) {
        text = t;
        xmpp_free(ctx, t);
      }
    } else {
      condition = xmpp_stanza_get_name(c);
    }
  }
  return text.empty() ? condition : condition + " (" + text + ")";
}

// The caller owns the returned stanza. Adding it with xmpp_stanza_add_child_ex and 0 hands that
// reference to the parent, so the callers below release only the outermost stanza.
xmpp_stanza_t* tag(xmpp_ctx_t* ctx, const char* name, const char* ns) {
  xmpp_stanza_t* t = xmpp_stanza_new(ctx);
  xmpp_stanza_set_name(t, name);
  if (ns) xmpp_stanza_set_ns(t, ns);
  return t;
}

void initialise_library() {
  static std::once_flag once;
  std::call_once(once, [] { xmpp_initialize(); });
}

}  // namespace

struct ChatOperator::Impl {
  struct Job {
    enum class Kind { broadcast, mute, kick } kind;
    std::string payload;  // the text, or the chat user
    std::int64_t until = 0;
    Done done;
    Clock::time_point deadline{};
    std::string id;
  };
  enum class State { idle, connecting, joining, ready };

  Settings settings;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> incoming;
  bool stopping = false;
  // Tells other threads whether the state is ready, as they must not read state itself.
  std::atomic<bool> is_ready{false};

  // The session's thread only.
  xmpp_log_t log{};
  xmpp_ctx_t* ctx = nullptr;
  xmpp_conn_t* conn = nullptr;
  State state = State::idle;
  // Asks run to drop the connection. A callback cannot release it itself, because xmpp_run_once is
  // still working with it at that moment.
  bool lost = false;
  bool reported_down = false;
  Clock::time_point next_attempt{};
  std::chrono::seconds retry = kFirstRetry;
  std::deque<Job> held;   // waiting for the room
  std::vector<Job> sent;  // waiting for an answer
  unsigned long next_id = 0;
  std::thread thread;

  explicit Impl(Settings s) : settings(std::move(s)) {
    initialise_library();
    log.handler = &Impl::on_log;
    log.userdata = this;
    ctx = xmpp_ctx_new(nullptr, &log);
    thread = std::thread([this] { run(); });
  }

  ~Impl() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    // run releases the connection before it returns, so the context is freed only after the join.
    thread.join();
    xmpp_ctx_free(ctx);
  }

  std::string room_jid() const { return settings.system_room + "@" + settings.room_domain; }
  std::string seat_jid() const { return room_jid() + "/" + kOperatorNickname; }

  static void on_log(void*, xmpp_log_level_t level, const char* area, const char* message) {
    // Debug lines carry whole stanzas, the login token among them: they never leave the library.
    if (level < XMPP_LEVEL_WARN) return;
    log_warn(std::string("chat session: ") + (area ? area : "xmpp") + ": " +
             printable(message ? message : "", 200));
  }

  void run() {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        // Without a connection the thread sleeps here and submit can wake it. With one it waits up
        // to 50 ms in xmpp_run_once instead, which the condition variable does not interrupt.
        if (!conn) wake.wait_for(lock, std::chrono::milliseconds(50));
        if (stopping) break;
        while (!incoming.empty()) {
          held.push_back(std::move(incoming.front()));
          incoming.pop_front();
        }
      }
      const auto now = Clock::now();
      if (!conn && now >= next_attempt) connect();
      if (conn) xmpp_run_once(ctx, 50);
      if (lost) forget_connection();
      if (state == State::ready) send_held();
      expire(Clock::now());
    }
    if (conn) {
      xmpp_disconnect(conn);
      for (int i = 0; i < 20 && !xmpp_conn_is_disconnected(conn); ++i) xmpp_run_once(ctx, 10);
      xmpp_conn_release(conn);
      conn = nullptr;
    }
    is_ready = false;
    for (auto& job : held) finish(job, Outcome::not_connected, "the server is stopping");
    for (auto& job : sent) finish(job, Outcome::not_connected, "the server is stopping");
    // Jobs submitted after the last transfer to held are still here; with stopping set, submit
    // adds no more.
    std::lock_guard lock(mutex);
    for (auto& job : incoming) finish(job, Outcome::not_connected, "the server is stopping");
  }

  static void finish(Job& job, Outcome outcome, std::string detail) {
    if (job.done) job.done(Result{outcome, std::move(detail)});
    job.done = nullptr;
  }

  void connect() {
    const auto expires = std::chrono::duration_cast<std::chrono::seconds>(
        (std::chrono::system_clock::now() + kChatTokenLifetime).time_since_epoch());
    // Each attempt signs a fresh token, since one is good only for kChatTokenLifetime from now.
    const std::string token =
        make_chat_token(settings.secret, {kOperatorChatUser, kOperatorNickname, expires.count()});
    conn = xmpp_conn_new(ctx);
    xmpp_conn_set_sockopt_callback(conn, xmpp_sockopt_cb_keepalive);
    xmpp_conn_set_flags(conn, is_loopback(settings.address) ? 0 : XMPP_CONN_FLAG_MANDATORY_TLS);
    xmpp_conn_set_jid(conn, (std::string(kOperatorChatUser) + "@" + settings.domain).c_str());
    xmpp_conn_set_pass(conn, token.c_str());
    state = State::connecting;
    if (xmpp_connect_client(conn, settings.address.c_str(), settings.port, &Impl::on_connection,
                            this) != XMPP_EOK) {
      // An attempt that fails to start is marked here without relying on a callback, and run
      // cleans it up in the same pass.
      lost = true;
    }
  }

  void forget_connection() {
    lost = false;
    is_ready = false;
    state = State::idle;
    if (conn) {
      xmpp_conn_release(conn);
      conn = nullptr;
    }
    // The pause is used first and doubled afterwards: 1, 2, 4, 8, 16, 32, then 60 seconds, as 64
    // is cut to the limit. Getting the seat sets it back to 1.
    next_attempt = Clock::now() + retry;
    retry = std::min(retry * 2, std::chrono::duration_cast<std::chrono::seconds>(kLastRetry));
    // Whether the server received these is unknown, so they are ended and not sent a second time.
    // The held jobs have not gone out and are left to send_held or expire.
    for (auto& job : sent) finish(job, Outcome::not_connected, "the chat connection was lost");
    sent.clear();
  }

  static void on_connection(xmpp_conn_t* c, xmpp_conn_event_t event, int error,
                            xmpp_stream_error_t* stream_error, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    if (event == XMPP_CONN_CONNECT) {
      self->state = State::joining;
      xmpp_handler_add(c, &Impl::on_presence, nullptr, "presence", nullptr, self);
      xmpp_handler_add(c, &Impl::on_message, nullptr, "message", nullptr, self);
      self->join();
      return;
    }
    if (event != XMPP_CONN_DISCONNECT && event != XMPP_CONN_FAIL) return;
    if (!self->reported_down) {
      std::string why = error ? std::strerror(error) : "closed";
      if (stream_error)
        why = "stream error" + std::string(stream_error->text ? ": " : "") +
              (stream_error->text ? stream_error->text : "");
      log_warn("chat session with " + self->settings.address + ":" +
               std::to_string(self->settings.port) + " ended or failed (" + printable(why) +
               "); trying again, with growing pauses");
      self->reported_down = true;
    }
    self->lost = true;
  }

  void join() {
    xmpp_stanza_t* presence = xmpp_presence_new(ctx);
    xmpp_stanza_set_to(presence, seat_jid().c_str());
    xmpp_stanza_t* x = tag(ctx, "x", kMucNs);
    xmpp_stanza_t* history = tag(ctx, "history", nullptr);
    // Asks for no room history. next_id starts at 0 in each Impl, so an old message with the id
    // "op1" could otherwise be taken for the answer to a new job.
    xmpp_stanza_set_attribute(history, "maxstanzas", "0");
    xmpp_stanza_add_child_ex(x, history, 0);
    xmpp_stanza_add_child_ex(presence, x, 0);
    xmpp_send(conn, presence);
    xmpp_stanza_release(presence);
  }

  static int on_presence(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    // Presence comes from other occupants too, and only that of the own seat matters. Returning 1
    // keeps the handler, where 0 would remove it.
    if (attribute(stanza, "from") != self->seat_jid()) return 1;
    if (attribute(stanza, "type") == "error") {
      log_warn("chat session: the system room refused the operator's seat: " +
               printable(error_of(self->ctx, stanza), 200));
      xmpp_disconnect(self->conn);
      return 1;
    }
    // The seat is gone but the connection stands, so it joins again at once. Until the room
    // answers, the state keeps send_held from running.
    if (attribute(stanza, "type") == "unavailable") {
      self->is_ready = false;
      self->state = State::joining;
      self->join();
      return 1;
    }
    if (self->state != State::ready) {
      log_info("chat session: in the system room as " + std::string(kOperatorNickname));
      self->state = State::ready;
      self->is_ready = true;
      self->reported_down = false;
      self->retry = kFirstRetry;
    }
    return 1;
  }

  static int on_message(xmpp_conn_t*, xmpp_stanza_t* stanza, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    const std::string id = attribute(stanza, "id");
    if (id.empty()) return 1;
    const auto it = std::find_if(self->sent.begin(), self->sent.end(),
                                 [&](const Job& job) { return job.id == id; });
    if (it == self->sent.end()) return 1;
    // An error settles a job of any kind. Otherwise only a broadcast can be settled here, by the
    // copy the room sends back from the own seat; a mute or a kick is left to expire.
    if (attribute(stanza, "type") == "error") {
      finish(*it, Outcome::refused, error_of(self->ctx, stanza));
    } else if (it->kind == Job::Kind::broadcast && attribute(stanza, "from") == self->seat_jid()) {
      finish(*it, Outcome::done, "");
    } else {
      return 1;
    }
    self->sent.erase(it);
    return 1;
  }

  void send_held() {
    while (!held.empty()) {
      Job job = std::move(held.front());
      held.pop_front();
      job.id = "op" + std::to_string(++next_id);
      xmpp_stanza_t* message = nullptr;
      if (job.kind == Job::Kind::broadcast) {
        message = xmpp_message_new(ctx, "groupchat", room_jid().c_str(), job.id.c_str());
        xmpp_message_set_body(message, job.payload.c_str());
        // The time starts anew on sending: with the default of 5 seconds, a broadcast can wait up
        // to 5 for the seat and 5 more for its copy from the room.
        job.deadline = Clock::now() + settings.answer_within;
      } else {
        const bool mute = job.kind == Job::Kind::mute;
        message = xmpp_message_new(ctx, nullptr, settings.room_domain.c_str(), job.id.c_str());
        xmpp_stanza_t* command = tag(ctx, mute ? "mute" : "kick", kAdminNs);
        xmpp_stanza_set_attribute(command, "user", job.payload.c_str());
        if (mute) xmpp_stanza_set_attribute(command, "until", std::to_string(job.until).c_str());
        xmpp_stanza_add_child_ex(message, command, 0);
        job.deadline = Clock::now() + kQuietPeriod;
      }
      xmpp_send(conn, message);
      xmpp_stanza_release(message);
      sent.push_back(std::move(job));
    }
  }

  // finish clears done, and the erase after each loop goes by that, so no callback runs while a
  // list is being shortened.
  void expire(Clock::time_point now) {
    for (auto& job : held) {
      if (now >= job.deadline) {
        finish(job, Outcome::not_connected, "not in the system room (is the chat server up?)");
      }
    }
    std::erase_if(held, [](const Job& job) { return !job.done; });
    for (auto& job : sent) {
      if (now < job.deadline) continue;
      if (job.kind != Job::Kind::broadcast) {
        finish(job, Outcome::done, "");
      } else {
        finish(job, Outcome::timed_out, "the room did not answer");
      }
    }
    std::erase_if(sent, [](const Job& job) { return !job.done; });
  }

  void submit(Job job) {
    job.deadline = Clock::now() + settings.answer_within;
    {
      std::lock_guard lock(mutex);
      if (!stopping) {
        incoming.push_back(std::move(job));
        // A moved-from std::function need not be empty. Clearing it makes sure the test below
        // finds a callback only in a job that was not queued.
        job.done = nullptr;
      }
    }
    // This happens once stopping is set; the callback then runs on the caller's thread, after the
    // lock is released.
    if (job.done) finish(job, Outcome::not_connected, "the server is stopping");
    wake.notify_all();
  }
};

ChatOperator::ChatOperator(Settings settings)
    : impl_(std::make_unique<Impl>(std::move(settings))) {}

ChatOperator::~ChatOperator() = default;

void ChatOperator::broadcast(std::string text, Done done) {
  impl_->submit({Impl::Job::Kind::broadcast, std::move(text), 0, std::move(done), {}, {}});
}

void ChatOperator::mute(std::string chat_user, std::int64_t until_unix, Done done) {
  impl_->submit({Impl::Job::Kind::mute, std::move(chat_user), until_unix, std::move(done), {}, {}});
}

void ChatOperator::kick(std::string chat_user, Done done) {
  impl_->submit({Impl::Job::Kind::kick, std::move(chat_user), 0, std::move(done), {}, {}});
}

bool ChatOperator::ready() const {
  return impl_->is_ready;
}

}  // namespace quendrith::server
