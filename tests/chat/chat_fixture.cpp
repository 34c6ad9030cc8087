/*
 * Gives each test a chat server of its own and drives the clients against it from the test's
 * thread. StartServer must run before the login helpers, because Token signs with secret_ and
 * LoginFor asks server_ for its port. NewClient stores clients in clients_, Connected logs one in
 * and InRooms goes on to join the channels. No thread here services the clients: their callbacks
 * are collected while PumpUntil or PumpFor runs, so a plain sleep would leave them idle.
 */
#include "chat_fixture.hpp"

#include <thread>

#include "chat_secret.hpp"

namespace quendrith::testkit {

std::vector<Received> Recorder::messages() const {
  std::vector<Received> all;
  for (const auto& b : batches) all.insert(all.end(), b.begin(), b.end());
  return all;
}

std::vector<Received> Recorder::messagesIn(const std::string& channel) const {
  std::vector<Received> some;
  for (const auto& r : messages())
    if (r.channel == channel) some.push_back(r);
  return some;
}

void ChatTest::StartServer(std::vector<std::string> extra_args) {
  dir_ = std::make_unique<TempDir>();
  // The game server's code makes the secret; the chat server must read the same file.
  secret_ = server::load_or_create_chat_secret(dir_->file("chat.secret"));
  std::vector<std::string> args = {"--history", "20"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  server_ =
      std::make_unique<ProsodyProcess>(dir_->file("chat.secret"), dir_->file("prosody"), args);
}

std::string ChatTest::Token(const std::string& user, const std::string& nickname,
                            std::chrono::seconds validFor) const {
  const auto expiry = std::chrono::duration_cast<std::chrono::seconds>(
      (std::chrono::system_clock::now() + validFor).time_since_epoch());
  return server::make_chat_token(secret_, {user, nickname, expiry.count()});
}

q::chat::Login ChatTest::LoginFor(const std::string& user, const std::string& nickname) const {
  return {"127.0.0.1", server_->port(), user, Token(user, nickname), nickname};
}

ChatClient& ChatTest::NewClient(q::chat::Settings settings) {
  clients_.push_back(std::make_unique<ChatClient>(std::move(settings)));
  // Each client sits behind a unique_ptr, so references handed out earlier stay valid when
  // clients_ grows.
  return *clients_.back();
}

ChatClient& ChatTest::Connected(const std::string& user, const std::string& nickname) {
  ChatClient& c = NewClient();
  c.service.Connect(LoginFor(user, nickname));
  // A refusal ends the wait too, so the check below can print its reason instead of timing out.
  EXPECT_TRUE(
      PumpUntil([&] { return c.recorder.connected || !c.recorder.connectFailures.empty(); }));
  EXPECT_EQ(c.recorder.connected, 1) << ::testing::PrintToString(c.recorder.connectFailures);
  return c;
}

ChatClient& ChatTest::InRooms(const std::string& user, const std::string& nickname, int history) {
  ChatClient& c = Connected(user, nickname);
  std::vector<std::string> names;
  for (const auto& channel : q::chat::GameChannels()) names.push_back(channel.name);
  EXPECT_TRUE(c.service.Subscribe(names, history));
  // This waits for the answer only; whether each room let the client in is left to
  // subscribedResults.
  EXPECT_TRUE(PumpUntil([&] { return !c.recorder.subscribedNames.empty(); }));
  return c;
}

bool ChatTest::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // done is tested before the clock, so a condition met by the last round of service still
    // counts.
    if (std::chrono::steady_clock::now() > deadline) return false;
    for (auto& c : clients_) c->service.Service();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void ChatTest::PumpFor(std::chrono::milliseconds time) {
  PumpUntil([] { return false; }, time);
}

}  // namespace quendrith::testkit
