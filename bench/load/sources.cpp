/*
 * Maps player numbers to loopback addresses and binds sockets to them.
 */
#include "sources.hpp"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdint>

namespace quendrith::load {

in_addr source_address(int player, int per_address) {
  // With 2 players per address, player 5 is in slot 2 and gets 127.0.0.3. Slot 254 moves on to
  // 127.0.1.1.
  const std::uint32_t slot = per_address > 0 ? static_cast<std::uint32_t>(player / per_address) : 0;
  // 254 usable last bytes per /24: .1 to .254.
  const std::uint32_t host = (slot / 254) << 8 | (slot % 254 + 1);
  in_addr out{};
  out.s_addr = htonl((127u << 24) | host);
  return out;
}

int source_addresses_used(int players, int per_address) {
  if (per_address <= 0 || players <= 0) return 1;
  // Rounds up, so 5 players at 2 per address use 3.
  return (players + per_address - 1) / per_address;
}

std::string address_text(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

bool bind_source(int fd, in_addr address) {
  sockaddr_in local{};
  // The port stays 0, which asks the kernel for a free one.
  local.sin_family = AF_INET;
  local.sin_addr = address;
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

}  // namespace quendrith::load
