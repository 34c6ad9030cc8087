/*
 * Keeps one entry per nickname behind a mutex, as two threads use it. Lookups return copies, so no
 * caller holds a reference into the map after the lock is released.
 */
#include "presence.hpp"

namespace quendrith::server {

asio::ip::address plain_address(const asio::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped()) {
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  }
  return address;
}

void Presence::set(const std::string& nickname, const asio::ip::address& address) {
  std::lock_guard lock(mutex_);
  // A repeated login replaces the entry and raises the number, say from 1 to 2, even from the same
  // address, so the relay can tell the two logins apart.
  online_.insert_or_assign(nickname, Entry{plain_address(address), next_login_++});
}

void Presence::erase(std::string_view nickname) {
  std::lock_guard lock(mutex_);
  const auto it = online_.find(nickname);
  if (it != online_.end()) online_.erase(it);
}

std::optional<asio::ip::address> Presence::address_of(std::string_view nickname) const {
  std::lock_guard lock(mutex_);
  const auto it = online_.find(nickname);
  if (it == online_.end()) return std::nullopt;
  return it->second.address;
}

std::optional<Presence::Entry> Presence::find(std::string_view nickname) const {
  std::lock_guard lock(mutex_);
  const auto it = online_.find(nickname);
  if (it == online_.end()) return std::nullopt;
  return it->second;
}

std::size_t Presence::size() const {
  std::lock_guard lock(mutex_);
  return online_.size();
}

}  // namespace quendrith::server
