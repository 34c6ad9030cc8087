/*
 * Watches the game link each frame and takes a lost one through notice, reconnect and token login
 * back to play, or to the sign-in. Update first drains the two inboxes, whose handlers may change
 * the phase, then runs the step of the phase it finds. The buttons start or end an attempt, and
 * the phase checks at their top keep a click from disturbing one under way. The link's newest
 * token and spentToken_ together decide whether a reconnect can be offered.
 */
#include "connection/connection_manager.hpp"

#include <chrono>

#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/services/random.hpp"
#include "engine/text/rich_text.hpp"
#include "engine/ui/text.hpp"
#include "net/client_tcp_socket.hpp"
#include "net/protocol.hpp"
#include "session/session.hpp"

namespace q {

ConnectionManager* ConnectionManager::instance = nullptr;

namespace {

using State = TcpConnection::State;

// Monotonic, so a change of the system clock cannot fire or stall the deadlines.
double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr std::string_view kLostTitle = "与服务器的连接已断开";
constexpr std::string_view kSaved = "进度已保存。";
constexpr std::string_view kNotSaved = "进度没能保存。";
constexpr std::string_view kCanResume = "重新连接后可以接着玩。";
constexpr std::string_view kNoToken = "这次无法直接恢复，请重新登录。";
constexpr std::string_view kConnecting = "正在重新连接……";
constexpr std::string_view kNoServer = "服务器暂时连不上，请稍后再试。";
constexpr std::string_view kBusy = "服务器暂时无法恢复登录，请稍后再试。";
constexpr std::string_view kSignInTitle = "请重新登录";
constexpr std::string_view kExpired = "离开太久，登录已过期。";
constexpr std::string_view kRefused = "这次登录无法恢复。";
constexpr std::string_view kNoAnswer = "服务器没有回应这次登录。";
constexpr std::string_view kRenamed = "昵称已经变了。";
constexpr std::string_view kKickedTitle = "你已被请出江湖";
constexpr std::string_view kNoReason = "管理员没有说明原因。";
constexpr std::string_view kFeedResumed = "\n[系]已重新连接服务器。";

}  // namespace

ConnectionManager::ConnectionManager()
    : signInReplies_([this](const auto& f) { DealSignInReply(f); }),
      sessionMessages_([this](const auto& f) { DealSessionMessage(f); }) {}

void ConnectionManager::Awake() {
  instance = this;
  // In the world nobody else takes sign-in replies: they answer this manager's resumes.
  signInReplies_.Open(protocol::kSignInCategory);
  sessionMessages_.Open(protocol::kSessionCategory);
}

void ConnectionManager::OnDestroy() {
  signInReplies_.Close();
  sessionMessages_.Close();
  // Cleared only when still ours: another manager's Awake may have taken the pointer meanwhile.
  if (instance == this) instance = nullptr;
}

void ConnectionManager::Start() {
  ClientTcpSocket* l = link.get();
  // Leaves the phase Offline, in which Update does no more than drain the inboxes.
  if (!l || Session::Current().account.empty()) return;  // nothing to watch
  if (!l->IsAlive()) {
    phase_ = Phase::Online;  // lost on the way in: told like any other loss
    LinkLost();
    return;
  }
  phase_ = Phase::Online;
  AskForToken();
}

void ConnectionManager::Update() {
  // Messages first: a kick that came just before the end of its link is read as a kick.
  sessionMessages_.Drain();
  signInReplies_.Drain();
  switch (phase_) {
    case Phase::Online:
      Watch();
      break;
    case Phase::Connecting:
    case Phase::Resuming:
      FollowAttempt();
      break;
    default:
      break;
  }
}

void ConnectionManager::AskForToken() {
  if (ClientTcpSocket* l = link.get()) l->Send(protocol::ResumeTokenRequest());
  nextTokenAsk_ = Now() + tokenRefreshSeconds;
}

void ConnectionManager::Watch() {
  ClientTcpSocket* l = link.get();
  if (!l || !l->IsAlive()) {
    LinkLost();
    return;
  }
  // With the defaults a token is replaced after four of its ten minutes, so one request that goes
  // unanswered still leaves a valid token at the next.
  if (Now() >= nextTokenAsk_) AskForToken();
}

void ConnectionManager::LinkLost() {
  Log::Warning("与游戏服务器的连接断开了。");
  phase_ = Phase::Lost;
  // Saved before the notice is built, since its text tells whether the save worked. The lost event
  // comes last, when phase and notice are settled.
  const bool saved = saveGame();
  const bool canResume = !UsableToken().empty();
  Show(kLostTitle,
       std::string(saved ? kSaved : kNotSaved) + std::string(canResume ? kCanResume : kNoToken),
       canResume, true);
  if (!canResume) phase_ = Phase::Ended;
  lost.Invoke();
}

std::string ConnectionManager::UsableToken() const {
  const ClientTcpSocket* l = link.get();
  std::string token = l ? l->ResumeToken() : std::string();
  // Empty both when there is no token and when the newest was sent already, so callers have one
  // thing to test.
  return token == spentToken_ ? std::string() : token;
}

void ConnectionManager::ReconnectBtnOnClicked() {
  if (phase_ != Phase::Lost) return;  // an attempt is under way, or none can be made
  // A click grants a full round of connects; the automatic retries enter StartAttempt directly and
  // keep counting.
  tries_ = 0;
  StartAttempt();
}

void ConnectionManager::StartAttempt() {
  ClientTcpSocket* l = link.get();
  if (!l) return;
  if (UsableToken().empty()) {
    EndWith(kSignInTitle, kRefused);
    return;
  }
  ++tries_;
  // Cleared so that FollowAttempt looks at the new link's state and not at the old pause.
  retryAt_.reset();
  // A link that is still alive here is one that answered "7": it goes before the new one.
  if (l->IsAlive()) l->Close();
  l->Reconnect();
  phase_ = Phase::Connecting;
  Show(kLostTitle, kConnecting, false, false);
}

void ConnectionManager::FollowAttempt() {
  ClientTcpSocket* l = link.get();
  if (!l) return;
  if (phase_ == Phase::Connecting) {
    // During the pause the link's state is not read: the refused connect would otherwise count as
    // a new failure every frame.
    if (retryAt_) {
      if (Now() >= *retryAt_) StartAttempt();
      return;
    }
    const State s = l->LinkState();
    if (s == State::Connected) {
      // Noted before sending: from here UsableToken yields nothing until the link holds a
      // different token or spentToken_ is cleared.
      spentToken_ = UsableToken();
      l->Send(protocol::ResumeRequest(Session::Current().account, spentToken_));
      phase_ = Phase::Resuming;
      answerBy_ = Now() + answerSeconds;
    } else if (s != State::Connecting) {
      RetryOrGiveUp();  // nothing was sent: the token is still good
    }
    return;
  }
  // Resuming: the token has gone out.
  if (!l->IsAlive() || Now() >= answerBy_) {
    Log::Warning("恢复登录没有得到回答。");
    l->Close();
    EndWith(kSignInTitle, kNoAnswer);
  }
}

void ConnectionManager::RetryOrGiveUp() {
  // tries_ includes the connect that just failed, so by default the thirtieth refusal ends the
  // round and brings the button back.
  if (tries_ >= connectTries) {
    phase_ = Phase::Lost;
    Show(kLostTitle, kNoServer, true, true);
    return;
  }
  // By default a pause of 1.5 to 2.5 s, which spreads the retries of clients that lost the server
  // together.
  retryAt_ = Now() + retrySeconds * Random::Range(0.75f, 1.25f);
  Show(kLostTitle, std::string(kConnecting) + "（第" + std::to_string(tries_ + 1) + "次）", false,
       false);
}

void ConnectionManager::DealSignInReply(const std::vector<std::string>& f) {
  if (phase_ != Phase::Resuming) {
    Log::Warning("不在恢复登录时收到登录回复，已丢弃。");
    return;
  }
  // A reply without a code, or a logged-in one without the nickname, falls to the last branch and
  // ends as refused.
  const std::string_view code = f.size() > 1 ? std::string_view(f[1]) : std::string_view();
  ClientTcpSocket* l = link.get();
  if (code == protocol::kLoggedIn && f.size() >= 3) {
    if (f[2] != Session::Current().nickname) {
      // The world's figures go by the nickname: a changed one needs the whole sign-in.
      if (l) l->Close();
      EndWith(kSignInTitle, kRenamed);
      return;
    }
    Resumed();
  } else if (code == protocol::kLoginUnknownError) {
    // The server could not tell: the token may still be good.
    spentToken_.clear();
    if (l) l->Close();
    // Lost and not Ended, so that the reconnect button works again.
    phase_ = Phase::Lost;
    Show(kLostTitle, kBusy, true, true);
  } else {
    if (l) l->Close();
    EndWith(kSignInTitle, code == protocol::kLoginExpired ? kExpired : kRefused);
  }
}

void ConnectionManager::Resumed() {
  Log::Info("已恢复登录。");
  phase_ = Phase::Online;
  showNotice(false);
  // The token just used is spent: until a new one arrives, another loss could lead only to the
  // sign-in.
  AskForToken();
  feed(kFeedResumed);
  resumed.Invoke();
}

void ConnectionManager::DealSessionMessage(const std::vector<std::string>& f) {
  const std::string_view kind = f.size() > 1 ? std::string_view(f[1]) : std::string_view();
  if (kind == protocol::kKickedKind) {
    const std::string reason = f.size() > 2 ? f[2] : std::string();
    Log::Warning("被管理员请出游戏：" + reason);
    if (phase_ != Phase::Offline) saveGame();
    if (ClientTcpSocket* l = link.get()) {
      // Without a token and with the phase Ended, the reconnect button does nothing, and Watch no
      // longer runs to report this close as a lost link.
      l->ForgetResumeToken();
      l->Close();
    }
    EndWith(kKickedTitle, reason.empty() ? kNoReason : std::string_view(reason));
  } else if (kind == protocol::kOperatorMessageKind && f.size() > 2) {
    // Escaped because the line carries markup: tags in the operator's text would otherwise be read
    // as part of it.
    feed("\n[系]<color='#FFD700'>" + text::EscapeForMarkup(f[2]) + "</color>");
  } else {
    Log::Warning("服务器的会话消息格式不对，已丢弃。");
  }
}

void ConnectionManager::EndWith(std::string_view title, std::string_view text) {
  phase_ = Phase::Ended;
  Show(title, text, false, true);
}

void ConnectionManager::Show(std::string_view title, std::string_view text, bool reconnect,
                             bool signIn) {
  if (noticeTitle) noticeTitle->text = std::string(title);
  if (noticeText) noticeText->text = std::string(text);
  if (reconnectButton) reconnectButton->SetActive(reconnect);
  if (signInButton) signInButton->SetActive(signIn);
  showNotice(true);
}

void ConnectionManager::SignInBtnOnClicked() {
  if (phase_ == Phase::Connecting || phase_ == Phase::Resuming) return;
  if (ClientTcpSocket* l = link.get()) {
    l->ForgetResumeToken();
    l->Close();
  }
  // Set before leaving, so that a later Update does not take the closed link for a loss and open
  // the notice.
  phase_ = Phase::Ended;
  toSignIn();
}

}  // namespace q
