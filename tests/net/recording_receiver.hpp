/*
 * Registers for its category on waking, drains the waiting replies on each update and keeps a copy
 * of each one handled, so that tests can check content and order afterwards.
 */
#pragma once
// An addressee for link tests: takes one category and records every reply it handles.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "net/reply_mailbox.hpp"

namespace q::testkit {

class RecordingReceiver : public Component, public ServerReplyReceiver {
 public:
  explicit RecordingReceiver(std::string category) : category_(std::move(category)) {}

  bool ifDealServersReply = false;
  std::vector<std::string> receivedMessage;

  struct Handled {
    std::vector<std::string> fields;
    bool flagRaised;
  };
  std::vector<Handled> handled;

  void Awake() override { ReceiveCategory(category_); }
  void OnDestroy() override { StopReceiving(); }
  void Update() override { DealWaitingReplies(receivedMessage, ifDealServersReply); }
  // Copies both, as the next reply overwrites the fields and the flag drops after handling.
  void DealServersReply() override { handled.push_back({receivedMessage, ifDealServersReply}); }

 private:
  std::string category_;
};

}  // namespace q::testkit
