#pragma once
// The other players' avatars, made from the avatar template and moved by the records the
// position relay sends (nickname, position, an unread line).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"

namespace q {

// Whatever the relay (or anyone posing as it) sends, what a client keeps and does for it is
// bounded: avatars, records read per datagram, nickname length, and new names taken per pass
// (each costs a scene search and an avatar), so the client keeps drawing under any stream.
class RemoteAvatars {
 public:
  // Avatars the relay has not reported for this long are removed.
  static constexpr double kAvatarTimeout = 10;
  // Far above a full map; past it a new name takes the place of the avatar reported least
  // recently, unless that one was reported in the same pass (then the new name waits).
  static constexpr std::size_t kMaxAvatars = 4096;
  // An honest datagram of at most 1200 bytes holds some 60 records.
  static constexpr std::size_t kMaxRecordsPerDatagram = 128;
  // Nicknames are at most 7 characters (21 bytes); longer names are no player's.
  static constexpr std::size_t kMaxNicknameBytes = 64;
  // New names looked at per pass (a pass: the calls made with one `now`).
  static constexpr std::size_t kNewNamesPerPass = 64;

  // The records of one datagram at game time `now`. A record of `ownNickname` is the local
  // player's own and makes nothing; one whose position line has fewer than three pieces, or
  // whose nickname names a scene object that is no avatar, is skipped. A new nickname gets an
  // avatar made from `avatarTemplate` at the reported position, within the bounds above.
  void HandleDatagram(std::string_view datagram, std::string_view ownNickname,
                      const Ref<GameObject>& avatarTemplate, double now);
  // Removes the avatars that have not been reported for kAvatarTimeout.
  void RemoveUnreported(double now);

  std::size_t avatarCount() const { return avatars_.size(); }
  // Records left unread or names not taken for the bounds since the last call.
  std::size_t TakeRefused();

 private:
  struct Avatar {
    Ref<GameObject> object;
    double lastReported = 0;
  };
  // Room for one more avatar: false when every one was reported in this pass.
  bool MakeRoom(double now);
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  GameObject* MakeAvatar(const Ref<GameObject>& avatarTemplate, std::string_view nickname,
                         Vec3 position);

  // The avatars made or moved here, by nickname, with the time of their last record.
  std::unordered_map<std::string, Avatar, Hash, std::equal_to<>> avatars_;
  bool missingTemplateLogged_ = false;
  double passTime_ = -1;
  std::size_t newNamesThisPass_ = 0;
  // The names to give way this pass, least recently reported first.
  std::vector<std::string> evictOrder_;
  std::size_t evictFrom_ = 0;
  double evictPass_ = -1;
  std::size_t refused_ = 0;
};

}  // namespace q
