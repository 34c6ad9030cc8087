// The sign-in against the real quendrith-server on a free loopback port: register, login with
// and without a nickname, area, nickname, join, and the next start.
#include <gtest/gtest.h>

#include <random>

#include "server_process.hpp"
#include "signin_scene.hpp"

namespace q {
namespace {

using namespace std::chrono_literals;
using testkit::DataDir;
using testkit::SignInScene;
using testkit::SignInSceneOptions;

class SignInFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<quendrith::testkit::ServerProcess>(
        (data_.path() / "accounts.db").string(), (data_.path() / "server.log").string());
  }

  // Each call builds a new scene, as a new start of the client would. The connection check is an
  // EXPECT because ASSERT needs a function that returns void, so a scene that never connects is
  // still returned.
  std::unique_ptr<SignInScene> StartClient() {
    SignInSceneOptions o;
    o.port = server_->game_port();
    auto scene = std::make_unique<SignInScene>(o);
    scene->RunFrames(1);
    EXPECT_TRUE(testkit::RunFramesUntil(scene->engine, [&] { return scene->link->IsConnected(); }));
    return scene;
  }

  // Clicks through `click` and waits for the login prompt to show `prompt`.
  template <class Click>
  void ExpectReply(SignInScene& scene, Click click, const std::string& prompt) {
    auto& s = *scene.signIn;
    // Cleared first, so any text seen afterwards was set by this click. Without it the previous
    // prompt would end the wait at once.
    s.loginPromptText->text.clear();
    click();
    EXPECT_TRUE(testkit::RunFramesUntil(
        scene.engine, [&] { return !s.loginPromptText->text.empty(); }, 20s))
        << "no reply, waiting for " << prompt;
    EXPECT_EQ(s.loginPromptText->text, prompt);
  }

  // Declared before server_ and so destroyed after it: the server has let go of its database and
  // log by the time the directory is removed.
  DataDir data_;
  std::unique_ptr<quendrith::testkit::ServerProcess> server_;
};

TEST_F(SignInFlow, RegisterLoginSetNicknameJoinAndComeBack) {
  std::mt19937 rng(std::random_device{}());
  // The number runs from 100000 to 999999, so it has six digits every time and the account stays
  // at the upper limit of 8 to 10 units.
  const std::string account = "acct" + std::to_string(100000 + rng() % 900000);  // 10 units
  const std::string password = "pw345678";
  // One character and at most five digits make six units or fewer, within the limit of seven.
  const std::string nickname = "侠" + std::to_string(rng() % 100000);
  {
    auto scene = StartClient();
    auto& s = *scene->signIn;
    SignInScene::Type(s.accountUI, account);
    SignInScene::Type(s.passwordUI, password);
    ExpectReply(
        *scene, [&] { s.RegisterButtonOnClick(); }, "账号注册成功");
    EXPECT_TRUE(SignInScene::Active(s.logInUI.get()));  // registering does not log in
    ExpectReply(
        *scene, [&] { s.RegisterButtonOnClick(); }, "此账号已存在");
    // Wrong but eight units long, so the client's length check lets it through and the refusal
    // comes from the server.
    SignInScene::Type(s.passwordUI, "pw000000");
    ExpectReply(
        *scene, [&] { s.LoginButtonOnClick(); }, "账号或密码不正确");
    SignInScene::Type(s.passwordUI, password);
    ExpectReply(
        *scene, [&] { s.LoginButtonOnClick(); }, "登录成功");
    EXPECT_TRUE(SignInScene::Active(s.roomListUI.get()));
    EXPECT_EQ(s.nicknameText->text, "");
    s.TaoHuaDaoButton();
    s.ConfirmAreaButton();
    ASSERT_TRUE(SignInScene::Active(s.nicknameInputField));
    // Eight characters, one over the limit. The client refuses this itself and writes to the
    // nickname prompt at once, so there is no reply to wait for.
    SignInScene::Type(s.nicknameInputField, "江湖夜雨十年灯火");
    s.ConfirmNicknameButton();
    EXPECT_EQ(s.nicknamePromptText->text, "昵称最多七个字");
    SignInScene::Type(s.nicknameInputField, nickname);
    // The server's answer to a nickname shows in the login prompt, which is why ExpectReply works
    // here too.
    ExpectReply(
        *scene, [&] { s.ConfirmNicknameButton(); }, "设置昵称成功");
    EXPECT_EQ(s.nicknameText->text, nickname);
    EXPECT_TRUE(SignInScene::Active(s.joinGameButton));
    s.JoinGameButton();
    // Loading takes five steps of 0.3 s, so 1.5 s, or 90 frames, is just enough to reach scene 1.
    scene->RunSeconds(1.5);
    EXPECT_EQ(scene->engine.activeScene(), 1);
    EXPECT_EQ(SignupAndLogin::instance->nicknameText->text, nickname);
  }
  // The next run fills the account in; the nickname comes with the login.
  auto scene = StartClient();
  auto& s = *scene->signIn;
  EXPECT_EQ(s.accountUI->text(), account);
  // Just the account is stored by a login, so the password has to be typed again.
  SignInScene::Type(s.passwordUI, password);
  ExpectReply(
      *scene, [&] { s.LoginButtonOnClick(); }, "登录成功");
  EXPECT_EQ(s.nicknameText->text, nickname);
  s.ConfirmAreaButton();
  EXPECT_FALSE(SignInScene::Active(s.nicknameInputField));
  EXPECT_TRUE(SignInScene::Active(s.joinGameButton));
  // The nickname is taken now, for everyone else too.
  const std::string other = "acct" + std::to_string(10000 + rng() % 90000) + "b";  // 10 units
  // This name ends in a letter and the first account in a digit, so the two cannot be equal. The
  // password field still holds the valid password typed above.
  SignInScene::Type(s.accountUI, other);
  ExpectReply(
      *scene, [&] { s.RegisterButtonOnClick(); }, "账号注册成功");
  ExpectReply(
      *scene, [&] { s.LoginButtonOnClick(); }, "登录成功");
  SignInScene::Type(s.nicknameInputField, nickname);
  ExpectReply(
      *scene, [&] { s.ConfirmNicknameButton(); }, "昵称已被使用");
}

}  // namespace
}  // namespace q
