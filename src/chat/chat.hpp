#pragma once
// The world scene's chat: six channels on the chat server under the player's nickname. It asks
// the game server for a chat login ("2\n0"), connects, joins the six channels with their recent
// history, greets the world channel, sends what the player types to the selected channel, keeps
// a one-line-per-message summary of all channels and shows the selected channel's stored
// history in the big chat window. A lost connection comes back on its own, with a fresh login
// from the game server and growing pauses between tries, and the feed says when it goes and
// when it is back. Every callback of the chat service runs inside the per-frame service call,
// on the main thread.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "chat/channels.hpp"
#include "chat/chat_address.hpp"
#include "chat/chat_history.hpp"
#include "chat/chat_service.hpp"
#include "chat/log_budget.hpp"
#include "chat/reconnect_backoff.hpp"
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "net/reply_mailbox.hpp"
#include "world/feed/system_feed.hpp"

namespace q {

class Button;
class InputField;
class Text;

// Where the chat server is and which domains it serves.
struct ChatAppSettings {
  std::string chatServer;  // "host:port" with a numeric host; QUENDRITH_CHAT overrides it
  std::string domain{chat::kDefaultDomain};
  std::string roomDomain{chat::kDefaultRoomDomain};
};

class Chat : public Component, public chat::Listener, public ServerReplyReceiver {
 public:
  static Chat* instance;

  // Bounds of what is kept: per channel, and lines of the summary.
  static constexpr std::int32_t kDefaultStoredMessages = 200;
  static constexpr std::int32_t kDefaultSummaryLines = 100;

  std::vector<std::string> channelsToJoinOnConnect;  // 世 本 帮 密 队 系
  std::string userName;
  Ref<InputField> InputFieldChat;
  std::int32_t HistoryLengthToFetch = 0;
  Ref<Text> bigChannelText;
  Ref<Text> smallChannelText;
  Ref<Button> worldBtn;
  Ref<Button> localBtn;
  Ref<Button> gangBtn;
  Ref<Button> privateBtn;
  Ref<Button> teamBtn;
  Ref<Button> systemBtn;
  Ref<GameObject> bigChatUI;
  std::unique_ptr<chat::ChatService> chatClient;
  std::string selectedChannelName;
  std::string allChannelText;
  ChatAppSettings chatAppSettings;
  std::int32_t TestLength = 2048;
  std::vector<std::uint8_t> testBytes = std::vector<std::uint8_t>(2048);
  std::int32_t maxStoredMessages = kDefaultStoredMessages;
  std::int32_t maxSummaryLines = kDefaultSummaryLines;
  // The game server's reply to the chat-login request.
  std::vector<std::string> receivedMessage;
  bool ifDealServersReply = false;
  FeedWriter feed{"Chat: the system feed"};  // connected by the scene

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Bound to the chat windows.
  void openChat();
  void closeChat();
  void OnClickSend();
  void OnEnterSend();
  void SelectWorldChannel();
  void SelectLocalChannel();
  void SelectGangChannel();
  void SelectPrivateChannel();
  void SelectTeamChannel();
  void SelectSystemChannel();

  // Asks the game server for a chat login; the connect follows its reply. Without a nickname
  // there is no chat.
  void Connect();
  void SendChatMessage(const std::string& inputLine);
  void ShowChannel(const std::string& channelName);

  // The service's record of a channel: null for a channel it knows nothing of.
  const chat::ChannelRecord* LookUpChannel(const std::string& channelName) const;
  // Whether `channelName` names a private conversation of this client ("own:other").
  bool IsPrivateChannel(const std::string& channelName) const;

  void DealServersReply() override;

  // The chat service's callbacks.
  void OnConnected() override;
  void OnConnectFailed(const std::string& reason) override;
  void OnDisconnected(const std::string& reason) override;
  void OnSubscribed(const std::vector<std::string>& channels,
                    const std::vector<bool>& results) override;
  void OnMessages(const std::string& channel, const std::vector<chat::Message>& messages) override;
  void OnPrivateMessage(const std::string& channel, const std::string& sender,
                        const std::string& text) override;
  void OnPrivateData(const std::string& channel, const std::string& sender,
                     const std::vector<std::uint8_t>& data) override;
  void OnError(const chat::Error& error) override;
  void OnDiagnostic(chat::Level level, const std::string& line) override;
  // The log-only callbacks: their arguments go to the log, a crowd's worth at most.
  void OnSubscribedToChannel(const std::string& channel, const std::vector<std::string>& occupants,
                             const chat::Properties& properties) override;
  void OnUserSubscribed(const std::string& channel, const std::string& user) override;
  void OnUserUnsubscribed(const std::string& channel, const std::string& user) override;
  void OnChannelPropertiesChanged(const std::string& channel,
                                  const chat::Properties& properties) override;
  void OnUserPropertiesChanged(const std::string& channel, const std::string& user,
                               const chat::Properties& properties) override;

  // How long a login asked of the game server may take before it is asked again.
  static constexpr std::chrono::seconds kLoginWait{10};

 private:
  // A feed line for what the player must know: the chat did not take a message.
  void Notify(const std::string& text);
  using Clock = std::chrono::steady_clock;

  int ChannelIndex(const std::string& channelName) const;
  void SelectChannel(int index);
  void AppendSummary(const std::string& line);
  // The room private messages and the test payload go through.
  std::string PrivateRoom() const;
  void NoteConversation(const std::string& room, const std::string& other);

  void AskForLogin();
  // The next try to get back to the chat server, after the backoff's pause.
  void RetryLater();
  void LogNews(std::string line);

  bool waitingForLogin_ = false;
  Clock::time_point loginAskedAt_{};
  std::optional<Clock::time_point> retryAt_;           // when to ask for a login again
  std::map<std::string, Clock::time_point> rejoinAt_;  // channels a room let go of
  chat::ReconnectBackoff backoff_;
  std::minstd_rand spread_{std::random_device{}()};
  bool everConnected_ = false;
  bool connectionDown_ = false;  // a loss told in the feed, not its end yet
  bool greeted_ = false;
  bool nicknameRefused_ = false;  // a room refused the nickname itself
  chat::LogBudget news_{20, 2};
  chat::ChatAddress address_;
  std::map<std::string, chat::ChannelRecord> records_;
  std::deque<std::size_t> summaryLineSizes_;  // of allChannelText's lines, oldest first
  // The versions of the two views' texts as this component last left them (Text::text).
  std::uint64_t historyShown_ = 0;
  std::uint64_t summaryShown_ = 0;
  std::map<std::string, std::string> conversations_;  // "own:other" → its room
};

}  // namespace q
