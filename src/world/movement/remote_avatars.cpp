#include "world/movement/remote_avatars.hpp"

#include "engine/core/engine.hpp"
#include "engine/services/log.hpp"
#include "engine/ui/text.hpp"
#include "protocol/position.hpp"
#include "world/movement/other_player_position_sync.hpp"

namespace q {

namespace {

// The avatar's name label: the first text of the avatar or its children.
void SetNameLabel(GameObject& avatar, std::string_view nickname) {
  if (auto* label = avatar.GetComponentInChildren<Text>()) {
    // A nickname is shown as typed: mark-up in it must not change the label.
    label->richText = false;
    label->text = std::string(nickname);
  }
}

}  // namespace

void RemoteAvatars::HandleDatagram(std::string_view datagram, std::string_view ownNickname,
                                   const Ref<GameObject>& avatarTemplate, double now) {
  // A record is taken whole or skipped whole, so a bad one never shifts the ones after it.
  for (const protocol::PositionRecord& record : protocol::ReadPositionRecords(datagram)) {
    if (record.nickname == ownNickname) continue;  // the local player's own record
    const auto read = protocol::ReadRecordPosition(record.position);
    if (!read) continue;
    const Vec3 position{(*read)[0], (*read)[1], (*read)[2]};

    GameObject* avatar = nullptr;
    auto known = avatars_.find(record.nickname);
    if (known != avatars_.end()) avatar = known->second.object.get();
    if (!avatar) {
      // By exact name: a nickname may hold a '/'. One going this frame is not reused.
      avatar = Engine::Current().FindActiveNamed(record.nickname);
      if (avatar && avatar->destroyPending()) avatar = nullptr;
      if (avatar && !avatar->GetComponent<OtherPlayerPositionSync>()) continue;  // not an avatar
      if (!avatar) avatar = MakeAvatar(avatarTemplate, record.nickname, position);
      if (!avatar) continue;
    }
    if (auto* sync = avatar->GetComponent<OtherPlayerPositionSync>()) sync->position = position;
    if (known != avatars_.end())
      known->second = Avatar{Ref<GameObject>(avatar), now};
    else
      avatars_.emplace(std::string(record.nickname), Avatar{Ref<GameObject>(avatar), now});
  }
}

GameObject* RemoteAvatars::MakeAvatar(const Ref<GameObject>& avatarTemplate,
                                      std::string_view nickname, Vec3 position) {
  if (!avatarTemplate) {
    if (!missingTemplateLogged_)
      Log::Error("MoveAndPositionSync: otherPlayerPrefab is not set; no remote avatars");
    missingTemplateLogged_ = true;
    return nullptr;
  }
  GameObject& avatar = Engine::Current().Instantiate(*avatarTemplate, position);
  avatar.name = std::string(nickname);
  SetNameLabel(avatar, nickname);
  if (auto* sync = avatar.GetComponent<OtherPlayerPositionSync>()) sync->position = position;
  return &avatar;
}

void RemoteAvatars::RemoveUnreported(double now) {
  for (auto it = avatars_.begin(); it != avatars_.end();) {
    GameObject* avatar = it->second.object.get();
    if (avatar && now - it->second.lastReported < kAvatarTimeout) {
      ++it;
      continue;
    }
    if (avatar) Engine::Current().Destroy(*avatar);
    it = avatars_.erase(it);
  }
}

}  // namespace q
