/*
 * Keeps a freed nickname for its last owner until a time limit, in one table that release fills
 * and that held_from and prune rid of ended holds.
 */
#include "nickname_hold.hpp"

namespace quendrith::server {

void NicknameHold::release(std::string_view nickname, std::int64_t account, Clock::time_point now) {
  if (nickname.empty()) return;
  prune(now);  // renames are rare: the table stays small
  held_[std::string(nickname)] = Held{account, now + hold_};
}

bool NicknameHold::held_from(std::string_view nickname, std::int64_t account,
                             Clock::time_point now) {
  const auto it = held_.find(std::string(nickname));
  if (it == held_.end()) return false;
  if (it->second.until <= now) {
    held_.erase(it);
    return false;
  }
  // The old owner may take the name back during the hold.
  return it->second.account != account;
}

void NicknameHold::prune(Clock::time_point now) {
  std::erase_if(held_, [now](const auto& entry) { return entry.second.until <= now; });
}

}  // namespace quendrith::server
