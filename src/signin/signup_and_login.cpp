#include "signin/signup_and_login.hpp"

#include <chrono>

#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/services/storage.hpp"
#include "engine/text/utf.hpp"
#include "net/client_tcp_socket.hpp"
#include "net/protocol.hpp"
#include "session/session.hpp"

namespace q {

// Set in Awake and cleared in OnDestroy only by the object it points to, so a second object going
// away does not wipe out the current one.
SignupAndLogin* SignupAndLogin::instance = nullptr;

namespace {

constexpr double kPromptSeconds = 2.5;
constexpr double kDotSeconds = 0.4;
constexpr double kConnectionPollSeconds = 0.3;
constexpr double kPoemCloseSeconds = 2;
constexpr double kLoadingStepSeconds = 0.3;
constexpr float kLoadSceneDelay = 1.5f;
constexpr int kWorldScene = 1;
constexpr std::string_view kNoServerPrompt = "连接服务器失败，请稍后重试";
constexpr std::string_view kNoAnswerPrompt = "服务器没有回应，请稍后重试";
constexpr std::string_view kLinkLostPrompt = "与服务器的连接已断开，请重新登录";

void Show(GameObject* obj, bool visible) {
  if (obj) obj->SetActive(visible);
}
template <class T>
void Show(const Ref<T>& c, bool visible) {
  if (c) c->gameObject().SetActive(visible);
}

// Lengths are counted in UTF-16 units, not bytes: a common Chinese character counts as 1 although
// it takes 3 bytes in UTF-8, while an emoji usually counts as 2 or more.
std::size_t Units(std::string_view s) {
  return text::Utf16Length(s);
}

// Splits at line feeds; empty lines stay.
std::vector<std::string> Lines(std::string_view s) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = s.find('\n', start);
    // The rest after the last line feed is always added: "a\n\nb" gives "a", "" and "b", and an
    // empty text gives one empty line.
    if (end == std::string_view::npos) {
      lines.emplace_back(s.substr(start));
      return lines;
    }
    lines.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
}

std::string LabelText(const Ref<GameObject>& label) {
  if (!label) return {};
  const Text* t = label->GetComponent<Text>();
  return t ? t->text : std::string();
}

void Send(const std::string& body) {
  if (ClientTcpSocket::instance) {
    ClientTcpSocket::instance->Send(body);
  } else {
    Log::Warning("没有服务器连接，消息未发送。");
  }
}

// An object counts as inside itself, since the walk up the parents starts at `obj`.
bool IsInside(const GameObject& obj, const GameObject& root) {
  for (const GameObject* o = &obj; o; o = o->parent())
    if (o == &root) return true;
  return false;
}

}  // namespace

void SignupAndLogin::Awake() {
  instance = this;
  ReceiveCategory(protocol::kSignInCategory);
}

void SignupAndLogin::Start() {
  if (passwordUI) passwordUI->contentType = InputField::ContentType::Password;
  ShowChosenArea();
  StartRoutine(OpenPoemsText());
  animLoginPromptTextTemp = "网络连接中";
  if (animLoginPromptText) animLoginPromptText->text = animLoginPromptTextTemp;
  StartRoutine(OpenAnimLoginPromptText());
  const std::string account = PlayerPrefs::GetString(prefsPlayerAccount);
  if (!account.empty() && accountUI) accountUI->SetText(account);
  StartRoutine(OpenThenCloseConnectionPromptText());
}

void SignupAndLogin::Update() {
  const InputState& in = Engine::Current().input();
  if (in.GetKeyDown(Key::F)) SkipPoem();
  DealWaitingReplies(receivedMessage, ifDealServersReply);
  WatchLoggedInLink();
  if (in.GetKeyDown(Key::Escape)) Show(ExitGameUI.get(), true);
}

void SignupAndLogin::WatchLoggedInLink() {
  const ClientTcpSocket* link = ClientTcpSocket::instance;
  if (!loggedInLink_ || joining_ || !link || link->IsAlive()) return;
  loggedInLink_ = false;
  Session::Current().SignOut();
  if (nicknameText) nicknameText->text.clear();
  Show(roomListUI.get(), false);
  Show(playerListUI.get(), false);
  Show(logInUI.get(), true);
  SetLoginPrompt(kLinkLostPrompt);
  StartLoginPrompt();
}

void SignupAndLogin::OnDisable() {
  // The prompt routines end with the component; the closes they were to make go with them.
  loginPromptCloses_.Clear();
  nicknamePromptCloses_.Clear();
}

void SignupAndLogin::OnDestroy() {
  StopReceiving();
  if (instance == this) instance = nullptr;
}

// ---------- routines ----------

