/*
 * Runs the world scene inside the test process, frame by frame, with a game server and a chat
 * server as child processes when a test asks for them. The constructor sets process-wide state
 * (text metrics, log sink, session, two environment variables) before the scene loads, and the
 * destructor clears it again. StartServers has to run before SignInAndChat and Observer, which
 * need its accounts, secret and ports. Waiting goes through FramesUntil, which drives the engine
 * and the observers on the test's thread. Input goes through queued_, which the engine empties
 * when it polls.
 */
#include "chat_component_fixture.hpp"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "chat_secret.hpp"
#include "chat_token.hpp"
#include "engine/ui/text.hpp"
#include "net/client_tcp_socket.hpp"
#include "net/protocol.hpp"
#include "save/scene/game_sl_manager.hpp"
#include "scenes/scenes.hpp"
#include "session/session.hpp"
#include "world/hud/ui_manager.hpp"

namespace quendrith::testkit {

ChatScene::ChatScene() {
  q::Text::SetMetrics(&metrics);
  q::Log::SetQuiet(true);
  sink_ = q::Log::AddSink([this](q::LogLevel, std::string_view line) {
    std::lock_guard lock(logMutex_);
    log_.emplace_back(line);
  });
  // Nobody plays until a test signs in; the environment of whoever runs the tests is not ours.
  q::Session::Current().SignOut();
  unsetenv("QUENDRITH_CHAT");
  unsetenv("QUENDRITH_SERVER");
  engine.input().screenWidth = 1920;
  engine.input().screenHeight = 1080;
  engine.pollInput = [this](q::InputState& in) {
    // Moved out and cleared before the actions run, so an action that queues another leaves it for
    // the next poll and does not grow the vector being walked.
    auto actions = std::move(queued_);
    queued_.clear();
    for (auto& a : actions) a(in);
  };
  q::scenes::RegisterScenes(engine);
  engine.LoadSceneNow(1);
  if (q::GameSLManager* save = q::GameSLManager::instance) save->dataDirectory = saveDir.path();
  chat = q::Chat::instance;
}

ChatScene::~ChatScene() {
  q::ReplyRouter::Unregister(q::protocol::kSignInCategory, signIn_.get());
  // Must happen before log_ and logMutex_ are destroyed: the engine is declared earlier, so it
  // outlives them and may still log.
  q::Log::RemoveSink(sink_);
  q::Session::Current().SignOut();
  unsetenv("QUENDRITH_CHAT");
  unsetenv("QUENDRITH_SERVER");
  q::Text::SetMetrics(nullptr);
}

void ChatScene::StartServers(std::vector<std::string> prosodyArgs) {
  dir = std::make_unique<TempDir>();
  const std::string secretPath = dir->file("chat.secret");
  // Creates the file both servers are then pointed at; the value is kept so that Observer can sign
  // tokens itself.
  secret = server::load_or_create_chat_secret(secretPath);
  std::vector<std::string> args = {"--history", "20"};
  args.insert(args.end(), prosodyArgs.begin(), prosodyArgs.end());
  prosody = std::make_unique<ProsodyProcess>(secretPath, dir->file("prosody"), args);
  accounts = seed_accounts(dir->file("accounts.db"), 3, "acct", "甲");
  game = std::make_unique<ServerProcess>(dir->file("accounts.db"), dir->file("server.log"),
                                         std::vector<std::string>{"--chat-secret", secretPath});
  // The chat server's address reaches the scene as a player's machine would override it.
  const std::string address = "127.0.0.1:" + std::to_string(prosody->port());
  setenv("QUENDRITH_CHAT", address.c_str(), 1);
  const std::string gameAddress = "127.0.0.1:" + std::to_string(game->game_port());
  setenv("QUENDRITH_SERVER", gameAddress.c_str(), 1);
}

void ChatScene::SignInAndChat(const SeedAccount& account) {
  // Registered before the request goes out, so a quick reply finds its mailbox.
  q::ReplyRouter::Register(q::protocol::kSignInCategory, signIn_);
  auto& link = engine.CreateObject("ClientTcpSocket").AddComponent<q::ClientTcpSocket>();
  engine.RunFrame();  // the link starts
  link.Send(q::protocol::LoginRequest(account.account, account.password));
  std::optional<q::ReplyFields> reply;
  ASSERT_TRUE(FramesUntil([&] { return (reply = signIn_->Take()).has_value(); }));
  ASSERT_EQ(*reply, (q::ReplyFields{"0", "5", account.nickname}));
  q::Session::Current().SignIn(account.account, account.nickname);

  chat->Connect();
  ASSERT_TRUE(FramesUntil([&] { return LogCount("已经订阅了：世, 本, 帮, 密, 队, 系") > 0; }))
      << ::testing::PrintToString(Logged()) << game->log();
}

ChatClient& ChatScene::Observer(const std::string& user, const std::string& nickname) {
  // Held by unique_ptr, so references returned earlier stay valid when the vector grows.
  observers.push_back(std::make_unique<ChatClient>());
  ChatClient& c = *observers.back();
  const auto expiry = std::chrono::duration_cast<std::chrono::seconds>(
      (std::chrono::system_clock::now() + std::chrono::minutes(5)).time_since_epoch());
  c.service.Connect({"127.0.0.1", prosody->port(), user,
                     server::make_chat_token(secret, {user, nickname, expiry.count()}), nickname});
  // EXPECT, because gtest's ASSERT macros return without a value and cannot be used here.
  EXPECT_TRUE(FramesUntil([&] { return c.recorder.connected == 1; }));
  std::vector<std::string> names;
  for (const auto& channel : q::chat::GameChannels()) names.push_back(channel.name);
  // History 0: an observer records only what is said after it joined.
  c.service.Subscribe(names, 0);
  EXPECT_TRUE(FramesUntil([&] { return !c.recorder.subscribedNames.empty(); }));
  return c;
}

bool ChatScene::FramesUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // Checked after done(), so a condition that holds at the deadline still counts as met.
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine.RunFrame();
    for (auto& o : observers) o->service.Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void ChatScene::FramesFor(std::chrono::milliseconds time) {
  // The condition never holds, so this runs for the whole time.
  FramesUntil([] { return false; }, time);
}

void ChatScene::Frame(std::function<void(q::InputState&)> action) {
  queued_.push_back(std::move(action));
  engine.RunFrame();
}

void ChatScene::Click(const std::string& path) {
  q::GameObject* obj = engine.FindAny(path);
  ASSERT_NE(obj, nullptr) << path;
  const q::Vec2 at = q::EventSystem::ScreenCenter(*obj);
  // Press and release take a frame each; the point is fixed beforehand, so a button that changes
  // size in between is still hit.
  Frame([at](q::InputState& in) { in.PressPointer(at); });
  Frame([at](q::InputState& in) { in.ReleasePointer(at); });
}

int ChatScene::LogCount(const std::string& line) const {
  std::lock_guard lock(logMutex_);
  // Counts whole lines equal to `line`, not lines containing it.
  return static_cast<int>(std::count(log_.begin(), log_.end(), line));
}

std::vector<std::string> ChatScene::Logged() const {
  std::lock_guard lock(logMutex_);
  return log_;
}

std::string ChatScene::Feed() const {
  const q::UIManager* ui = q::UIManager::instance;
  return ui && ui->systemChannel ? ui->systemChannel->text.str() : "";
}

}  // namespace quendrith::testkit
