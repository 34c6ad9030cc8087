#include "raw_xmpp.hpp"

#include <strophe.h>

namespace quendrith::testkit {

RawXmpp::RawXmpp(int port, const std::string& jid, const std::string& token) {
  xmpp_initialize();
  ctx_ = xmpp_ctx_new(nullptr, nullptr);
  conn_ = xmpp_conn_new(ctx_);
  xmpp_conn_set_jid(conn_, jid.c_str());
  xmpp_conn_set_pass(conn_, token.c_str());
  xmpp_connect_client(
      conn_, "127.0.0.1", static_cast<unsigned short>(port),
      [](xmpp_conn_t* c, xmpp_conn_event_t event, int, xmpp_stream_error_t*, void* self) {
        auto* raw = static_cast<RawXmpp*>(self);
        if (event == XMPP_CONN_CONNECT) {
          raw->connected_ = true;
          xmpp_handler_add(
              c,
              [](xmpp_conn_t*, xmpp_stanza_t* stanza, void* me) {
                char* text = nullptr;
                std::size_t size = 0;
                xmpp_stanza_to_text(stanza, &text, &size);
                auto* r = static_cast<RawXmpp*>(me);
                r->presences_.emplace_back(text, size);
                xmpp_free(r->ctx_, text);
                // A nonzero result keeps the handler installed; zero would drop it after the first
                // presence.
                return 1;
              },
              nullptr, "presence", nullptr, raw);
        } else {
          raw->connected_ = false;
        }
      },
      this);
}

RawXmpp::~RawXmpp() {
  xmpp_conn_release(conn_);
  xmpp_ctx_free(ctx_);
}

void RawXmpp::send(const std::string& xml) {
  xmpp_send_raw(conn_, xml.data(), xml.size());
}

void RawXmpp::run_once() {
  xmpp_run_once(ctx_, 1);
}

}  // namespace quendrith::testkit