Routine SignupAndLogin::OpenPoemsText() {
  for (auto& line : Lines(loadText)) textList.push_back(std::move(line));
  for (std::size_t i = 0; i < textList.size(); ++i) {
    // A copy, as the routine is suspended at each character and must not hold a reference into a
    // list that could change meanwhile.
    const std::string line = textList[i];
    const auto length = static_cast<std::int32_t>(Units(line));
    word = 0;
    while (!cancelTyping && word < length) {
      if (textLabel) textLabel->text += text::Utf16CharAt(line, static_cast<std::size_t>(word));
      ++word;
      co_await Wait(textSpeed);
    }
    ++textListCount;
  }
  // Fills in whatever F skipped and brings back the line feeds, which Lines removed and the typing
  // does not add.
  if (textLabel) textLabel->text = loadText;
  textFinished = true;
  // Every line is counted, whether typed or skipped, so both ways lead to closing the poem's panel
  // after two seconds.
  if (textListCount == static_cast<std::int32_t>(textList.size())) {
    co_await Wait(kPoemCloseSeconds);
    if (textLabel) Show(textLabel->gameObject().parent(), false);
    textListCount = 0;
  }
}

Routine SignupAndLogin::OpenAnimLoginPromptText() {
  int dots = 0;
  for (;;) {
    // The label runs through one, two and three dots. The fourth pass restores the bare text and
    // adds a dot at once, so the text without dots is not left standing between rounds.
    if (dots == 3) {
      if (animLoginPromptText) animLoginPromptText->text = animLoginPromptTextTemp;
      dots = 0;
    }
    if (animLoginPromptText) animLoginPromptText->text += ".";
    co_await Wait(kDotSeconds);
    ++dots;
  }
}

Routine SignupAndLogin::OpenThenCloseConnectionPromptText() {
  for (;;) {
    const ClientTcpSocket* link = ClientTcpSocket::instance;
    if (link && link->IsConnected()) break;
    // A link that could not be made says so; the next register or login tries again.
    if (link && link->LinkState() == TcpConnection::State::Failed) {
      if (!awaitingReply_) {
        Show(animLoginPromptText, false);
        SetLoginPrompt(kNoServerPrompt);
        StartLoginPrompt();
      }
      co_return;
    }
    co_await Wait(kConnectionPollSeconds);
  }
  if (awaitingReply_) co_return;  // the request's own wait shows how it goes
  Show(animLoginPromptText, false);
  StartLoginPrompt();
}

Routine SignupAndLogin::WaitForReply() {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(replySeconds);
  for (;;) {
    co_await NextFrame{};
    // A reply that came with the end of the link is handled before the link is judged.
    DealWaitingReplies(receivedMessage, ifDealServersReply);
    if (!awaitingReply_) co_return;
    ClientTcpSocket* link = ClientTcpSocket::instance;
    if (!link || !link->IsAlive()) {
      GiveUpWaiting(kNoServerPrompt);
      co_return;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // A late answer must not log the player in behind the prompt: the link goes with it.
      link->Close();
      GiveUpWaiting(kNoAnswerPrompt);
      co_return;
    }
  }
}

void SignupAndLogin::GiveUpWaiting(std::string_view prompt) {
  awaitingReply_ = false;
  Log::Warning(std::string(prompt));
  Show(coverImg.get(), false);
  Show(animLoginPromptText, false);
  SetLoginPrompt(prompt);
  StartLoginPrompt();
}

// Not a coroutine itself: it passes on the routine made by the shared function, with this prompt's
// own text and close times.
Routine SignupAndLogin::OpenThenCloseLoginPromptText() {
  return OpenThenClosePrompt(loginPromptText, loginPromptCloses_);
}

Routine SignupAndLogin::OpenThenCloseNicknamePromptText() {
  return OpenThenClosePrompt(nicknamePromptText, nicknamePromptCloses_);
}

// Shows the prompt and hides it 2.5 s after each start, counting the starts the runs it
// replaced served: as if every start ran on its own, but a flood of replies keeps one routine.
Routine SignupAndLogin::OpenThenClosePrompt(Ref<Text> prompt, PromptCloseTimes& closes) {
  closes.Add(Time::time() + kPromptSeconds);
  Show(prompt, true);
  // Starts at 10 s and 11 s leave the times 12.5 and 13.5: the prompt hides at 12.5. If another
  // start at 13 s shows it again, the time 13.5 hides it after half a second. The routine ends
  // when no time is left.
  for (;;) {
    if (closes.TakeDue(Time::time())) Show(prompt, false);
    const auto next = closes.next();
    if (!next) co_return;
    co_await Wait(*next - Time::time());
  }
}

// Stopping the old routine loses nothing, because its outstanding times stay in loginPromptCloses_
// and the new routine serves them too.
void SignupAndLogin::StartLoginPrompt() {
  StopRoutine(loginPromptRoutine_);
  loginPromptRoutine_ = StartRoutine(OpenThenCloseLoginPromptText());
}

