// The sign-in scene driven headless on the fixed clock: typing, prompts, checks, replies, areas,
// nickname, loading and the change of scene.
#include "signin/signup_and_login.hpp"

#include <gtest/gtest.h>

#include "engine/services/storage.hpp"
#include "net/reply_mailbox.hpp"
#include "session/session.hpp"
#include "signin_scene.hpp"

namespace q {
namespace {

using namespace std::chrono_literals;
using testkit::DataDir;
using testkit::Frames;
using testkit::LogRecorder;
using testkit::LoopbackPeer;
using testkit::Packet;
using testkit::SignInScene;
using testkit::SignInSceneOptions;
using Link = SignInSceneOptions::Link;

SignInSceneOptions NoLink() {
  SignInSceneOptions o;
  o.link = Link::None;
  return o;
}

// ---------- intro poem ----------

TEST(SignInPoem, TypesOneUnitPerStepThenShowsTheWholePoemAndCloses) {
  struct Case {
    const char* name;
    std::string poem;
    // The text of the label after each step of textSpeed (0.1 s), from the first frame on.
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {"lines are typed without breaks, an empty line stays",
       "春风\n\n秋月",
       {"春", "春风", "春风秋", "春风秋月", "春风\n\n秋月"}},
      // A character outside the BMP takes two units: the second one types nothing.
      {"a character of two UTF-16 units takes two steps", "a😀b", {"a", "a😀", "a😀", "a😀b", "a😀b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SignInSceneOptions o = NoLink();
    o.poem = c.poem;
    o.textSpeed = 0.1f;
    SignInScene scene(o);
    auto& s = *scene.signIn;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      scene.RunFrames(i == 0 ? 1 : Frames(0.1) - 1);
      if (i > 0) {
        // One frame before the step the text is still the previous one.
        EXPECT_EQ(s.textLabel->text, c.steps[i - 1]) << "before step " << i;
        scene.RunFrames(1);
      }
      EXPECT_EQ(s.textLabel->text, c.steps[i]) << "step " << i;
    }
    EXPECT_TRUE(s.textFinished);
    EXPECT_EQ(s.textList.size(),
              static_cast<std::size_t>(std::count(c.poem.begin(), c.poem.end(), '\n') + 1));
    EXPECT_EQ(s.textListCount, static_cast<std::int32_t>(s.textList.size()));
    // The intro panel closes 2 s after the poem was completed.
    const double finishedAt = 0.1 * static_cast<double>(c.steps.size() - 1);
    scene.RunFrames(Frames(finishedAt + 2) - Frames(finishedAt) - 1);
    EXPECT_TRUE(SignInScene::Active(scene.introPanel));
    scene.RunFrames(1);
    EXPECT_FALSE(SignInScene::Active(scene.introPanel));
    EXPECT_EQ(s.textListCount, 0);
  }
}

// F, or the tap on the intro panel that the scene binds to SkipPoem (a phone has no F key).
TEST(SignInPoem, FOrATapDuringTypingShowsTheWholePoemAtTheNextStep) {
  for (const bool tap : {false, true}) {
    SCOPED_TRACE(tap ? "a tap" : "F");
    SignInSceneOptions o = NoLink();
    o.poem = "天下风云出我辈\n一入江湖岁月催";
    o.textSpeed = 0.1f;
    SignInScene scene(o);
    auto& s = *scene.signIn;
    scene.RunFrames(Frames(0.15));  // "天下" typed, the wait for the third character runs
    ASSERT_EQ(s.textLabel->text, "天下");
    if (tap)
      s.SkipPoem();
    else
      scene.PressKey(Key::F);
    scene.RunFrames(1);
    EXPECT_TRUE(s.cancelTyping);
    EXPECT_EQ(s.textLabel->text, "天下");  // the pending wait still runs out
    scene.RunFrames(Frames(0.2) - Frames(0.15) - 1);
    EXPECT_EQ(s.textLabel->text, "天下");
    scene.RunFrames(1);  // t = 0.2 s
    EXPECT_EQ(s.textLabel->text, o.poem);
    EXPECT_TRUE(s.textFinished);
    EXPECT_EQ(s.textListCount, 2);
    scene.RunFrames(Frames(2) - 1);
    EXPECT_TRUE(SignInScene::Active(scene.introPanel));
    scene.RunFrames(1);
    EXPECT_FALSE(SignInScene::Active(scene.introPanel));
  }
}

TEST(SignInPoem, FAfterThePoemChangesNothing) {
  SignInSceneOptions o = NoLink();
  o.poem = "剑";
  o.textSpeed = 0.1f;
  SignInScene scene(o);
  auto& s = *scene.signIn;
  scene.RunFrames(Frames(0.1) + 1);
  ASSERT_TRUE(s.textFinished);
  scene.PressKey(Key::F);
  scene.RunFrames(1);
  EXPECT_FALSE(s.cancelTyping);
  EXPECT_EQ(s.textLabel->text, "剑");
}

// ---------- waiting prompt and connection ----------

TEST(SignInPrompts, WaitingPromptAddsADotEvery0_4Seconds) {
  LogRecorder log;  // the unconnected link's lines stay out of the test output's way
  LoopbackPeer stuck(0);
  ASSERT_TRUE(stuck.FillAcceptQueue());  // a host that never completes the handshake
  SignInSceneOptions o;
  o.port = stuck.port();
  SignInScene scene(o);
  auto& s = *scene.signIn;
  const std::vector<std::string> expected = {"网络连接中.", "网络连接中..", "网络连接中...",
                                             "网络连接中.", "网络连接中..", "网络连接中...",
                                             "网络连接中."};
  scene.RunFrames(1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (i > 0) {
      scene.RunFrames(Frames(0.4) - 1);
      EXPECT_EQ(s.animLoginPromptText->text, expected[i - 1]) << "just before step " << i;
      scene.RunFrames(1);
    }
    EXPECT_EQ(s.animLoginPromptText->text, expected[i]) << "step " << i;
  }
  EXPECT_EQ(s.animLoginPromptTextTemp, "网络连接中");
  // While the connect is under way the prompt stays and the login prompt does not open.
  scene.RunSeconds(5);
  EXPECT_TRUE(SignInScene::Active(s.animLoginPromptText));
  EXPECT_FALSE(SignInScene::Active(s.loginPromptText));
  EXPECT_TRUE(SignInScene::Active(s.logInUI.get()));  // still usable
}

TEST(SignInPrompts, ConnectingHidesTheWaitingPromptAndShowsTheLoginPromptFor2_5Seconds) {
  LoopbackPeer peer;
  SignInSceneOptions o;
  o.port = peer.port();
  SignInScene scene(o);
  auto& s = *scene.signIn;
  scene.RunFrames(1);
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(testkit::RunFramesUntil(scene.engine,
                                      [&] { return !SignInScene::Active(s.animLoginPromptText); }));
  EXPECT_TRUE(scene.link->IsConnected());
  EXPECT_TRUE(SignInScene::Active(s.loginPromptText));
  EXPECT_EQ(s.loginPromptText->text, "欢迎来到江湖");  // the text the scene gave it
  scene.RunFrames(Frames(2.5) - 1);
  EXPECT_TRUE(SignInScene::Active(s.loginPromptText));
  scene.RunFrames(1);
  EXPECT_FALSE(SignInScene::Active(s.loginPromptText));
}

TEST(SignInPrompts, SeveralQuickFailedClicksCloseThePrompt2_5SecondsAfterTheFirst) {
  SignInScene scene(NoLink());
  auto& s = *scene.signIn;
  scene.RunFrames(1);
  SignInScene::Type(s.accountUI, "short");
  s.LoginButtonOnClick();
  EXPECT_TRUE(SignInScene::Active(s.loginPromptText));
  scene.RunSeconds(0.5);
  s.LoginButtonOnClick();
  scene.RunSeconds(0.5);
  s.RegisterButtonOnClick();
  scene.RunFrames(Frames(2.5) - Frames(0.5) * 2 - 1);
  EXPECT_TRUE(SignInScene::Active(s.loginPromptText));
  scene.RunFrames(1);  // 2.5 s after the first click
  EXPECT_FALSE(SignInScene::Active(s.loginPromptText));
  scene.RunSeconds(2);  // the later clicks' runs end without showing it again
  EXPECT_FALSE(SignInScene::Active(s.loginPromptText));
}

// A start while the prompt shows is hidden at the earlier start's time; a start after that
// one keeps its own 2.5 s, less whatever earlier start still runs.
TEST(SignInPrompts, EachStartHidesThePrompt2_5SecondsLater) {
  SignInScene scene(NoLink());
  auto& s = *scene.signIn;
  scene.RunFrames(1);
  SignInScene::Type(s.accountUI, "short");
  s.LoginButtonOnClick();  // at 0: hides at 2.5
  scene.RunSeconds(2);
  s.LoginButtonOnClick();  // at 2: hides at 4.5
  scene.RunSeconds(1);
  EXPECT_FALSE(SignInScene::Active(s.loginPromptText));
  s.LoginButtonOnClick();  // at 3: shown, hidden at 4.5 by the start at 2
  EXPECT_TRUE(SignInScene::Active(s.loginPromptText));
  scene.RunFrames(Frames(1.5) - 1);
  EXPECT_TRUE(SignInScene::Active(s.loginPromptText));
  scene.RunFrames(1);
  EXPECT_FALSE(SignInScene::Active(s.loginPromptText));
  scene.RunSeconds(1.5);  // the start at 3 runs out at 5.5 with nothing left to hide
  EXPECT_FALSE(SignInScene::Active(s.loginPromptText));
}

// A flood of replies or clicks opens its prompt as often without piling up routines: the
// count of running routines stays what it was plus the one prompt routine.
TEST(SignInPrompts, AFloodOfStartsKeepsOneRoutinePerPrompt) {
  struct Case {
    const char* name;
    bool nickname;  // the nickname prompt, by clicks; else the login prompt, by replies
  };
  for (Case c : {Case{"100 000 replies", false}, Case{"100 000 nickname clicks", true}}) {
    SCOPED_TRACE(c.name);
    SignInScene scene(NoLink());
    auto& s = *scene.signIn;
    scene.RunSeconds(3);                    // the poem has closed
    if (c.nickname) s.ConfirmAreaButton();  // the character panel, with the empty entry
    const std::size_t before = scene.engine.runningRoutines();
    const Ref<Text>& prompt = c.nickname ? s.nicknamePromptText : s.loginPromptText;
    const char* text = c.nickname ? "昵称不能为空" : "账号或密码不正确";
    auto flood = [&](int n) {
      for (int i = 0; i < n; ++i) {
        if (c.nickname) {
          s.ConfirmNicknameButton();
        } else {
          ASSERT_TRUE(ReplyRouter::Deliver({"0", "6"}));
        }
      }
    };
    flood(100000);
    scene.RunFrames(1);
    EXPECT_EQ(s.waitingReplies(), 0u);
    EXPECT_EQ(prompt->text, text);
    EXPECT_TRUE(SignInScene::Active(prompt));
    EXPECT_EQ(scene.engine.runningRoutines(), before + 1);
    // A steady stream over a second: still one.
    for (int f = 0; f < Frames(1); ++f) {
      flood(500);
      scene.RunFrames(1);
    }
    EXPECT_EQ(scene.engine.runningRoutines(), before + 1);
    // Hidden 2.5 s after the flood; the stream's closes run out a second later.
    const int lag = c.nickname ? 0 : 1;  // replies are handled in the frame after they come
    scene.RunFrames(Frames(2.5) - Frames(1) - 2 + lag);
    EXPECT_TRUE(SignInScene::Active(prompt));
    scene.RunFrames(1);
    EXPECT_FALSE(SignInScene::Active(prompt));
    scene.RunSeconds(1);
    EXPECT_FALSE(SignInScene::Active(prompt));
    EXPECT_EQ(scene.engine.runningRoutines(), before);
  }
}

// ---------- register and login ----------

// A scene whose link is connected to a peer the test reads, past the first login prompt.
struct ConnectedScene {
  explicit ConnectedScene(SignInSceneOptions o = {}) : scene(WithPort(o, peer.port())) {
    scene.RunFrames(1);
    EXPECT_TRUE(peer.Accept());
    EXPECT_TRUE(testkit::RunFramesUntil(scene.engine, [&] { return scene.link->IsConnected(); }));
    scene.RunSeconds(3);  // the link is checked every 0.3 s; its prompt closes 2.5 s later
  }
  static SignInSceneOptions WithPort(SignInSceneOptions o, int port) {
    o.port = port;
    return o;
  }
  SignupAndLogin& s() { return *scene.signIn; }

  LoopbackPeer peer;
  SignInScene scene;
};

// ---------- no server, no answer, a lost link ----------

// Logs in from the login panel of `cs` as account1.
void ClickLogin(SignupAndLogin& s) {
  SignInScene::Type(s.accountUI, "account1");
  SignInScene::Type(s.passwordUI, "secret12");
  s.LoginButtonOnClick();
}

TEST(SignInNoServer, ARefusedLinkSaysSoAndEveryLoginTriesAFreshOne) {
  LogRecorder log;
  DataDir data;
  SignInSceneOptions o;
  o.port = testkit::ClosedLoopbackPort();
  SignInScene scene(o);
  auto& s = *scene.signIn;
  ASSERT_TRUE(testkit::RunFramesUntil(
      scene.engine, [&] { return s.loginPromptText->text == "连接服务器失败，请稍后重试"; }));
  EXPECT_FALSE(SignInScene::Active(s.animLoginPromptText));
  EXPECT_TRUE(SignInScene::Active(s.loginPromptText));
  // Each try is a new link; it fails again, and the cover does not stay.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    scene.RunSeconds(3);
    const TcpConnection* before = scene.link->clientSocket.get();
    ClickLogin(s);
    EXPECT_NE(scene.link->clientSocket.get(), before);
    EXPECT_TRUE(SignInScene::Active(s.coverImg.get()));
    ASSERT_TRUE(testkit::RunFramesUntil(scene.engine,
                                        [&] { return !SignInScene::Active(s.coverImg.get()); }));
    EXPECT_EQ(s.loginPromptText->text, "连接服务器失败，请稍后重试");
    EXPECT_FALSE(SignInScene::Active(s.animLoginPromptText));
    EXPECT_TRUE(SignInScene::Active(s.logInUI.get()));
  }
}

TEST(SignInNoServer, AnUnansweredLoginGivesUpTheLinkAndTheRetryGoesOutOnANewOne) {
  DataDir data;
  ConnectedScene cs;
  auto& s = cs.s();
  s.replySeconds = 2;
  ClickLogin(s);
  EXPECT_EQ(cs.peer.ReadPacket(), "0\n1\naccount1\nsecret12");
  // Game time runs ahead on the fixed clock; the wait is for the server, in real time.
  cs.scene.RunSeconds(16);
  EXPECT_TRUE(SignInScene::Active(s.coverImg.get()));
  ASSERT_TRUE(testkit::RunFramesUntil(cs.scene.engine,
                                      [&] { return !SignInScene::Active(s.coverImg.get()); }));
  EXPECT_EQ(s.loginPromptText->text, "服务器没有回应，请稍后重试");
  EXPECT_FALSE(SignInScene::Active(s.animLoginPromptText));
  // A late answer cannot log in behind the prompt: that link is gone.
  EXPECT_TRUE(cs.peer.WaitForClose());
  EXPECT_EQ(Session::Current().account, "");
  cs.peer.CloseConnection();
  cs.scene.RunSeconds(3);
  s.replySeconds = 15;
  ClickLogin(s);
  ASSERT_TRUE(cs.peer.Accept());
  EXPECT_EQ(cs.peer.ReadPacket(), "0\n1\naccount1\nsecret12");
  ASSERT_TRUE(cs.peer.Write(Packet("0\n5\n郭靖")));
  ASSERT_TRUE(testkit::RunFramesUntil(cs.scene.engine,
                                      [&] { return SignInScene::Active(s.roomListUI.get()); }));
  EXPECT_EQ(s.loginPromptText->text, "登录成功");
  Session::Current().SignOut();
}

TEST(SignInNoServer, ALinkLostAfterTheLoginLeadsBackToTheLoginPanel) {
  DataDir data;
  ConnectedScene cs;
  auto& s = cs.s();
  ClickLogin(s);
  EXPECT_EQ(cs.peer.ReadPacket(), "0\n1\naccount1\nsecret12");
  ASSERT_TRUE(cs.peer.Write(Packet("0\n5\n")));
  ASSERT_TRUE(testkit::RunFramesUntil(cs.scene.engine,
                                      [&] { return SignInScene::Active(s.roomListUI.get()); }));
  EXPECT_EQ(cs.peer.ReadPacket(), "3\n0");
  s.ConfirmAreaButton();
  ASSERT_TRUE(SignInScene::Active(s.nicknameInputField));
  cs.peer.CloseConnection();
  ASSERT_TRUE(testkit::RunFramesUntil(cs.scene.engine,
                                      [&] { return SignInScene::Active(s.logInUI.get()); }));
  EXPECT_FALSE(SignInScene::Active(s.playerListUI.get()));
  EXPECT_FALSE(SignInScene::Active(s.roomListUI.get()));
  EXPECT_EQ(s.loginPromptText->text, "与服务器的连接已断开，请重新登录");
  EXPECT_EQ(Session::Current().account, "");
}

TEST(SignInAccount, LengthsAreCheckedInUtf16UnitsBeforeSending) {
  struct Case {
    const char* name;
    std::string account, password;
    const char* prompt;  // null: sent
  };
  const std::vector<Case> cases = {
      {"account of 7", "abcdefg", "12345678", "账号需8到10位"},
      {"account of 11", "abcdefghijk", "12345678", "账号需8到10位"},
      {"empty account", "", "12345678", "账号需8到10位"},
      {"account checked before password", "abc", "1", "账号需8到10位"},
      {"account of 8, password of 7", "abcdefgh", "1234567", "密码需8到10位"},
      {"password of 11", "abcdefgh", "12345678901", "密码需8到10位"},
      {"both of 8", "abcdefgh", "12345678", nullptr},
      {"both of 10", "abcdefghij", "1234567890", nullptr},
      {"8 Chinese characters are 8 units", "江湖儿女侠客行者", "12345678", nullptr},
      {"4 emoji are 8 units", "😀😀😀😀", "12345678", nullptr},
      {"5 emoji are 10 units, 6 are 12", "abcdefgh", "😀😀😀😀😀😀", "密码需8到10位"},
  };
  for (bool login : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(login ? "login: " : "register: ") + c.name);
      DataDir data;
      ConnectedScene cs;
      auto& s = cs.s();
      SignInScene::Type(s.accountUI, c.account);
      SignInScene::Type(s.passwordUI, c.password);
      login ? s.LoginButtonOnClick() : s.RegisterButtonOnClick();
      if (c.prompt) {
        EXPECT_EQ(s.loginPromptText->text, c.prompt);
        EXPECT_TRUE(SignInScene::Active(s.loginPromptText));
        EXPECT_FALSE(SignInScene::Active(s.coverImg.get()));
        EXPECT_FALSE(PlayerPrefs::HasKey("输入账号"));
        // Nothing went out: the first packet the peer sees is a later, valid request.
        SignInScene::Type(s.accountUI, "marker01");
        SignInScene::Type(s.passwordUI, "marker01");
        s.RegisterButtonOnClick();
        cs.scene.RunFrames(1);
        EXPECT_EQ(cs.peer.ReadPacket(), "0\n0\nmarker01\nmarker01");
      } else {
        cs.scene.RunFrames(1);
        EXPECT_EQ(cs.peer.ReadPacket(),
                  std::string(login ? "0\n1\n" : "0\n0\n") + c.account + "\n" + c.password);
        EXPECT_TRUE(SignInScene::Active(s.coverImg.get()));
        EXPECT_TRUE(SignInScene::Active(s.animLoginPromptText));
        EXPECT_EQ(s.animLoginPromptTextTemp, login ? "登录中" : "注册中");
        EXPECT_EQ(s.animLoginPromptText->text.rfind(s.animLoginPromptTextTemp, 0), 0u);
        // Only a login stores the account.
        EXPECT_EQ(PlayerPrefs::GetString("输入账号"), login ? c.account : "");
      }
    }
  }
}

