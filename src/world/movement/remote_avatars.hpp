#pragma once
// The other players' avatars, made from the avatar template and moved by the records the
// position relay sends (nickname, position, an unread line).
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"

namespace q {

class RemoteAvatars {
 public:
  // Avatars the relay has not reported for this long are removed.
  static constexpr double kAvatarTimeout = 10;

  // The records of one datagram at game time `now`. A record of `ownNickname` is the local
  // player's own and makes nothing; one whose position line has fewer than three pieces, or
  // whose nickname names a scene object that is no avatar, is skipped. A new nickname gets an
  // avatar made from `avatarTemplate` at the reported position.
  void HandleDatagram(std::string_view datagram, std::string_view ownNickname,
                      const Ref<GameObject>& avatarTemplate, double now);
  // Removes the avatars that have not been reported for kAvatarTimeout.
  void RemoveUnreported(double now);

 private:
  struct Avatar {
    Ref<GameObject> object;
    double lastReported = 0;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  GameObject* MakeAvatar(const Ref<GameObject>& avatarTemplate, std::string_view nickname,
                         Vec3 position);

  // The avatars made or moved here, by nickname, with the time of their last record.
  std::unordered_map<std::string, Avatar, Hash, std::equal_to<>> avatars_;
  bool missingTemplateLogged_ = false;
};

}  // namespace q
