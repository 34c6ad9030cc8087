#pragma once
// The sign-in scene: types the intro poem, waits for the server link, registers or logs in,
// lets the player pick an area and set a nickname, and enters the world behind a loading bar.
// A reply that brings the nickname signs the session in (the identity the world reads);
// nicknameText shows the nickname and stays readable through `instance` for the rest of the run.
// No wait is silent: a link that cannot be made, a request the server leaves unanswered and a
// link lost after the login each say so, and the next register or login tries a fresh link.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/text.hpp"
#include "net/reply_mailbox.hpp"
#include "signin/prompt_close_times.hpp"

namespace q {

class SignupAndLogin : public Component, public ServerReplyReceiver {
 public:
  static SignupAndLogin* instance;

  Ref<GameObject> logInUI;  // account, password, register and login buttons
  Ref<InputField> accountUI;
  Ref<InputField> passwordUI;
  Ref<GameObject> roomListUI;  // area list
  Ref<GameObject> coverImg;    // shown while a register or login request waits
  Ref<GameObject> tianDiHui;   // label of the first area button; the button is its parent
  Ref<GameObject> taoHuaDao;   // label of the second area button
  // The marks that show which area is chosen, one on each area button.
  Ref<GameObject> tianDiHuiChosen;
  Ref<GameObject> taoHuaDaoChosen;
  std::string roomName = "天地会";
  const std::string prefsPlayerAccount = "输入账号";  // preference: last account logged in with
  std::string loadText;    // the intro poem, lines separated by line feeds
  Ref<Text> textLabel;     // shows the poem; its parent is the intro panel
  float textSpeed = 0.1f;  // seconds after each typed character
  std::vector<std::string> textList;
  std::int32_t textListCount = 0;
  std::int32_t word = 0;
  bool textFinished = false;
  bool cancelTyping = false;
  Ref<Text> animLoginPromptText;  // the waiting prompt with its dots
  std::string animLoginPromptTextTemp;
  Ref<Text> loginPromptText;     // validation errors and every server reply
  Ref<Text> nicknamePromptText;  // nickname validation errors
  Ref<Slider> loadingSlider;     // its parent is the loading panel
  Ref<GameObject> playerListUI;  // nickname entry, nickname text, join button
  Ref<InputField> nicknameInputField;
  Ref<Button> confirmNicknameButton;
  Ref<Text> nicknameText;  // shows the nickname; the identity itself is the session's
  Ref<Button> joinGameButton;
  bool ifDealServersReply = false;
  std::vector<std::string> receivedMessage;
  Ref<GameObject> ExitGameUI;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Bound to the controls of the scene.
  void RegisterButtonOnClick();
  void LoginButtonOnClick();
  void TianDiHuiButton();
  void TaoHuaDaoButton();
  // F, or a tap on the intro panel: the rest of the poem at once.
  void SkipPoem();
  void ConfirmAreaButton();
  void ConfirmNicknameButton();
  void JoinGameButton();
  void ExitGameBtnOnClicked();
  void CancelExitGameBtnOnClicked();  // the exit panel's cancel

  void DealServersReply() override;
  void LoadScene();

  // How long a register or login request waits for its answer before the sign-in gives up on
  // the link, in real seconds whatever the game's clock: longer than a busy server's hashing.
  double replySeconds = 15;

  Routine OpenPoemsText();
  Routine OpenAnimLoginPromptText();
  Routine OpenThenCloseConnectionPromptText();
  Routine OpenThenCloseLoginPromptText();
  Routine WaitForReply();
  Routine OpenThenCloseNicknamePromptText();
  Routine LoadingSlider();

  // The colours the first area's button gets once the second area has been chosen.
  static ColorBlock ChosenAreaColors();

 private:
  enum class Request { Register, Login };
  void SubmitAccount(Request request);
  void SetLoginPrompt(std::string_view text);
  void ShowChosenArea();
  void SetNickname(const std::string& nickname);
  // The cover and the waiting prompt go; the login prompt tells why.
  void GiveUpWaiting(std::string_view prompt);
  // A link that ended after the login: back to the login panel, signed out.
  void WatchLoggedInLink();
  void KeepNicknameAcrossSceneChange();
  // One routine per prompt serves all its starts; each start replaces it.
  void StartLoginPrompt();
  void StartNicknamePrompt();
  Routine OpenThenClosePrompt(Ref<Text> prompt, PromptCloseTimes& closes);
  PromptCloseTimes loginPromptCloses_, nicknamePromptCloses_;
  RoutineId loginPromptRoutine_ = 0, nicknamePromptRoutine_ = 0;
  RoutineId replyWait_ = 0;
  bool awaitingReply_ = false;
  bool loggedInLink_ = false;  // the link carries this sign-in's login
  bool joining_ = false;       // the world is loading: the world watches the link from now on
};

}  // namespace q
