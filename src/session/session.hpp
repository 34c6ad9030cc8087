#pragma once
// The signed-in player: the account and the nickname the game server gave it. It belongs to the
// run, not to a scene, so it outlives the change from the sign-in to the world. The sign-in
// writes it; whatever needs to know who plays reads it here.
#include <string>

namespace q {

class GameObject;

struct Session {
  std::string account;
  std::string nickname;  // "" until the server has given one

  // The run's session.
  static Session& Current();

  void SignIn(std::string signedInAccount, std::string givenNickname);
  void SignOut();
};

// Whether `obj` is the local player's scene object: it bears the signed-in nickname as its
// name (remote avatars bear their own players' nicknames).
bool IsLocalPlayer(const GameObject& obj);

}  // namespace q
