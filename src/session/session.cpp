/*
 * Keeps the run's single session and tells the local player's object by its name.
 */
#include "session/session.hpp"

#include <utility>

#include "engine/core/game_object.hpp"

namespace q {

Session& Session::Current() {
  // Made at the first call; every later call returns the same object.
  static Session session;
  return session;
}

void Session::SignIn(std::string signedInAccount, std::string givenNickname) {
  account = std::move(signedInAccount);
  nickname = std::move(givenNickname);
}

void Session::SignOut() {
  account.clear();
  nickname.clear();
}

bool IsLocalPlayer(const GameObject& obj) {
  return obj.name == Session::Current().nickname;
}

}  // namespace q
