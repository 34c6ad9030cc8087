/*
 * Connects the chat windows to the chat server, using a login that the game server issues for each
 * connection attempt. Update drives it all: it takes the game server's replies, times out and
 * repeats login requests, rejoins lost rooms and services the client. Incoming messages go into
 * one record per channel, and from there into the big window of the selected channel and the
 * summary of all channels. Both views are edited in place as long as their text version is the one
 * this class last left, and are otherwise rebuilt.
 */
#include "chat/chat.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "audio/play.hpp"
#include "chat/chat_text.hpp"
#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text.hpp"
#include "net/client_tcp_socket.hpp"
#include "net/protocol.hpp"
#include "session/session.hpp"

namespace q {

Chat* Chat::instance = nullptr;

namespace {

// The tabs' channels, in the order of channelsToJoinOnConnect.
constexpr const char* kTabChannels[] = {"世", "本", "帮", "密", "队", "系"};
constexpr float kSelectedTabScale = 1.3f;

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

std::string Listed(const chat::Properties& properties) {
  std::string text;
  for (const auto& [name, value] : properties) {
    text += (text.empty() ? "" : ", ") + name + "=" + value;
  }
  return text.empty() ? "无" : text;
}

// Refusals of a join that mean the nickname itself cannot be used in chat.
bool RefusesTheNickname(const chat::Error& e) {
  // A bare not-allowed can have other causes, so it counts only together with this exact text.
  return e.condition == "not-acceptable" || e.condition == "jid-malformed" ||
         e.condition == "bad-request" ||
         (e.condition == "not-allowed" && e.text == "This nickname is reserved");
}

const char* KindName(chat::ErrorKind kind) {
  switch (kind) {
    case chat::ErrorKind::MessageRefused:
      return "message refused";
    case chat::ErrorKind::JoinRefused:
      return "join refused";
    case chat::ErrorKind::RoomLeft:
      return "room left";
  }
  return "error";
}

}  // namespace

void Chat::Notify(const std::string& text) {
  feed("\n[系]<color=#FF8A70>" + text + "</color>");
}

void Chat::Awake() {
  instance = this;
  ReceiveCategory(protocol::kChatCategory);
}

void Chat::Start() {
  // The content data names the chat server; QUENDRITH_CHAT=host:port overrides it.
  bool ignored = false;
  const auto fromContent = chat::ParseChatAddress(chatAppSettings.chatServer);
  address_ = chat::ResolveChatAddress(fromContent.value_or(chat::ChatAddress{}),
                                      std::getenv("QUENDRITH_CHAT"), &ignored);
  if (ignored) Log::Warning("QUENDRITH_CHAT 不是 数字地址:端口，已忽略。");
  if (address_.host.empty()) {
    Log::Error("聊天服务器地址没有设置：请在内容数据 world.json 的 chatServer 中填写 地址:端口。");
  }
  Connect();
}

// Replies are dealt with before the timeout is checked, so a login that arrives in the very frame
// the wait runs out is still used.
void Chat::Update() {
  DealWaitingReplies(receivedMessage, ifDealServersReply);
  const auto now = Clock::now();
  if (waitingForLogin_ && now - loginAskedAt_ > kLoginWait) {
    waitingForLogin_ = false;
    Log::Warning("游戏服务器没有回复聊天登录，稍后再试。");
    RetryLater();
  }
  // Cleared before asking, because AskForLogin may itself set a new retry time through RetryLater;
  // clearing afterwards would lose it.
  if (retryAt_ && now >= *retryAt_) {
    retryAt_.reset();
    AskForLogin();
  }
  // Rooms whose time has come stay listed while the connection is down. Each is joined again on
  // its own and leaves the list at once; another loss of the room enters it anew.
  if (chatClient && chatClient->state() == chat::ChatService::State::Connected) {
    for (auto it = rejoinAt_.begin(); it != rejoinAt_.end();) {
      if (now < it->second) {
        ++it;
        continue;
      }
      chatClient->Subscribe({it->first}, HistoryLengthToFetch);
      it = rejoinAt_.erase(it);
    }
  }
  if (chatClient) chatClient->Service();
}

void Chat::OnDestroy() {
  StopReceiving();
  // Closing the service ends the stream as ended by this client.
  chatClient.reset();
  // Another Chat may have become the instance in the meantime; its pointer must stay.
  if (instance == this) instance = nullptr;
}

void Chat::openChat() {
  if (bigChatUI) bigChatUI->SetActive(true);
}

void Chat::closeChat() {
  if (bigChatUI) bigChatUI->SetActive(false);
}

// ---------- connecting ----------

void Chat::Connect() {
  // The name is fixed here for the login, for private data and for the keys of conversations_.
  userName = Session::Current().nickname;
  if (userName.empty()) {
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    userName = "user" + std::to_string(static_cast<std::int32_t>(ticks) % 99);
    Log::Info("没有获得人物名字，已随机一个名字。");
    // The chat server admits only the nickname the game server vouches for.
    Log::Info("没有人物名字，不连接聊天服务器。");
    return;
  }
  AskForLogin();
}

// Every try starts with a fresh login: the last one may have expired or been voided.
void Chat::AskForLogin() {
  if (!ClientTcpSocket::instance) {
    Log::Warning("没有连接游戏服务器，无法进入聊天。");
    // Before the first successful connection a missing game socket ends the attempt; only a chat
    // that has been online before keeps trying.
    if (everConnected_) RetryLater();
    return;
  }
  // Marks the one open request. DealServersReply clears the mark when it takes the login, Update
  // when kLoginWait has passed.
  waitingForLogin_ = true;
  loginAskedAt_ = Clock::now();
  ClientTcpSocket::instance->Send(protocol::ChatTokenRequest());
}

// Only one retry is pending at a time, since a later call overwrites retryAt_. The random share
// handed to the backoff keeps clients that lost the server together from having to return
// together.
void Chat::RetryLater() {
  const double spread = std::uniform_real_distribution<double>(0, 1)(spread_);
  const auto delay = backoff_.Next(spread);
  retryAt_ = Clock::now() + delay;
  Log::Info("聊天将在 " + std::to_string(delay.count()) + " 毫秒后重新连接（第 " +
            std::to_string(backoff_.tries()) + " 次）");
}

// Expects four fields: the kind at index 1 and two non-empty login values at 2 and 3. A malformed
// reply leaves waitingForLogin_ set, so the timeout in Update still leads to a new try. A valid
// reply that comes after the timeout but before the next request is dropped.
void Chat::DealServersReply() {
  const auto& f = receivedMessage;
  if (f.size() != 4 || f[1] != protocol::kChatTokenKind || f[2].empty() || f[3].empty()) {
    Log::Warning("聊天登录的回复格式不对，已丢弃。");
    return;
  }
  if (!waitingForLogin_) return;  // one login per request
  waitingForLogin_ = false;
  // The service is made once and reused for every later connection, so changes to the domains in
  // chatAppSettings after the first login have no effect.
  if (!chatClient) {
    chat::Settings settings;
    settings.domain = chatAppSettings.domain;
    settings.roomDomain = chatAppSettings.roomDomain;
    chatClient = std::make_unique<chat::ChatService>(*this, std::move(settings));
  }
  chatClient->Connect({address_.host, address_.port, f[2], f[3], userName});
  Log::Info("已连接上，聊天昵称为" + userName);
}

// Pending single rejoins are dropped because all channels are subscribed again below. The notice
// of being back appears only if an outage was announced before.
void Chat::OnConnected() {
  everConnected_ = true;
  backoff_.Reset();
  rejoinAt_.clear();
  if (connectionDown_) {
    connectionDown_ = false;
    Notify("聊天已重新连上。");
  }
  if (channelsToJoinOnConnect.empty()) return;
  chatClient->Subscribe(channelsToJoinOnConnect, HistoryLengthToFetch);
  Log::Info("已订阅了这六个频道");
}

void Chat::OnConnectFailed(const std::string& reason) {
  Log::Error("聊天服务器连接失败：" + reason);
  // connectionDown_ limits an outage to one notice however many tries fail; only OnConnected
  // clears it.
  if (!connectionDown_) {
    connectionDown_ = true;
    Notify(everConnected_ ? "聊天连接断开了，正在重新连接……" : "聊天服务器连不上，正在重试……");
  }
  RetryLater();
}

// Decides by the reason whether to come back. The client's own closing ends silently, a reason
// that begins with conflict ends with a notice, and everything else goes to RetryLater.
void Chat::OnDisconnected(const std::string& reason) {
  Log::Warning("聊天连接断开：" + reason);
  if (reason == "closed by the client") return;
  // Another login of this player took the chat over: coming back would push it out in turn.
  if (reason.rfind("conflict", 0) == 0) {
    Notify("聊天在别处登录了，这里已断开。");
    return;
  }
  if (!connectionDown_) {
    connectionDown_ = true;
    Notify("聊天连接断开了，正在重新连接……");
  }
  RetryLater();
}

void Chat::OnSubscribed(const std::vector<std::string>& channels,
                        const std::vector<bool>& results) {
  std::vector<std::string> refused;
  // Stops at the shorter of the two lists. try_emplace keeps the record a channel already has, so
  // a rejoin does not empty its history.
  for (std::size_t i = 0; i < channels.size() && i < results.size(); ++i) {
    if (results[i]) {
      records_.try_emplace(channels[i]);
    } else {
      refused.push_back(channels[i]);
    }
  }
  // The world channel is greeted once, not again after a reconnect.
  if (!greeted_ && !channels.empty() && channels[0] == kTabChannels[0]) {
    greeted_ = true;
    chatClient->Publish(kTabChannels[0], "江湖我来了");
  }
  Log::Info("已经订阅了：" + Joined(channels));
  if (!refused.empty()) {
    // nicknameRefused_ comes from OnError. Once it is set, the player is told the cause instead of
    // the list of channels.
    Notify(nicknameRefused_ ? "你的昵称含有聊天不支持的字符，不能使用聊天。"
                            : "没有进入聊天频道：" + Joined(refused));
  }
  // The big window shows the world channel until the player picks another.
  if (selectedChannelName.empty()) SelectWorldChannel();
}

// ---------- receiving ----------

void Chat::OnMessages(const std::string& channel, const std::vector<chat::Message>& all) {
  // Creates the record on a channel's first message, even if no subscription result has come yet.
  chat::ChannelRecord& record = records_[channel];
  const auto capacity = static_cast<std::size_t>(std::max(1, maxStoredMessages));
  // A rejoin's history starts with what this client already holds.
  const bool isHistory = !all.empty() && all.front().isHistory;
  // Only the part after the first held messages is new: with 20 in the history and 18 held, the
  // last 2 are added. The first message decides whether the batch is treated as history.
  const std::size_t held = isHistory ? chat::HeldAlready(record, all) : 0;
  // Nothing new, which includes an empty batch.
  if (held == all.size()) return;
  const std::vector<chat::Message> messages(all.begin() + static_cast<std::ptrdiff_t>(held),
                                            all.end());
  const int index = ChannelIndex(channel);
  // The big window showing this channel loses the lines that go and gains the new ones; it is
  // built again only when someone else has changed it, or more came than it keeps.
  Text* history = channel == selectedChannelName ? bigChannelText.get() : nullptr;
  const std::size_t before = record.MessageCount();
  // With room for 100, 98 stored and 5 arriving, 98 + 5 - 100 = 3 old lines go. If the batch alone
  // exceeds the room, goes is larger than before and the window is rebuilt.
  const std::size_t goes =
      before + messages.size() > capacity ? before + messages.size() - capacity : 0;
  // Editing in place needs an unchanged text version, and an index from 0 to 5 for the line
  // format.
  const bool piecewise = history && history->text.version() == historyShown_ && goes <= before &&
                         index >= 0 && index < 6;
  std::size_t gone = 0;
  std::string added;
  // The lines to go are measured before the record takes the new messages. Their sizes are right
  // only because HistoryLine forms them again as they were shown, so its output for a stored
  // message must not vary.
  if (piecewise) {
    for (std::size_t i = 0; i < goes; ++i)
      gone += chat::HistoryLine(index, record.senders[i], record.messages[i]).size();
    for (const auto& m : messages) added += chat::HistoryLine(index, m.sender, m.text);
  }
  for (const auto& m : messages) record.Add(m.sender, m.text, capacity);
  if (piecewise) {
    history->EraseFront(gone);
    history->text += added;
    historyShown_ = history->text.version();
    Log::Info("现在显示的频道是: " + selectedChannelName);
  } else if (channel == selectedChannelName) {
    ShowChannel(selectedChannelName);
  }
  // What was said before this client joined comes in silently.
  if (channel == selectedChannelName &&
      std::any_of(messages.begin(), messages.end(), [](const auto& m) { return !m.isHistory; }))
    audio::Play(audio::Cue::ChatMessage);
  // The summary gets one line per batch, made from the newest message, however many arrived.
  if (index >= 0 && index < 6 && record.MessageCount() > 0) {
    AppendSummary(chat::SummaryLine(index, channel, record.senders.back(), record.messages.back()));
  } else if (Text* summary = smallChannelText.get();
             summary && summary->text.version() != summaryShown_) {
    summary->text = allChannelText;
    // Noting the version after the repair lets the next AppendSummary edit in place again.
    summaryShown_ = summary->text.version();
  }
}

// summaryLineSizes_ holds the byte length of each line in allChannelText, so old lines can be cut
// without searching for them. With a limit of 3 and sizes 30, 25, 40, a new line of 20 bytes makes
// four, and the first 30 bytes go. At least one line stays, so the cut never reaches into the new
// line, and the view may erase first and append afterwards with the same result.
void Chat::AppendSummary(const std::string& line) {
  allChannelText += line;
  summaryLineSizes_.push_back(line.size());
  std::size_t cut = 0;
  while (summaryLineSizes_.size() > static_cast<std::size_t>(std::max(1, maxSummaryLines))) {
    cut += summaryLineSizes_.front();
    summaryLineSizes_.pop_front();
  }
  if (cut > 0) allChannelText.erase(0, cut);
  Text* summary = smallChannelText.get();
  if (!summary) return;
  // The summary view follows allChannelText by the same steps, unless someone else set it.
  if (summary->text.version() == summaryShown_) {
    summary->EraseFront(cut);
    summary->text += line;
  } else {
    summary->text = allChannelText;
  }
  summaryShown_ = summary->text.version();
}

// Takes no text from the message: it only notes the conversation and redraws the channel if it is
// selected.
void Chat::OnPrivateMessage(const std::string& channel, const std::string& sender,
                            const std::string&) {
  NoteConversation(channel, sender);
  if (selectedChannelName == channel) ShowChannel(channel);
}

void Chat::OnPrivateData(const std::string& channel, const std::string& sender,
                         const std::vector<std::uint8_t>& data) {
  NoteConversation(channel, sender);
  Log::Info("Message with byte[].Length: " + std::to_string(data.size()));
  if (selectedChannelName == channel) ShowChannel(channel);
}

void Chat::OnError(const chat::Error& e) {
  Log::Warning(std::string("聊天错误：") + KindName(e.kind) + " " + e.channel + " " + e.condition +
               (e.text.empty() ? "" : " (" + e.text + ")"));
  // Remembered for OnSubscribed, which words the notice about refused channels.
  if (e.kind == chat::ErrorKind::JoinRefused && RefusesTheNickname(e)) nicknameRefused_ = true;
  // The wait is 500 to 1500 ms, drawn at random so that the occupants of a lost room do not all
  // return at once. Update does the rejoining.
  if (e.kind == chat::ErrorKind::RoomLeft && !e.channel.empty()) {
    // The room went away (its node of a cluster stopped, say): in again shortly.
    const auto delay =
        std::chrono::milliseconds(500 + std::uniform_int_distribution<int>(0, 1000)(spread_));
    rejoinAt_[e.channel] = Clock::now() + delay;
    return;
  }
  // A refused join gets no notice here, since OnSubscribed reports the refused channels.
  if (e.kind != chat::ErrorKind::MessageRefused) return;
  if (e.condition == "policy-violation") {
    Notify("发言太快了，请稍等片刻再说。");
  } else if (e.condition == "forbidden") {
    Notify("你已被禁言，暂时不能发言。");
  } else if (e.condition == "not-acceptable") {
    Notify("消息太长，没有发出。");
  } else {
    Notify("消息没有发出。");
  }
}

void Chat::OnDiagnostic(chat::Level level, const std::string& line) {
  switch (level) {
    case chat::Level::Error:
      Log::Error(line);
      break;
    case chat::Level::Warning:
      Log::Warning(line);
      break;
    case chat::Level::Info:
      Log::Info(line);
      break;
  }
}

// ---------- the rooms' news, for the log ----------

void Chat::LogNews(std::string line) {
  // A line over the budget is dropped. The next one admitted carries the number dropped before it,
  // so the log shows that there is a gap.
  std::size_t heldBack = 0;
  if (!news_.Take(chat::LogBudget::Clock::now(), heldBack)) return;
  if (heldBack > 0) line += "（此前另有 " + std::to_string(heldBack) + " 条没有记下）";
  Log::Info(line);
}

void Chat::OnSubscribedToChannel(const std::string& channel,
                                 const std::vector<std::string>& occupants,
                                 const chat::Properties& properties) {
  LogNews("已订阅频道 " + channel + "，成员：" + Joined(occupants) + "；属性：" +
          Listed(properties));
}

void Chat::OnUserSubscribed(const std::string& channel, const std::string& user) {
  LogNews("频道 " + channel + " 有人进入：" + user);
}

void Chat::OnUserUnsubscribed(const std::string& channel, const std::string& user) {
  LogNews("频道 " + channel + " 有人离开：" + user);
}

void Chat::OnChannelPropertiesChanged(const std::string& channel,
                                      const chat::Properties& properties) {
  LogNews("频道 " + channel + " 的属性变了：" + Listed(properties));
}

void Chat::OnUserPropertiesChanged(const std::string& channel, const std::string& user,
                                   const chat::Properties& properties) {
  LogNews("频道 " + channel + " 成员 " + user + " 的属性变了：" + Listed(properties));
}

// ---------- sending ----------

void Chat::OnClickSend() {
  if (!InputFieldChat) return;
  SendChatMessage(InputFieldChat->text());
  // The field is emptied whether or not the message went out.
  InputFieldChat->SetText("");
}

void Chat::OnEnterSend() {
  const InputState& in = Engine::Current().input();
  // Goes on only if one of the two Enter keys is down at the moment of the call.
  if (!in.GetKey(Key::Return) && !in.GetKey(Key::KeypadEnter)) return;
  OnClickSend();
}

void Chat::SendChatMessage(const std::string& inputLine) {
  if (inputLine.empty()) return;
  if (!chatClient || chatClient->state() != chat::ChatService::State::Connected) {
    Notify("聊天服务器没有连接，消息没有发出。");
    return;
  }
  // The word test sends a block of TestLength zero bytes to the private room, addressed to this
  // player, and then goes on as an ordinary line. A negative length counts as 0.
  if (inputLine == "test") {
    if (testBytes.size() != static_cast<std::size_t>(std::max(0, TestLength))) {
      testBytes.assign(static_cast<std::size_t>(std::max(0, TestLength)), 0);
    }
    chatClient->SendPrivateData(PrivateRoom(), userName, testBytes);
  }
  if (selectedChannelName.empty()) {
    Notify("请先选择聊天频道。");
    return;
  }
  std::string id;
  if (IsPrivateChannel(selectedChannelName)) {
    // The key has the form made by NoteConversation: from "A:B" the part after the first colon,
    // "B", is the recipient, while the mapped value is the room. The check above guarantees that
    // at() finds the key.
    const std::string other = selectedChannelName.substr(selectedChannelName.find(':') + 1);
    id = chatClient->SendPrivate(conversations_.at(selectedChannelName), other, inputLine);
  } else {
    id = chatClient->Publish(selectedChannelName, inputLine);
  }
  // An empty id means that nothing was sent. A line that has nothing left after cleaning is passed
  // over without a notice.
  if (id.empty() && !chat::CleanChatText(inputLine).empty()) {
    Notify("没有进入频道" + selectedChannelName + "，消息没有发出。");
  }
}

// ---------- showing ----------

void Chat::ShowChannel(const std::string& channelName) {
  if (channelName.empty()) return;
  // For a channel without a record the window keeps its previous text.
  const chat::ChannelRecord* record = LookUpChannel(channelName);
  if (!record) {
    Log::Info("没有找到这个频道: " + channelName);
    return;
  }
  if (auto formatter = chat::HistoryFormatterFor(ChannelIndex(channelName));
      formatter && bigChannelText) {
    bigChannelText->text = formatter(*record);
    // Noting the version lets OnMessages go on editing this text in place.
    historyShown_ = bigChannelText->text.version();
  }
  Log::Info("现在显示的频道是: " + selectedChannelName);
}

void Chat::SelectWorldChannel() {
  SelectChannel(0);
}
void Chat::SelectLocalChannel() {
  SelectChannel(1);
}
void Chat::SelectGangChannel() {
  SelectChannel(2);
}
void Chat::SelectPrivateChannel() {
  SelectChannel(3);
}
void Chat::SelectTeamChannel() {
  SelectChannel(4);
}
void Chat::SelectSystemChannel() {
  SelectChannel(5);
}

// The index must be 0 to 5, as it is used unchecked. The tabs below stand in the same order as
// kTabChannels, and ChannelIndex finds the name only if channelsToJoinOnConnect contains it.
void Chat::SelectChannel(int index) {
  selectedChannelName = kTabChannels[index];
  const Ref<Button>* tabs[] = {&worldBtn, &localBtn, &gangBtn, &privateBtn, &teamBtn, &systemBtn};
  for (int i = 0; i < 6; ++i) {
    if (Button* tab = tabs[i]->get()) {
      const float s = i == index ? kSelectedTabScale : 1.0f;
      tab->transform().SetLocalScale({s, s, 1});
    }
  }
  ShowChannel(selectedChannelName);
}

// Gives null for a channel without a record and, unlike the [] in OnMessages, never creates one.
const chat::ChannelRecord* Chat::LookUpChannel(const std::string& channelName) const {
  auto it = records_.find(channelName);
  return it == records_.end() ? nullptr : &it->second;
}

bool Chat::IsPrivateChannel(const std::string& channelName) const {
  return conversations_.count(channelName) > 0;
}

// Gives -1 for names outside the joined list, such as the keys of private conversations.
int Chat::ChannelIndex(const std::string& channelName) const {
  auto it = std::find(channelsToJoinOnConnect.begin(), channelsToJoinOnConnect.end(), channelName);
  return it == channelsToJoinOnConnect.end()
             ? -1
             : static_cast<int>(it - channelsToJoinOnConnect.begin());
}

// The fourth joined channel serves as the private room; with a shorter list the built-in name is
// used.
std::string Chat::PrivateRoom() const {
  return channelsToJoinOnConnect.size() > 3 ? channelsToJoinOnConnect[3] : kTabChannels[3];
}

void Chat::NoteConversation(const std::string& room, const std::string& other) {
  // emplace leaves a known conversation as it is, so it keeps the room it was first seen in.
  conversations_.emplace(userName + ":" + other, room);
}

}  // namespace q
