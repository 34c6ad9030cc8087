// Who is logged in with a nickname, and from which address. The game server writes it, the
// position relay reads it from its own thread to decide which datagrams to believe.
#pragma once

#include <asio/ip/address.hpp>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quendrith::server {

// IPv4 peers reach an IPv6 socket as mapped addresses; both servers compare the plain form.
asio::ip::address plain_address(const asio::ip::address& address);

class Presence {
 public:
  struct Entry {
    asio::ip::address address;
    std::uint64_t login;  // new with every set(): one login of the nickname from the next
  };

  void set(const std::string& nickname, const asio::ip::address& address);
  void erase(std::string_view nickname);
  std::optional<asio::ip::address> address_of(std::string_view nickname) const;
  std::optional<Entry> find(std::string_view nickname) const;
  std::size_t size() const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry, Hash, std::equal_to<>> online_;
  std::uint64_t next_login_ = 1;
};

}  // namespace quendrith::server
