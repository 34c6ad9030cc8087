// The loopback addresses the simulated players connect from. A server that limits connections
// per address sees one client machine per address; each player's game link, relay socket and
// chat connection share its address, as they would on a real client.
#pragma once

#include <netinet/in.h>

#include <string>

namespace quendrith::load {

// All players from 127.0.0.1 when `per_address` is 0; otherwise `per_address` players to each
// of 127.0.0.1, 127.0.0.2, ... in turn (addresses ending in .0 or .255 are skipped).
in_addr source_address(int player, int per_address);
// How many addresses `players` players use.
int source_addresses_used(int players, int per_address);

std::string address_text(in_addr address);

// Binds `fd` to `address` with a port the kernel picks; false if it cannot.
bool bind_source(int fd, in_addr address);

}  // namespace quendrith::load
