// A bare XMPP connection for stanzas the chat client never sends (a nickname change).
#pragma once

#include <string>
#include <vector>

struct _xmpp_ctx_t;
struct _xmpp_conn_t;

namespace quendrith::testkit {

class RawXmpp {
 public:
  RawXmpp(int port, const std::string& jid, const std::string& token);
  ~RawXmpp();
  RawXmpp(const RawXmpp&) = delete;
  RawXmpp& operator=(const RawXmpp&) = delete;

  void send(const std::string& xml);
  void run_once();
  bool connected() const { return connected_; }
  const std::vector<std::string>& presences() const { return presences_; }  // as XML text

 private:
  _xmpp_ctx_t* ctx_ = nullptr;
  _xmpp_conn_t* conn_ = nullptr;
  bool connected_ = false;
  std::vector<std::string> presences_;
};

}  // namespace quendrith::testkit