void SignupAndLogin::StartNicknamePrompt() {
  StopRoutine(nicknamePromptRoutine_);
  nicknamePromptRoutine_ = StartRoutine(OpenThenCloseNicknamePromptText());
}

Routine SignupAndLogin::LoadingSlider() {
  // Five steps of 0.3 s make one round of 1.5 s, the same as the delay before the scene loads. The
  // bar shows passing time, not real progress, and runs until LoadScene stops all routines.
  static constexpr float kSteps[] = {0, 0.25f, 0.5f, 0.75f, 1};
  for (;;) {
    for (float v : kSteps) {
      if (loadingSlider) loadingSlider->SetValue(v);
      co_await Wait(kLoadingStepSeconds);
    }
  }
}

// ---------- register and login ----------

void SignupAndLogin::RegisterButtonOnClick() {
  SubmitAccount(Request::Register);
}

void SignupAndLogin::LoginButtonOnClick() {
  SubmitAccount(Request::Login);
}

void SignupAndLogin::SubmitAccount(Request request) {
  const std::string account = accountUI ? accountUI->text() : std::string();
  const std::string password = passwordUI ? passwordUI->text() : std::string();
  const std::size_t accountUnits = Units(account);
  const std::size_t passwordUnits = Units(password);
  if (accountUnits < 8 || accountUnits > 10) {
    SetLoginPrompt("账号需8到10位");
    StartLoginPrompt();
    return;
  }
  if (passwordUnits < 8 || passwordUnits > 10) {
    SetLoginPrompt("密码需8到10位");
    StartLoginPrompt();
    return;
  }
  if (request == Request::Login) PlayerPrefs::SetString(prefsPlayerAccount, account);
  // A link that ended (the server was not there, or went) is made afresh; the request waits in
  // it until it is connected.
  if (ClientTcpSocket* link = ClientTcpSocket::instance; link && !link->IsAlive()) {
    link->Reconnect();
    loggedInLink_ = false;
  }
  Send(request == Request::Login ? protocol::LoginRequest(account, password)
                                 : protocol::RegisterRequest(account, password));
  Show(coverImg.get(), true);
  animLoginPromptTextTemp = request == Request::Login ? "登录中" : "注册中";
  if (animLoginPromptText) animLoginPromptText->text = animLoginPromptTextTemp;
  Show(animLoginPromptText, true);
  awaitingReply_ = true;
  StopRoutine(replyWait_);
  replyWait_ = StartRoutine(WaitForReply());
}

void SignupAndLogin::DealServersReply() {
  const std::vector<std::string>& m = receivedMessage;
  const std::string_view code = m.size() > 1 ? std::string_view(m[1]) : std::string_view();
  const auto prompt = protocol::SignInReplyPrompt(code);
  const bool carriesNickname = code == protocol::kLoggedIn || code == protocol::kNicknameSet;
  awaitingReply_ = false;
  if (!prompt) {
    Log::Warning("没有得到服务器回复的暗号。");
    SetLoginPrompt(protocol::kUnknownErrorPrompt);
  } else if (carriesNickname && m.size() < 3) {
    // The server always sends field 2 with these codes; without it nothing can be taken over.
    Log::Warning("服务器回复缺少昵称字段：" + std::string(code));
    SetLoginPrompt(protocol::kUnknownErrorPrompt);
  } else {
    SetLoginPrompt(*prompt);
    if (code == protocol::kLoggedIn) {
      SetNickname(m[2]);
      loggedInLink_ = ClientTcpSocket::instance != nullptr;
      // Kept by the link, in memory only, for logging in again after a lost link in the world.
      Send(protocol::ResumeTokenRequest());
      Show(logInUI.get(), false);
      Show(roomListUI.get(), true);
    } else if (code == protocol::kNicknameSet) {
      SetNickname(m[2]);
      Show(joinGameButton, true);
      Show(confirmNicknameButton, false);
      if (nicknameInputField) nicknameInputField->interactable = false;
    }
  }
  Show(coverImg.get(), false);
  Show(animLoginPromptText, false);
  StartLoginPrompt();
}

void SignupAndLogin::SetLoginPrompt(std::string_view text) {
  if (loginPromptText) loginPromptText->text = text;
}

// Reached only from the two replies that carry a nickname. The session is written even when there
// is no widget to show the name.
void SignupAndLogin::SetNickname(const std::string& nickname) {
  // The session is the player identity for the rest of the run; the widget only shows it.
  Session::Current().SignIn(accountUI ? accountUI->text() : std::string(), nickname);
  if (!nicknameText) return;
  // The nickname is player text: shown as it is, never read as mark-up.
  nicknameText->richText = false;
  nicknameText->text = nickname;
}

// ---------- areas and nickname ----------

