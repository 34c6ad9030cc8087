#pragma once
// Hand-over of received messages from the socket thread to their addressees on the main
// thread. Each addressee owns a mailbox, a queue that keeps every waiting message in the order
// of arrival, and registers it with the router under the category it takes ("0" sign-in, "1"
// trading). The socket thread posts into the mailbox; the addressee drains it every frame.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/hand_over_queue.hpp"

namespace q {

using ReplyFields = std::vector<std::string>;
// Unbounded: no reply of the game server may be lost.
using ReplyMailbox = HandOverQueue<ReplyFields>;

// Which mailbox takes which category. Safe from any thread.
class ReplyRouter {
 public:
  // Makes `mailbox` the addressee of `category`, replacing an earlier one.
  static void Register(std::string_view category, std::shared_ptr<ReplyMailbox> mailbox);
  // Removes `mailbox` if it is still the addressee of `category`. After it returns, nothing
  // more is posted into it.
  static void Unregister(std::string_view category, const ReplyMailbox* mailbox);
  // Posts the message into the mailbox of its category (field 0); false, with `fields` left
  // untouched, when it has none.
  static bool Deliver(ReplyFields&& fields);
  static bool HasAddressee(std::string_view category);
};

// Base of the components that take replies of one category: `SignupAndLogin` ("0") and
// `PlayerTradingManager` ("1"). The component keeps its own public `receivedMessage` and
// `ifDealServersReply` and calls DealWaitingReplies from its per-frame step.
class ServerReplyReceiver {
 public:
  ServerReplyReceiver();
  virtual ~ServerReplyReceiver();
  ServerReplyReceiver(const ServerReplyReceiver&) = delete;
  ServerReplyReceiver& operator=(const ServerReplyReceiver&) = delete;

  // Handles the message now standing in `receivedMessage`.
  virtual void DealServersReply() = 0;

  std::size_t waitingReplies() const { return mailbox_->size(); }

 protected:
  // Starts taking the messages of `category` (typically from Awake).
  void ReceiveCategory(std::string_view category);
  // Stops taking messages; later ones of the category have no addressee (OnDestroy).
  void StopReceiving();
  // A flag raised from outside is handled first. Then, for each waiting message in order:
  // store it in `receivedMessage`, raise `ifDealServersReply`, call DealServersReply and
  // lower the flag.
  void DealWaitingReplies(std::vector<std::string>& receivedMessage, bool& ifDealServersReply);

 private:
  std::shared_ptr<ReplyMailbox> mailbox_;
  std::string category_;
};

}  // namespace q
