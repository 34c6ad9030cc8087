#pragma once
// The game link in the world. A link that ends under a signed-in player is told at once in a
// notice, the progress is saved, and a reconnect is offered: a fresh link (never a second one
// while one is alive) that logs in again with the newest resume token the server gave, so no
// password is kept and no hash is spent. The token is asked for on arrival, every few minutes
// and after every resumed login. An operator's kick shows its reason and leads back to the
// sign-in without coming back by itself; an operator's message goes into the feed.
//
// The attempt: connect (a refused connect is tried again after a pause, a few dozen times, and
// spends nothing), then "0\n3\n<account>\n<token>". "5" plays on; "6" and "12" lead to the
// password sign-in; "7" offers the reconnect again. A token counts as spent once sent, so an
// attempt that gets no answer, or loses its link before the answer, leads to the sign-in too.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "connection/reply_inbox.hpp"
#include "engine/core/component.hpp"
#include "engine/services/wired.hpp"
#include "engine/ui/pointer_event.hpp"
#include "net/client_tcp_socket.hpp"
#include "world/feed/system_feed.hpp"

namespace q {

class Text;

class ConnectionManager : public Component {
 public:
  static ConnectionManager* instance;

  enum class Phase {
    Offline,     // no link or nobody signed in (a world started on its own): nothing to watch
    Online,      // the link carries the login
    Lost,        // the notice offers the reconnect
    Connecting,  // a fresh link is being made; nothing sent yet
    Resuming,    // the token went out; waiting for the answer
    Ended,       // kicked, or the login cannot be resumed: only the way to the sign-in is left
  };

  // In real seconds, whatever the game's clock: the server's and the network's time.
  double answerSeconds = 10;         // for the answer to a resume
  double tokenRefreshSeconds = 240;  // a token is good for ten minutes
  double retrySeconds = 2;           // between refused connects, ± a quarter
  int connectTries = 30;

  // The notice, made by the scene; shown and hidden through `showNotice`.
  Ref<Text> noticeTitle;
  Ref<Text> noticeText;  // plain text: a kick's reason is shown as the operator typed it
  Ref<GameObject> reconnectButton;
  Ref<GameObject> signInButton;

  // Handed in by the scene. A world without a link (started on its own) hands in none.
  Part<ClientTcpSocket> link{"ConnectionManager: the game link"};
  Wired<bool()> saveGame{"ConnectionManager: the save"};
  Wired<void(bool shown)> showNotice{"ConnectionManager: the notice window"};
  Wired<void()> toSignIn{"ConnectionManager: the way back to the sign-in"};
  FeedWriter feed{"ConnectionManager: the system feed"};

  // For whoever must follow the link (the chat may need a fresh login once it is back).
  UiEvent<> lost;
  UiEvent<> resumed;

  ConnectionManager();
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // The notice's buttons.
  void ReconnectBtnOnClicked();
  void SignInBtnOnClicked();

  Phase phase() const { return phase_; }

 private:
  void Watch();
  void LinkLost();
  void StartAttempt();
  void FollowAttempt();
  void RetryOrGiveUp();
  void DealSignInReply(const std::vector<std::string>& fields);
  void DealSessionMessage(const std::vector<std::string>& fields);
  void Resumed();
  void EndWith(std::string_view title, std::string_view text);
  void Show(std::string_view title, std::string_view text, bool reconnect, bool signIn);
  void AskForToken();
  // The link's newest token unless it went out in an attempt already.
  std::string UsableToken() const;

  Phase phase_ = Phase::Offline;
  ReplyInbox signInReplies_;
  ReplyInbox sessionMessages_;
  int tries_ = 0;
  std::optional<double> retryAt_;
  double answerBy_ = 0;
  double nextTokenAsk_ = 0;
  std::string spentToken_;
};

}  // namespace q