TEST(SignInAccount, TheWaitingPromptAnimatesTheNewBaseText) {
  DataDir data;
  ConnectedScene cs;
  auto& s = cs.s();
  SignInScene::Type(s.accountUI, "account1");
  SignInScene::Type(s.passwordUI, "secret12");
  s.LoginButtonOnClick();
  EXPECT_EQ(s.animLoginPromptText->text, "登录中");
  std::string seen;
  for (int i = 0; i < Frames(1.6); ++i) {
    cs.scene.RunFrames(1);
    if (s.animLoginPromptText->text != seen) seen = s.animLoginPromptText->text;
    EXPECT_EQ(seen.rfind("登录中", 0), 0u) << seen;
    EXPECT_LE(seen.size(), std::string("登录中...").size());
  }
}

TEST(SignInAccount, AFailedLoginStillStoresTheAccountAndTheNextStartFillsItIn) {
  DataDir data;
  {
    ConnectedScene cs;
    auto& s = cs.s();
    EXPECT_EQ(s.accountUI->text(), "");
    SignInScene::Type(s.accountUI, "wuxia2024");
    SignInScene::Type(s.passwordUI, "wrongpass");
    s.LoginButtonOnClick();
    cs.scene.RunFrames(1);
    ASSERT_TRUE(cs.peer.ReadPacket().has_value());
    ASSERT_TRUE(cs.peer.Write(Packet("0\n6")));
    ASSERT_TRUE(testkit::RunFramesUntil(
        cs.scene.engine, [&] { return s.loginPromptText->text == "账号或密码不正确"; }));
    EXPECT_TRUE(SignInScene::Active(s.logInUI.get()));
    // Registering another account does not replace the stored one.
    SignInScene::Type(s.accountUI, "another01");
    s.RegisterButtonOnClick();
  }
  PlayerPrefs::Reload();  // what a new run reads from the file
  SignInScene next(NoLink());
  next.RunFrames(1);
  EXPECT_EQ(next.signIn->accountUI->text(), "wuxia2024");
  EXPECT_EQ(next.signIn->passwordUI->text(), "");
  EXPECT_EQ(next.signIn->passwordUI->contentType, InputField::ContentType::Password);
}

