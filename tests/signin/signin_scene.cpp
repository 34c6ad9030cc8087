/*
 * Builds a headless sign-in scene in code and gives a test its own preference directory. The
 * SignInScene constructor registers both scenes and the key input, then loads scene 0, which runs
 * Build and fills the public pointers before the constructor returns. Build makes the widgets
 * first and then hands their addresses to a SignupAndLogin component, whose methods become the
 * click listeners. After that a test moves time on with RunFrames. DataDir works through the
 * process environment and the shared PlayerPrefs, so it has to exist before the code that reads
 * preferences.
 */
#include "signin_scene.hpp"

#include <unistd.h>

#include "engine/services/storage.hpp"
#include "session/session.hpp"

namespace q::testkit {

DataDir::DataDir() {
  // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string;
  // afterwards it holds the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "quendrith-signin-XXXXXX");
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Copied before setenv, which may invalidate the pointer from getenv. The optional stays empty
  // if the variable was not set, so the destructor can tell unset from an empty value.
  if (const char* d = std::getenv("QUENDRITH_DATA_DIR")) previous_ = d;
  ::setenv("QUENDRITH_DATA_DIR", path_.c_str(), 1);
  // PlayerPrefs keeps its values in memory; without a reload after the variable changes, a test
  // would see those of the previous directory.
  PlayerPrefs::Reload();
}

DataDir::~DataDir() {
  if (previous_) {
    ::setenv("QUENDRITH_DATA_DIR", previous_->c_str(), 1);
  } else {
    ::unsetenv("QUENDRITH_DATA_DIR");
  }
  // The variable is restored first, so this reload reads from the earlier place and not from the
  // directory removed next.
  PlayerPrefs::Reload();
  // The error_code form reports a failed removal without throwing, which a destructor must not do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

SignInScene::SignInScene(SignInSceneOptions options) {
  // The options are captured by copy because the engine keeps this function after the
  // constructor's parameter is gone.
  engine.RegisterScene(0, [this, options](Engine& e) { Build(e, options); });
  engine.RegisterScene(1, [](Engine& e) { e.CreateObject("World"); });
  // A queued key is pressed and released within one poll, so it counts as going down in that frame
  // and is not held in later ones. Clearing the queue makes each PressKey act once.
  engine.pollInput = [this](InputState& in) {
    for (Key k : pendingKeys_) in.PressKey(k);
    for (Key k : pendingKeys_) in.ReleaseKey(k);
    pendingKeys_.clear();
  };
  engine.LoadSceneNow(0);
}

SignInScene::~SignInScene() {
  Session::Current().SignOut();  // every scene starts from a run nobody has signed in to
}

void SignInScene::RunFrames(int n) {
  for (int i = 0; i < n; ++i) engine.RunFrame();
}

void SignInScene::Build(Engine& e, const SignInSceneOptions& o) {
  using ui::Place;
  // With Link::None no socket object is made and link stays null, so such tests deliver replies
  // through ReplyRouter.
  if (o.link == SignInSceneOptions::Link::Port) {
    link = &e.CreateObject("ClientTcpSocket").AddComponent<ClientTcpSocket>();
    link->serverIP = "127.0.0.1";
    link->serverPort = o.port;
  }

  // Everything under this canvas goes when scene 1 loads, so the panel and button pointers stored
  // below must not be used after that.
  GameObject& canvas = ui::MakeCanvas("Canvas");
  // The small widgets share this one box and overlap, which is harmless as long as tests call the
  // handlers and never click by position.
  const Place box = Place::Center({0, 0}, {600, 80});

  introPanel = &ui::MakePanel(canvas, "IntroPanel", Place::Fill()).gameObject();
  Text& poem = ui::MakeText(*introPanel, "Poem", Place::Fill(), "");

  GameObject& loginPanel = ui::MakePanel(canvas, "LoginPanel", Place::Fill()).gameObject();
  InputField& account = ui::MakeInput(loginPanel, "Account", box, "账号");
  InputField& password = ui::MakeInput(loginPanel, "Password", box, "密码");
  registerButton = &ui::MakeButton(loginPanel, "Register", box, "注册");
  loginButton = &ui::MakeButton(loginPanel, "Login", box, "登录");

  Text& waiting = ui::MakeText(canvas, "WaitingPrompt", box, "");
  Text& loginPrompt = ui::MakeText(canvas, "LoginPrompt", box, o.loginPromptText);
  loginPrompt.gameObject().SetActive(false);
  GameObject& cover = ui::MakePanel(canvas, "Cover", Place::Fill()).gameObject();
  cover.SetActive(false);

  GameObject& roomList = ui::MakePanel(canvas, "RoomList", Place::Fill()).gameObject();
  tianDiHuiButton = &ui::MakeButton(roomList, "TianDiHui", box, "天地会");
  taoHuaDaoButton = &ui::MakeButton(roomList, "TaoHuaDao", box, "桃花岛");
  Button& confirmArea = ui::MakeButton(roomList, "ConfirmArea", box, "进入");
  // Hiding the parent leaves the children's own active flags alone: they count as inactive in the
  // hierarchy now and appear when the panel is shown.
  roomList.SetActive(false);

  // As the scene sets it up for an account that has a nickname: the nickname and the join
  // button shown, the entry hidden.
  GameObject& playerList = ui::MakePanel(canvas, "PlayerList", Place::Fill()).gameObject();
  InputField& nicknameInput = ui::MakeInput(playerList, "NicknameInput", box, "昵称");
  nicknameInput.gameObject().SetActive(false);
  Button& confirmNickname = ui::MakeButton(playerList, "ConfirmNickname", box, "确定");
  confirmNickname.gameObject().SetActive(false);
  Text& nickname = ui::MakeText(playerList, "Nickname", box, "");
  Button& join = ui::MakeButton(playerList, "JoinGame", box, "进入游戏");
  Text& nicknamePrompt = ui::MakeText(playerList, "NicknamePrompt", box, "");
  nicknamePrompt.gameObject().SetActive(false);
  playerList.SetActive(false);

  loadingPanel = &ui::MakePanel(canvas, "LoadingPanel", Place::Fill()).gameObject();
  Slider& slider = ui::MakeSlider(*loadingPanel, "LoadingSlider", box);
  loadingPanel->SetActive(false);

  GameObject& exitPanel = ui::MakePanel(canvas, "ExitPanel", Place::Fill()).gameObject();
  Button& exitConfirm = ui::MakeButton(exitPanel, "Confirm", box, "确定");
  Button& exitCancel = ui::MakeButton(exitPanel, "Cancel", box, "取消");
  exitPanel.SetActive(false);

  // The fields are filled after AddComponent returns, so code that the component runs during that
  // call cannot rely on them.
  auto& s = e.CreateObject("SignupAndLogin").AddComponent<SignupAndLogin>();
  signIn = &s;
  s.logInUI = &loginPanel;
  s.accountUI = &account;
  s.passwordUI = &password;
  s.roomListUI = &roomList;
  s.coverImg = &cover;
  // LabelOf can return null, hence the check before its object is taken. The field refers to the
  // label's object, not to the button.
  s.tianDiHui =
      ui::LabelOf(*tianDiHuiButton) ? &ui::LabelOf(*tianDiHuiButton)->gameObject() : nullptr;
  s.taoHuaDao =
      ui::LabelOf(*taoHuaDaoButton) ? &ui::LabelOf(*taoHuaDaoButton)->gameObject() : nullptr;
  s.tianDiHuiChosen = &ui::MakeObject(tianDiHuiButton->gameObject(), "Chosen", box);
  s.taoHuaDaoChosen = &ui::MakeObject(taoHuaDaoButton->gameObject(), "Chosen", box);
  s.loadText = o.poem;
  s.textLabel = &poem;
  // Seconds per typed UTF-16 unit: the default 0.05 is three frames of the 1/60 s clock.
  s.textSpeed = o.textSpeed;
  s.animLoginPromptText = &waiting;
  s.loginPromptText = &loginPrompt;
  s.nicknamePromptText = &nicknamePrompt;
  s.loadingSlider = &slider;
  s.playerListUI = &playerList;
  s.nicknameInputField = &nicknameInput;
  s.confirmNicknameButton = &confirmNickname;
  s.nicknameText = &nickname;
  s.joinGameButton = &join;
  s.ExitGameUI = &exitPanel;

  // Capturing the reference s binds to the component itself, not to a local of Build, so the
  // listeners stay valid after Build returns for as long as the component lives.
  registerButton->onClick.AddListener([&s] { s.RegisterButtonOnClick(); });
  loginButton->onClick.AddListener([&s] { s.LoginButtonOnClick(); });
  tianDiHuiButton->onClick.AddListener([&s] { s.TianDiHuiButton(); });
  taoHuaDaoButton->onClick.AddListener([&s] { s.TaoHuaDaoButton(); });
  confirmArea.onClick.AddListener([&s] { s.ConfirmAreaButton(); });
  confirmNickname.onClick.AddListener([&s] { s.ConfirmNicknameButton(); });
  join.onClick.AddListener([&s] { s.JoinGameButton(); });
  exitConfirm.onClick.AddListener([&s] { s.ExitGameBtnOnClicked(); });
  exitCancel.onClick.AddListener([&s] { s.CancelExitGameBtnOnClicked(); });
}

}  // namespace q::testkit
