#pragma once
// The server's copy of the character on the game link (category "4", protocol/catalogue.hpp):
// sends every save record the scene hands it, asks for the stored copy and for the commits
// this account has not acknowledged, acknowledges commits, and hands what the server sends to
// the parts the scene connects (the save's restore, the trade window). An upload's answer only
// goes to the log: what the server keeps is not the player's business unless it changes play.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"
#include "net/reply_mailbox.hpp"
#include "protocol/record_parts.hpp"

namespace q {

class CharacterLink : public Component, public ServerReplyReceiver {
 public:
  static CharacterLink* instance;

  struct Commit {
    long long tradeId = 0;
    std::string partner;
    std::vector<int> given, received;
  };

  // Connected by the scene.
  std::function<void(const std::optional<std::string>& json)> copyArrived;
  std::function<void(const Commit&)> commitRecorded;  // the one before a "9"
  std::function<void(const Commit&)> commitOwed;      // never applied by this client
  std::function<void(int itemId)> offerDropped;

  bool ifDealServersReply = false;
  std::vector<std::string> receivedMessage;  // the last category "4" message

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // False when the link is down (nothing is sent).
  bool Upload(std::string_view json);
  // The answer comes through copyArrived; at once with none when the link is down.
  void AskForCopy();
  void AskForOwedCommits();
  void Acknowledge(long long tradeId);

  void DealServersReply() override;

 private:
  static bool Send(std::string_view body);
  static std::optional<Commit> ReadCommit(const std::vector<std::string>& fields);

  protocol::RecordJoiner copy_;
};

}  // namespace q
