// The encoded form of an Argon2 password hash, as stored in the accounts database:
// "$argon2id$v=19$m=65536,t=2,p=1$<salt>$<hash>", salt and hash in base64 without padding. It is
// what libsodium's crypto_pwhash_str writes and crypto_pwhash_str_verify reads, so hashes made
// by either side verify on the other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendrith::server {

struct Argon2Encoded {
  enum class Kind { i, id };
  Kind kind = Kind::id;
  std::uint32_t memory_kib = 0;  // m
  std::uint32_t passes = 0;      // t
  std::uint32_t lanes = 0;       // p
  std::vector<unsigned char> salt;
  std::vector<unsigned char> hash;
};

std::string encode_argon2(const Argon2Encoded& encoded);
// Nullopt unless `text` is an Argon2i or Argon2id hash of version 19 in that form, every number
// a plain decimal that fits 32 bits, salt and hash non-empty base64.
std::optional<Argon2Encoded> decode_argon2(std::string_view text);

}  // namespace quendrith::server