// ---------- replies ----------

TEST(SignInReplies, EveryCodeSetsItsPromptAndEffects) {
  struct Case {
    std::vector<std::string> reply;
    const char* prompt;
    bool toAreaList = false;     // login panel closed, area list open
    const char* nickname = "";   // nicknameText and the session's nickname afterwards
    bool nicknameSet = false;    // join shown, confirm hidden, entry locked
    bool unknownLogged = false;  // "没有得到服务器回复的暗号。"
  };
  const std::vector<Case> cases = {
      {{"0", "0"}, "账号密码长度不合格"},
      {{"0", "1"}, "此账号已存在"},
      {{"0", "2"}, "账号注册成功"},
      {{"0", "3"}, "账号注册失败"},
      {{"0", "4"}, "未知错误，联系Orvasek"},
      {{"0", "5", "郭靖"}, "登录成功", true, "郭靖"},
      {{"0", "5", ""}, "登录成功", true, ""},
      {{"0", "5", "<b>x</b>", "ignored"}, "登录成功", true, "<b>x</b>"},
      {{"0", "6"}, "账号或密码不正确"},
      {{"0", "7"}, "未知错误，联系Orvasek"},
      {{"0", "8"}, "昵称长度不合格"},
      {{"0", "9"}, "昵称已被使用"},
      {{"0", "10", "黄蓉"}, "设置昵称成功", false, "黄蓉", true},
      {{"0", "11"}, "设置昵称失败"},
      {{"0", "12"}, "登录已过期"},
      {{"0", "13"}, "未知错误，联系Orvasek"},
      {{"0", "14"}, "昵称含有不可用的字符"},
      {{"0", "15"}, "未知错误，联系Orvasek", false, "", false, true},
      {{"0", "05"}, "未知错误，联系Orvasek", false, "", false, true},
      {{"0"}, "未知错误，联系Orvasek", false, "", false, true},
      // Malformed: the nickname field is missing; nothing is taken over.
      {{"0", "5"}, "未知错误，联系Orvasek"},
      {{"0", "10"}, "未知错误，联系Orvasek"},
  };
  for (const auto& c : cases) {
    std::string name;
    for (auto& f : c.reply) name += "[" + f + "]";
    SCOPED_TRACE(name);
    DataDir data;
    LogRecorder log;
    SignInScene scene(NoLink());
    auto& s = *scene.signIn;
    scene.RunSeconds(3);
    // A login request is waiting: cover and waiting prompt shown.
    SignInScene::Type(s.accountUI, "account1");
    SignInScene::Type(s.passwordUI, "secret12");
    s.LoginButtonOnClick();
    ASSERT_TRUE(SignInScene::Active(s.coverImg.get()));
    auto fields = c.reply;
    ASSERT_TRUE(ReplyRouter::Deliver(std::move(fields)));
    scene.RunFrames(1);
    EXPECT_EQ(s.loginPromptText->text, c.prompt);
    EXPECT_TRUE(SignInScene::Active(s.loginPromptText));
    EXPECT_FALSE(SignInScene::Active(s.coverImg.get()));
    EXPECT_FALSE(SignInScene::Active(s.animLoginPromptText));
    EXPECT_FALSE(s.ifDealServersReply);
    EXPECT_EQ(SignInScene::Active(s.logInUI.get()), !c.toAreaList);
    EXPECT_EQ(SignInScene::Active(s.roomListUI.get()), c.toAreaList);
    EXPECT_EQ(s.nicknameText->text, c.nickname);
    // Only a reply that brings a nickname signs the session in, even with an empty one.
    const bool signedIn = c.toAreaList || c.nicknameSet;
    EXPECT_EQ(Session::Current().nickname, c.nickname);
    EXPECT_EQ(Session::Current().account, signedIn ? "account1" : "");
    if (signedIn) {
      EXPECT_FALSE(s.nicknameText->richText);  // a nickname never acts as mark-up
    }
    EXPECT_EQ(s.joinGameButton->gameObject().activeSelf(), true);  // as the scene has it
    EXPECT_EQ(s.confirmNicknameButton->gameObject().activeSelf(), false);
    EXPECT_EQ(s.nicknameInputField->interactable, !c.nicknameSet);
    EXPECT_EQ(log.Contains("没有得到服务器回复的暗号。"), c.unknownLogged);
    scene.RunFrames(Frames(2.5) - 1);
    EXPECT_TRUE(SignInScene::Active(s.loginPromptText));
    scene.RunFrames(1);
    EXPECT_FALSE(SignInScene::Active(s.loginPromptText));
  }
}

