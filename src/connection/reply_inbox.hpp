#pragma once
// The replies of one category for a component that takes more than one: each inbox is a
// ServerReplyReceiver of its own, drained by its owner's per-frame step.
#include <functional>
#include <string_view>
#include <vector>

#include "net/reply_mailbox.hpp"

namespace q {

class ReplyInbox : public ServerReplyReceiver {
 public:
  using Handler = std::function<void(const std::vector<std::string>& fields)>;
  explicit ReplyInbox(Handler handler) : handler_(std::move(handler)) {}

  void Open(std::string_view category) { ReceiveCategory(category); }
  void Close() { StopReceiving(); }
  // Every waiting reply, in order of arrival, to the handler.
  void Drain() { DealWaitingReplies(fields_, dealing_); }

  void DealServersReply() override { handler_(fields_); }

 private:
  Handler handler_;
  std::vector<std::string> fields_;
  bool dealing_ = false;
};

}  // namespace q
