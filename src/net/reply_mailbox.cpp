/*
 * Routes messages by category from the socket thread to mailboxes that the main thread empties. A
 * receiver registers its mailbox with ReceiveCategory, Deliver pushes into it under the routes'
 * lock, and DealWaitingReplies takes the messages out one by one. The route table shares ownership
 * of a mailbox until it is unregistered or replaced.
 */
#include "net/reply_mailbox.hpp"

#include <map>
#include <mutex>

namespace q {

namespace {
struct Routes {
  std::mutex mutex;
  // The transparent std::less<> lets a string_view be looked up without making a string.
  std::map<std::string, std::shared_ptr<ReplyMailbox>, std::less<>> byCategory;
};
Routes& TheRoutes() {
  static Routes routes;
  return routes;
}
}  // namespace

void ReplyRouter::Register(std::string_view category, std::shared_ptr<ReplyMailbox> mailbox) {
  Routes& r = TheRoutes();
  std::lock_guard lock(r.mutex);
  r.byCategory[std::string(category)] = std::move(mailbox);
}

void ReplyRouter::Unregister(std::string_view category, const ReplyMailbox* mailbox) {
  Routes& r = TheRoutes();
  std::lock_guard lock(r.mutex);
  auto it = r.byCategory.find(category);
  // A receiver that was replaced must not remove its successor's route, so the mailbox is compared
  // too.
  if (it != r.byCategory.end() && it->second.get() == mailbox) r.byCategory.erase(it);
}

bool ReplyRouter::Deliver(ReplyFields&& fields) {
  if (fields.empty()) return false;
  Routes& r = TheRoutes();
  // Posting under the routes' lock: once Unregister has returned, nothing reaches the mailbox.
  std::lock_guard lock(r.mutex);
  auto it = r.byCategory.find(fields[0]);
  if (it == r.byCategory.end()) return false;
  it->second->Push(std::move(fields));
  return true;
}

bool ReplyRouter::HasAddressee(std::string_view category) {
  Routes& r = TheRoutes();
  std::lock_guard lock(r.mutex);
  return r.byCategory.find(category) != r.byCategory.end();
}

ServerReplyReceiver::ServerReplyReceiver() : mailbox_(std::make_shared<ReplyMailbox>()) {}

ServerReplyReceiver::~ServerReplyReceiver() {
  StopReceiving();
}

void ServerReplyReceiver::ReceiveCategory(std::string_view category) {
  // A receiver holds one category at a time; the old route goes before category_ is overwritten,
  // or it could no longer be found.
  StopReceiving();
  category_ = category;
  ReplyRouter::Register(category_, mailbox_);
}

void ServerReplyReceiver::StopReceiving() {
  if (category_.empty()) return;
  ReplyRouter::Unregister(category_, mailbox_.get());
  category_.clear();
}

void ServerReplyReceiver::DealWaitingReplies(std::vector<std::string>& receivedMessage,
                                             bool& ifDealServersReply) {
  if (ifDealServersReply) {
    DealServersReply();
    ifDealServersReply = false;
  }
  // Take frees the queue's lock before the handler runs, so messages that arrive meanwhile are
  // handled in this same loop.
  while (auto fields = mailbox_->Take()) {
    receivedMessage = std::move(*fields);
    ifDealServersReply = true;
    DealServersReply();
    ifDealServersReply = false;
  }
}

}  // namespace q
