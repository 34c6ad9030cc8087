#include "world/movement/remote_avatars.hpp"

#include <algorithm>
#include <utility>
#include <vector>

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
  if (now != passTime_) {
    passTime_ = now;
    newNamesThisPass_ = 0;
  }
  const std::vector<protocol::PositionRecord> records = protocol::ReadPositionRecords(datagram);
  if (records.size() > kMaxRecordsPerDatagram) refused_ += records.size() - kMaxRecordsPerDatagram;
  const std::size_t read = std::min(records.size(), kMaxRecordsPerDatagram);
  // A record is taken whole or skipped whole, so a bad one never shifts the ones after it.
  for (std::size_t i = 0; i < read; ++i) {
    const protocol::PositionRecord& record = records[i];
    if (record.nickname == ownNickname) continue;  // the local player's own record
    if (record.nickname.size() > kMaxNicknameBytes) {
      ++refused_;
      continue;
    }
    const auto at = protocol::ReadRecordPosition(record.position);
    if (!at) continue;
    const Vec3 position{(*at)[0], (*at)[1], (*at)[2]};

    GameObject* avatar = nullptr;
    auto known = avatars_.find(record.nickname);
    if (known != avatars_.end()) avatar = known->second.object.get();
    if (!avatar) {
      if (newNamesThisPass_ >= kNewNamesPerPass || (known == avatars_.end() && !MakeRoom(now))) {
        ++refused_;
        continue;
      }
      ++newNamesThisPass_;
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

bool RemoteAvatars::MakeRoom(double now) {
  if (avatars_.size() < kMaxAvatars) return true;
  if (evictFrom_ >= evictOrder_.size() || evictPass_ != now) {
    // Once a pass: the names silent the longest (gone from the scene first), enough for the
    // new names this pass may take.
    std::vector<std::pair<double, const std::string*>> silent;
    for (const auto& [name, a] : avatars_)
      if (!a.object || a.lastReported < now)
        silent.emplace_back(a.object ? a.lastReported : -1, &name);
    const std::size_t take = std::min(silent.size(), kNewNamesPerPass);
    std::partial_sort(silent.begin(), silent.begin() + static_cast<std::ptrdiff_t>(take),
                      silent.end());
    evictOrder_.clear();
    for (std::size_t i = 0; i < take; ++i) evictOrder_.push_back(*silent[i].second);
    evictFrom_ = 0;
    evictPass_ = now;
  }
  while (evictFrom_ < evictOrder_.size()) {
    auto it = avatars_.find(evictOrder_[evictFrom_++]);
    if (it == avatars_.end() || (it->second.object && it->second.lastReported >= now)) continue;
    if (GameObject* avatar = it->second.object.get()) Engine::Current().Destroy(*avatar);
    avatars_.erase(it);
    return true;
  }
  return false;
}

std::size_t RemoteAvatars::TakeRefused() {
  return std::exchange(refused_, 0);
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
