// The sign-in scene (index 0): the server link, the intro poem, login and registration, the
// area list, the character panel, the loading bar, the exit panel and the settings.
#include "audio/window_sounds.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/builder.hpp"
#include "net/client_tcp_socket.hpp"
#include "scenes/content.hpp"
#include "scenes/scenes.hpp"
#include "scenes/signin_settings.hpp"
#include "scenes/style.hpp"
#include "signin/signup_and_login.hpp"

namespace q::scenes {

namespace {
using ui::Place;
using namespace style;

Button& AreaButton(GameObject& parent, const char* name, float y, const std::string& label,
                   std::function<void()> onClick) {
  Button& b = StyledButton(parent, name, Place::At({0.5f, 1}, {0, y}, {460, 96}), label,
                           std::move(onClick), ButtonKind::Jade, 44);
  return b;
}
}  // namespace

void BuildSignInScene(Engine& engine) {
  const auto values = LoadSceneValues("signin");
  const auto areas = Value<std::vector<std::string>>(values, "areas", {"天地会", "桃花岛"});

  // The link to the game server lives for the whole run.
  GameObject& linkObj = engine.CreateObject("ServerLink");
  ClientTcpSocket& link = linkObj.AddComponent<ClientTcpSocket>();
  link.serverIP = Value<std::string>(values, "serverIP", link.serverIP);
  link.serverPort = Value<int>(values, "serverPort", link.serverPort);

  GameObject& signObj = engine.CreateObject("SignupAndLogin");
  SignupAndLogin& s = signObj.AddComponent<SignupAndLogin>();
  s.loadText = Value<std::string>(values, "loadText", "");
  s.textSpeed = Value<float>(values, "textSpeed", 0.06f);

  GameObject& canvas = style::Canvas("SignIn", 0);
  ui::MakeImage(canvas, "Background", Place::Fill(), Color{1, 1, 1, 1},
                Picture("signin/background.png"), false);
  ui::MakeImage(canvas, "Vignette", Place::Fill(), Color{1, 1, 1, 0.85f},
                Picture("ui/vignette.png"), false);

  // Title.
  GameObject& title = ui::MakeObject(canvas, "Title", Place::At({0.5f, 1}, {0, -40}, {1000, 260}));
  ui::MakeImage(title, "Ornament", Place::Fill(), Color{1, 1, 1, 1},
                Picture("ui/title_ornament.png"), false);
  Heading(title, "Name", Place::Center({0, 18}, {900, 130}),
          Value<std::string>(values, "title", "江湖行"), 104);
  ui::TextOptions sub;
  sub.fontSize = 30;
  sub.color = Color::Bytes(230, 220, 200, 220);
  ui::MakeText(title, "Subtitle", Place::Center({0, -62}, {900, 44}),
               Value<std::string>(values, "subtitle", "QUENDRITH"), sub);
  AddSettingsButton(canvas);

  // Login panel.
  Image& login = LacquerPanel(canvas, "LoginPanel", Place::Center({0, -110}, {820, 560}));
  GameObject& lp = login.gameObject();
  Heading(lp, "Header", Place::At({0.5f, 1}, {0, -70}, {700, 70}), "登录江湖", 52);
  ui::TextOptions label;
  label.fontSize = 38;
  label.color = kGold;
  label.alignment = TextAnchor::MiddleRight;
  ui::MakeText(lp, "AccountLabel", Place::At({0, 1}, {60, -150}, {140, 84}), "账号", label);
  InputField& account =
      StyledInput(lp, "Account", Place::At({0, 1}, {230, -150}, {520, 84}), "8到10位");
  ui::MakeText(lp, "PasswordLabel", Place::At({0, 1}, {60, -260}, {140, 84}), "密码", label);
  InputField& password = StyledInput(lp, "Password", Place::At({0, 1}, {230, -260}, {520, 84}),
                                     "8到10位", InputField::ContentType::Password);
  StyledButton(
      lp, "RegisterButton", Place::At({0.5f, 0}, {-175, 60}, {300, 96}), "注册",
      [&s] { s.RegisterButtonOnClick(); }, ButtonKind::Dark);
  StyledButton(
      lp, "LoginButton", Place::At({0.5f, 0}, {175, 60}, {300, 96}), "登录",
      [&s] { s.LoginButtonOnClick(); }, ButtonKind::Red);

  // Area list.
  Image& rooms = LacquerPanel(canvas, "RoomList", Place::Center({0, -110}, {820, 560}));
  GameObject& rp = rooms.gameObject();
  Heading(rp, "Header", Place::At({0.5f, 1}, {0, -70}, {700, 70}), "选择区服", 52);
  Button& first = AreaButton(rp, "TianDiHuiButton", -160, areas.size() > 0 ? areas[0] : "天地会",
                             [&s] { s.TianDiHuiButton(); });
  Button& second = AreaButton(rp, "TaoHuaDaoButton", -272, areas.size() > 1 ? areas[1] : "桃花岛",
                              [&s] { s.TaoHuaDaoButton(); });
  StyledButton(
      rp, "ConfirmAreaButton", Place::At({0.5f, 0}, {0, 60}, {360, 96}), "进入区服",
      [&s] { s.ConfirmAreaButton(); }, ButtonKind::Red);
  rp.SetActive(false);

  // Character panel.
  Image& players = LacquerPanel(canvas, "PlayerList", Place::Center({0, -110}, {820, 560}));
  GameObject& pp = players.gameObject();
  Heading(pp, "Header", Place::At({0.5f, 1}, {0, -70}, {700, 70}), "我的角色", 52);
  ui::TextOptions nick;
  nick.fontSize = 60;
  nick.color = kLight;
  nick.bold = true;
  nick.richText = false;  // a nickname is shown exactly as typed
  Text& nickname =
      ui::MakeText(pp, "NicknameText", Place::At({0.5f, 1}, {0, -210}, {700, 100}), "", nick);
  InputField& nickInput = StyledInput(
      pp, "NicknameInput", Place::At({0.5f, 1}, {0, -205}, {560, 84}), "输入昵称（最多七个字）");
  nickInput.gameObject().SetActive(false);
  Button& confirmNick = StyledButton(
      pp, "ConfirmNicknameButton", Place::At({0.5f, 0}, {0, 90}, {360, 96}), "确定昵称",
      [&s] { s.ConfirmNicknameButton(); }, ButtonKind::Jade);
  confirmNick.gameObject().SetActive(false);
  Button& join = StyledButton(
      pp, "JoinGameButton", Place::At({0.5f, 0}, {0, 90}, {360, 96}), "进入游戏",
      [&s] { s.JoinGameButton(); }, ButtonKind::Red);
  Text& nickPrompt =
      PromptBar(pp, "NicknamePrompt", Place::At({0.5f, 1}, {0, -305}, {640, 64}), "");
  nickPrompt.gameObject().SetActive(false);
  pp.SetActive(false);

  // Prompts: the animated waiting prompt above the panel, the login prompt below it.
  Text& anim = PromptBar(canvas, "AnimPrompt", Place::At({0.5f, 1}, {0, -305}, {640, 64}), "");
  Text& prompt = PromptBar(canvas, "LoginPrompt", Place::At({0.5f, 0}, {0, 70}, {760, 72}),
                           Value<std::string>(values, "loginPrompt", "欢迎来到江湖"));
  prompt.gameObject().SetActive(false);

  // The cover while a request waits: it blocks the panel below it.
  Image& cover = Dimmer(canvas, "Cover", Color::Bytes(8, 10, 16, 120));
  cover.gameObject().SetActive(false);
  // The waiting prompt must stay visible above the cover.
  anim.gameObject().transform().SetAsLastSibling();

  // Intro panel with the poem, over everything else while it is typed.
  Image& intro = Dimmer(canvas, "IntroPanel", Color::Bytes(6, 8, 12, 250));
  ui::TextOptions poem;
  poem.fontSize = 54;
  poem.color = kLight;
  poem.alignment = TextAnchor::MiddleCenter;
  poem.richText = false;
  Text& poemText =
      ui::MakeText(intro.gameObject(), "PoemText", Place::Center({0, 40}, {1400, 700}), "", poem);
  poemText.lineSpacing = 1.35f;
  ui::TextOptions hint;
  hint.fontSize = 30;
  hint.color = Color::Bytes(200, 190, 170, 180);
  ui::MakeText(intro.gameObject(), "SkipHint", Place::At({0.5f, 0}, {0, 70}, {900, 50}),
               "按F键跳过", hint);

  // The settings lie above the panels; the loading and exit panels above the settings.
  audio::WindowSounds& sounds = BuildSignInSettings(engine, canvas);
  Slider& bar = LoadingPanel(canvas, "正在进入江湖……");
  GameObject& exit = ExitPanel(
      canvas, "确定要退出游戏吗？", [&s] { s.ExitGameBtnOnClicked(); },
      [&s] { s.CancelExitGameBtnOnClicked(); });
  sounds.Watch(exit);

  s.logInUI = &lp;
  s.accountUI = &account;
  s.passwordUI = &password;
  s.roomListUI = &rp;
  s.coverImg = &cover.gameObject();
  s.tianDiHui = ui::LabelOf(first) ? &ui::LabelOf(first)->gameObject() : nullptr;
  s.taoHuaDao = ui::LabelOf(second) ? &ui::LabelOf(second)->gameObject() : nullptr;
  s.textLabel = &poemText;
  s.animLoginPromptText = &anim;
  s.loginPromptText = &prompt;
  s.nicknamePromptText = &nickPrompt;
  s.loadingSlider = &bar;
  s.playerListUI = &pp;
  s.nicknameInputField = &nickInput;
  s.confirmNicknameButton = &confirmNick;
  s.nicknameText = &nickname;
  s.joinGameButton = &join;
  s.ExitGameUI = &exit;
}

}  // namespace q::scenes