TEST(SignInReplies, TwoRepliesInOneReceiveAreBothHandled) {
  DataDir data;
  ConnectedScene cs;
  auto& s = cs.s();
  ASSERT_TRUE(cs.peer.Write(testkit::Concat({Packet("0\n5\n"), Packet("0\n10\n黄蓉")})));
  ASSERT_TRUE(
      testkit::RunFramesUntil(cs.scene.engine, [&] { return s.nicknameText->text == "黄蓉"; }));
  EXPECT_FALSE(SignInScene::Active(s.logInUI.get()));    // from "5"
  EXPECT_TRUE(SignInScene::Active(s.roomListUI.get()));  // from "5"
  EXPECT_FALSE(s.nicknameInputField->interactable);      // from "10"
  EXPECT_EQ(s.loginPromptText->text, "设置昵称成功");
}

// ---------- areas, character panel, nickname ----------

TEST(SignInAreas, TheSecondAreaRecoloursTheFirstButtonForGood) {
  SignInScene scene(NoLink());
  auto& s = *scene.signIn;
  scene.RunFrames(1);
  EXPECT_EQ(s.roomName, "天地会");
  const ColorBlock before = scene.tianDiHuiButton->colors;
  s.TianDiHuiButton();
  EXPECT_EQ(s.roomName, "天地会");
  EXPECT_EQ(scene.tianDiHuiButton->colors, before);  // the first area changes no colours

  s.TaoHuaDaoButton();
  EXPECT_EQ(s.roomName, "桃花岛");
  const Color half = Color::Bytes(200, 200, 200, 150);
  const ColorBlock& c = scene.tianDiHuiButton->colors;
  EXPECT_EQ(c.normalColor, Color::Bytes(200, 200, 200, 0));
  EXPECT_EQ(c.highlightedColor, half);
  EXPECT_EQ(c.pressedColor, half);
  EXPECT_EQ(c.selectedColor, half);
  EXPECT_EQ(c.disabledColor, half);
  EXPECT_EQ(c.colorMultiplier, 1.0f);
  EXPECT_FLOAT_EQ(c.fadeDuration, 0.1f);
  EXPECT_EQ(scene.taoHuaDaoButton->colors, before);  // the second button keeps its own

  const ColorBlock chosen = c;
  s.TianDiHuiButton();
  EXPECT_EQ(s.roomName, "天地会");
  EXPECT_EQ(scene.tianDiHuiButton->colors, chosen);
}

