// A chat server of its own for each test, and clients that record every callback.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chat/chat_service.hpp"
#include "chat_token.hpp"
#include "prosody_process.hpp"
#include "server_process.hpp"

namespace quendrith::testkit {

struct Received {
  std::string channel;
  q::chat::Message message;
};

struct Recorder : q::chat::Listener {
  int connected = 0;
  std::vector<std::string> connectFailures;
  std::vector<std::string> disconnects;
  std::vector<std::vector<std::string>> subscribedNames;
  std::vector<std::vector<bool>> subscribedResults;
  std::vector<std::vector<Received>> batches;  // one per OnMessages call
  std::vector<Received> privates;              // message.sender and .text
  struct Data {
    std::string channel, sender;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Data> data;
  std::vector<q::chat::Error> errors;
  std::vector<std::string> diagnostics;
  std::vector<std::string> order;  // "subscribed" and "messages:<channel>" as they came
  std::vector<std::string> news;   // the rooms' news, one line per callback

  void OnConnected() override { ++connected; }
  void OnConnectFailed(const std::string& reason) override { connectFailures.push_back(reason); }
  void OnDisconnected(const std::string& reason) override { disconnects.push_back(reason); }
  void OnSubscribed(const std::vector<std::string>& names,
                    const std::vector<bool>& results) override {
    subscribedNames.push_back(names);
    subscribedResults.push_back(results);
    order.push_back("subscribed");
  }
  void OnMessages(const std::string& channel,
                  const std::vector<q::chat::Message>& messages) override {
    std::vector<Received> batch;
    for (const auto& m : messages) batch.push_back({channel, m});
    batches.push_back(batch);
    order.push_back("messages:" + channel);
  }
  void OnPrivateMessage(const std::string& channel, const std::string& sender,
                        const std::string& text) override {
    privates.push_back({channel, {sender, text, false}});
  }
  void OnPrivateData(const std::string& channel, const std::string& sender,
                     const std::vector<std::uint8_t>& bytes) override {
    data.push_back({channel, sender, bytes});
  }
  void OnError(const q::chat::Error& error) override { errors.push_back(error); }
  void OnDiagnostic(q::chat::Level, const std::string& line) override {
    diagnostics.push_back(line);
  }
  void OnSubscribedToChannel(const std::string& channel, const std::vector<std::string>& occupants,
                             const q::chat::Properties&) override {
    std::string line = "joined " + channel + ":";
    for (const auto& o : occupants) line += " " + o;
    news.push_back(line);
  }
  void OnUserSubscribed(const std::string& channel, const std::string& user) override {
    news.push_back("in " + channel + " " + user);
  }
  void OnUserUnsubscribed(const std::string& channel, const std::string& user) override {
    news.push_back("out " + channel + " " + user);
  }

  // Every message received, in order, flattened.
  std::vector<Received> messages() const;
  std::vector<Received> messagesIn(const std::string& channel) const;
};

struct ChatClient {
  explicit ChatClient(q::chat::Settings settings = {}) : service(recorder, std::move(settings)) {}
  Recorder recorder;
  q::chat::ChatService service;
};

class ChatTest : public ::testing::Test {
 protected:
  // Starts a chat server with `extra_args` for prosody-start (history 20 unless given).
  void StartServer(std::vector<std::string> extra_args = {});

  server::ChatSecret secret() const { return secret_; }
  std::string Token(const std::string& user, const std::string& nickname,
                    std::chrono::seconds validFor = std::chrono::seconds(300)) const;
  q::chat::Login LoginFor(const std::string& user, const std::string& nickname) const;

  // A client connected and logged in (asserting so), without rooms.
  ChatClient& Connected(const std::string& user, const std::string& nickname);
  // A connected client that has joined the six channels with `history`.
  ChatClient& InRooms(const std::string& user, const std::string& nickname, int history = 20);
  ChatClient& NewClient(q::chat::Settings settings = {});

  // Services every client until `done` holds or `limit` of real time passes.
  bool PumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Services every client for `time`, to see that nothing more arrives.
  void PumpFor(std::chrono::milliseconds time);

  std::unique_ptr<TempDir> dir_;
  server::ChatSecret secret_{};
  std::unique_ptr<ProsodyProcess> server_;
  std::vector<std::unique_ptr<ChatClient>> clients_;
};

}  // namespace quendrith::testkit
