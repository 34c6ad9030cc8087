// The real world scene with its Chat, headless on the fixed clock; for the tests that need them,
// a game server and a chat server of the test's own on free loopback ports sharing one secret,
// and observers speaking XMPP straight to the chat server.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chat/chat.hpp"
#include "chat_fixture.hpp"
#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/ui.hpp"
#include "net/reply_mailbox.hpp"
#include "prosody_process.hpp"
#include "server_process.hpp"
#include "support/round_metrics.hpp"

namespace quendrith::testkit {

class ChatScene : public ::testing::Test {
 protected:
  ChatScene();
  ~ChatScene() override;

  // Starts both servers; the chat server with `prosodyArgs` for prosody-start.
  void StartServers(std::vector<std::string> prosodyArgs = {});
  // Signs `account` in over the game link and connects the scene's chat under its nickname,
  // until it has joined the six channels.
  void SignInAndChat(const SeedAccount& account);
  // An XMPP client in the six rooms, as another player would be.
  ChatClient& Observer(const std::string& user, const std::string& nickname);

  // Runs frames (and services the observers) until `done` or `limit` of real time.
  bool FramesUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(8));
  void FramesFor(std::chrono::milliseconds time);
  // One frame with `action` applied to its input.
  void Frame(std::function<void(q::InputState&)> action);
  // Presses and releases the pointer on the middle of the object at `path`.
  void Click(const std::string& path);
  int LogCount(const std::string& line) const;
  std::vector<std::string> Logged() const;
  std::string Feed() const;  // the system feed's large view

  q::testing::RoundMetrics metrics;
  TempDir saveDir;  // the save's folder, never the player's data; outlives the scene
  q::Engine engine{{.fixedStep = 1.0 / 60}};
  q::EventSystem events{engine};
  q::Chat* chat = nullptr;
  std::vector<SeedAccount> accounts;  // 甲00000 ... with passwords, in the game server

  std::unique_ptr<TempDir> dir;
  server::ChatSecret secret{};
  std::unique_ptr<ProsodyProcess> prosody;
  std::unique_ptr<ServerProcess> game;
  std::vector<std::unique_ptr<ChatClient>> observers;

 private:
  std::vector<std::function<void(q::InputState&)>> queued_;
  int sink_ = 0;
  mutable std::mutex logMutex_;  // the socket thread logs too
  std::vector<std::string> log_;
  std::shared_ptr<q::ReplyMailbox> signIn_ = std::make_shared<q::ReplyMailbox>();
};

}  // namespace quendrith::testkit