// The chosen area carries its mark, the other none: the first at the start.
TEST(SignInAreas, TheChosenAreaShowsAsChosen) {
  SignInScene scene(NoLink());
  auto& s = *scene.signIn;
  scene.RunFrames(1);
  auto marks = [&] {
    return std::pair{s.tianDiHuiChosen->activeSelf(), s.taoHuaDaoChosen->activeSelf()};
  };
  EXPECT_EQ(marks(), (std::pair{true, false}));
  s.TaoHuaDaoButton();
  EXPECT_EQ(marks(), (std::pair{false, true}));
  s.TianDiHuiButton();
  EXPECT_EQ(marks(), (std::pair{true, false}));
}

TEST(SignInAreas, ConfirmingTheAreaShowsTheEntryOnlyWithoutANickname) {
  struct Case {
    const char* nickname;
    bool entryShown;
  };
  for (const Case& c : {Case{"", true}, Case{"郭靖", false}}) {
    SCOPED_TRACE(c.nickname);
    SignInScene scene(NoLink());
    auto& s = *scene.signIn;
    scene.RunFrames(1);
    ASSERT_TRUE(ReplyRouter::Deliver({"0", "5", c.nickname}));
    scene.RunFrames(1);
    s.ConfirmAreaButton();
    EXPECT_FALSE(SignInScene::Active(s.roomListUI.get()));
    EXPECT_TRUE(SignInScene::Active(s.playerListUI.get()));
    EXPECT_EQ(SignInScene::Active(s.nicknameInputField), c.entryShown);
    EXPECT_EQ(SignInScene::Active(s.confirmNicknameButton), c.entryShown);
    EXPECT_EQ(SignInScene::Active(s.joinGameButton), !c.entryShown);
    EXPECT_EQ(SignInScene::Active(s.nicknameText), !c.entryShown);
  }
}