void SignupAndLogin::SkipPoem() {
  if (!textFinished && !cancelTyping) cancelTyping = true;
}

void SignupAndLogin::ShowChosenArea() {
  const bool first = roomName == LabelText(tianDiHui);
  Show(tianDiHuiChosen.get(), first);
  Show(taoHuaDaoChosen.get(), !first);
}

void SignupAndLogin::TianDiHuiButton() {
  roomName = LabelText(tianDiHui);
  ShowChosenArea();
}

ColorBlock SignupAndLogin::ChosenAreaColors() {
  ColorBlock c;
  // Alpha 0 makes the button's tint invisible at rest; the other states share one grey at alpha
  // 150.
  c.normalColor = Color::Bytes(200, 200, 200, 0);
  c.highlightedColor = Color::Bytes(200, 200, 200, 150);
  c.pressedColor = Color::Bytes(200, 200, 200, 150);
  c.selectedColor = Color::Bytes(200, 200, 200, 150);
  c.disabledColor = Color::Bytes(200, 200, 200, 150);
  c.colorMultiplier = 1;
  c.fadeDuration = 0.1f;
  return c;
}

void SignupAndLogin::TaoHuaDaoButton() {
  roomName = LabelText(taoHuaDao);
  ShowChosenArea();
  if (!tianDiHui || !tianDiHui->parent()) return;
  if (Button* first = tianDiHui->parent()->GetComponent<Button>())
    first->colors = ChosenAreaColors();
}

void SignupAndLogin::ConfirmAreaButton() {
  Show(roomListUI.get(), false);
  Show(playerListUI.get(), true);
  // An empty nickname text means the account has no name yet, so the input replaces the join
  // button until the server confirms one.
  if (nicknameText && nicknameText->text.empty()) {
    Show(nicknameInputField, true);
    Show(confirmNicknameButton, true);
    Show(joinGameButton, false);
    Show(nicknameText, false);
  }
}

void SignupAndLogin::ConfirmNicknameButton() {
  const std::string nickname = nicknameInputField ? nicknameInputField->text() : std::string();
  const std::size_t units = Units(nickname);
  // Allows 1 to 7 units, so seven common Chinese characters pass and eight do not.
  if (units == 0 || units >= 8) {
    if (nicknamePromptText)
      nicknamePromptText->text = units == 0 ? "昵称不能为空" : "昵称最多七个字";
    StartNicknamePrompt();
    return;
  }
  // Nothing is taken over here: the name counts only once the server's reply brings it back to
  // DealServersReply.
  Send(protocol::NicknameRequest(accountUI ? accountUI->text() : std::string(),
                                 passwordUI ? passwordUI->text() : std::string(), nickname));
}

// ---------- entering the world, leaving ----------

void SignupAndLogin::JoinGameButton() {
  joining_ = true;
  if (loadingSlider) Show(loadingSlider->gameObject().parent(), true);
  StartRoutine(LoadingSlider());
  Invoke([this] { LoadScene(); }, kLoadSceneDelay);
}

void SignupAndLogin::LoadScene() {
  // This object outlives the scene, so its routines are ended before the widgets they work on go
  // away.
  StopAllRoutines();
  // Must come before the load is asked for, or this object would go with the old scene.
  KeepNicknameAcrossSceneChange();
  Engine::Current().LoadScene(kWorldScene);
}

void SignupAndLogin::KeepNicknameAcrossSceneChange() {
  // The session carries the player identity into the world; nicknameText of `instance` still
  // shows the nickname for the rest of the run. So this object survives the change of scene as a
  // root of its own, hidden, carrying a copy of the nickname text when the scene's widget would
  // go with the sign-in UI. Replies of category "0" have no addressee from now on.
  Engine& engine = Engine::Current();
  StopReceiving();
  GameObject& self = gameObject();
  if (self.parent()) self.transform().SetParent(nullptr, false);
  if (!nicknameText || !IsInside(nicknameText->gameObject(), self)) {
    // Read before nicknameText is pointed at the copy, as the old widget is the only source of the
    // text here.
    const std::string nickname = nicknameText ? nicknameText->text : std::string();
    GameObject& carrier = engine.CreateObject("nicknameText", &self.transform());
    Text& copy = carrier.AddComponent<Text>();
    copy.richText = false;
    copy.text = nickname;
    // From here on, whoever reads nicknameText through `instance` gets the copy, which travels as
    // a child of this object.
    nicknameText = &copy;
  }
  engine.DontDestroyOnLoad(self);
  self.SetActive(false);
}

void SignupAndLogin::ExitGameBtnOnClicked() {
  Engine::Current().Quit();
}

void SignupAndLogin::CancelExitGameBtnOnClicked() {
  Show(ExitGameUI.get(), false);
}

}  // namespace q