TEST(SignInNickname, LengthIsCheckedBeforeSending) {
  struct Case {
    const char* name;
    std::string nickname;
    const char* prompt;  // null: sent
  };
  const std::vector<Case> cases = {
      {"empty", "", "昵称不能为空"},
      {"one", "甲", nullptr},
      {"7 units", "江湖夜雨十年灯", nullptr},
      {"7 ASCII", "abcdefg", nullptr},
      {"8 units", "江湖夜雨十年灯火", "昵称最多七个字"},
      {"3 emoji and one more are 7 units", "😀😀😀甲", nullptr},
      {"4 emoji are 8 units", "😀😀😀😀", "昵称最多七个字"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DataDir data;
    ConnectedScene cs;
    auto& s = cs.s();
    SignInScene::Type(s.accountUI, "account1");
    SignInScene::Type(s.passwordUI, "secret12");
    ASSERT_TRUE(ReplyRouter::Deliver({"0", "5", ""}));
    cs.scene.RunFrames(1);
    EXPECT_EQ(cs.peer.ReadPacket(), "3\n0");  // the resume token, asked after every login
    s.ConfirmAreaButton();
    SignInScene::Type(s.nicknameInputField, c.nickname);
    s.ConfirmNicknameButton();
    EXPECT_FALSE(SignInScene::Active(s.coverImg.get()));  // no cover for the nickname
    if (c.prompt) {
      EXPECT_EQ(s.nicknamePromptText->text, c.prompt);
      EXPECT_TRUE(SignInScene::Active(s.nicknamePromptText));
      cs.scene.RunFrames(Frames(2.5) - 1);
      EXPECT_TRUE(SignInScene::Active(s.nicknamePromptText));
      cs.scene.RunFrames(1);
      EXPECT_FALSE(SignInScene::Active(s.nicknamePromptText));
      SignInScene::Type(s.nicknameInputField, "marker");
      s.ConfirmNicknameButton();
      cs.scene.RunFrames(1);
      EXPECT_EQ(cs.peer.ReadPacket(), "0\n2\naccount1\nsecret12\nmarker");
    } else {
      cs.scene.RunFrames(1);
      EXPECT_EQ(cs.peer.ReadPacket(), "0\n2\naccount1\nsecret12\n" + c.nickname);
      EXPECT_FALSE(SignInScene::Active(s.nicknamePromptText));
    }
  }
}

TEST(SignInNickname, ReplyTenLocksTheEntryAndShowsJoin) {
  SignInScene scene(NoLink());
  auto& s = *scene.signIn;
  scene.RunFrames(1);
  ASSERT_TRUE(ReplyRouter::Deliver({"0", "5", ""}));
  scene.RunFrames(1);
  s.ConfirmAreaButton();
  SignInScene::Type(s.nicknameInputField, "黄蓉");
  ASSERT_TRUE(ReplyRouter::Deliver({"0", "10", "黄蓉"}));
  scene.RunFrames(1);
  EXPECT_TRUE(SignInScene::Active(s.joinGameButton));
  EXPECT_FALSE(SignInScene::Active(s.confirmNicknameButton));
  EXPECT_TRUE(SignInScene::Active(s.nicknameInputField));  // its text stays visible
  EXPECT_FALSE(s.nicknameInputField->interactable);
  EXPECT_EQ(s.nicknameInputField->text(), "黄蓉");
  EXPECT_EQ(s.nicknameText->text, "黄蓉");
}

// ---------- entering the world, leaving ----------

TEST(SignInJoin, LoadingBarStepsEvery0_3SecondsAndTheWorldLoadsAt1_5) {
  DataDir data;
  ConnectedScene cs;
  auto& s = cs.s();
  auto& e = cs.scene.engine;
  ASSERT_TRUE(ReplyRouter::Deliver({"0", "5", "郭靖"}));
  cs.scene.RunFrames(1);
  s.ConfirmAreaButton();
  ASSERT_FALSE(SignInScene::Active(cs.scene.loadingPanel));
  s.JoinGameButton();
  EXPECT_TRUE(SignInScene::Active(cs.scene.loadingPanel));
  const std::vector<float> values = {0, 0.25f, 0.5f, 0.75f, 1};
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    if (i > 0) {
      cs.scene.RunFrames(Frames(0.3) - 1);
      EXPECT_EQ(s.loadingSlider->value(), values[i - 1]);
      cs.scene.RunFrames(1);
    }
    EXPECT_EQ(s.loadingSlider->value(), values[i]);
  }
  // t = 1.2 s now; the world loads at the end of the frame at 1.5 s.
  cs.scene.RunFrames(Frames(0.3) - 1);
  EXPECT_EQ(e.activeScene(), 0);
  EXPECT_NE(e.FindAny("Canvas"), nullptr);
  cs.scene.RunFrames(1);
  EXPECT_EQ(e.activeScene(), 1);
  EXPECT_NE(e.Find("World"), nullptr);
  EXPECT_EQ(e.FindAny("Canvas"), nullptr);  // the sign-in UI is gone

  // The player identity stays readable for the rest of the run, and the link stays up.
  cs.scene.RunSeconds(5);
  EXPECT_EQ(Session::Current().nickname, "郭靖");
  ASSERT_EQ(SignupAndLogin::instance, &s);
  ASSERT_TRUE(SignupAndLogin::instance->nicknameText);
  EXPECT_EQ(SignupAndLogin::instance->nicknameText->text, "郭靖");
  EXPECT_EQ(e.Find("SignupAndLogin"), nullptr);  // kept hidden
  EXPECT_EQ(e.Find("nicknameText"), nullptr);
  EXPECT_EQ(e.runningRoutines(), 0u);
  ASSERT_EQ(ClientTcpSocket::instance, cs.scene.link);
  EXPECT_TRUE(cs.scene.link->IsConnected());
  // Sign-in replies have no addressee any more: dropped, and receiving goes on.
  LogRecorder log;
  ASSERT_TRUE(cs.peer.Write(Packet("0\n5\n郭靖")));
  ASSERT_TRUE(testkit::RunFramesUntil(
      e, [&] { return log.Contains("消息没有接收者，已丢弃：类别0，种类5"); }));
  EXPECT_EQ(SignupAndLogin::instance->nicknameText->text, "郭靖");
}

TEST(SignInExit, EscapeOpensTheExitPanelWhoseButtonsQuitOrClose) {
  SignInScene scene(NoLink());
  auto& s = *scene.signIn;
  scene.RunFrames(1);
  for (int i = 0; i < 2; ++i) {  // during the poem, and later on the area list
    EXPECT_FALSE(SignInScene::Active(s.ExitGameUI.get()));
    scene.PressKey(Key::Escape);
    scene.RunFrames(1);
    EXPECT_TRUE(SignInScene::Active(s.ExitGameUI.get()));
    s.CancelExitGameBtnOnClicked();
    EXPECT_FALSE(SignInScene::Active(s.ExitGameUI.get()));
    ASSERT_TRUE(ReplyRouter::Deliver({"0", "5", "郭靖"}));
    scene.RunSeconds(3);
  }
  EXPECT_FALSE(scene.engine.quitRequested());
  scene.PressKey(Key::Escape);
  scene.RunFrames(1);
  s.ExitGameBtnOnClicked();
  EXPECT_TRUE(scene.engine.quitRequested());
}

}  // namespace
}  // namespace q
