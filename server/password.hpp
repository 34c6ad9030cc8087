// Password hashing (Argon2id, in the encoded form libsodium reads and writes) and the digest a
// session keeps of the password it logged in with, so the clear password never outlives the
// request that carried it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quendrith::server {

// Throws std::runtime_error if libsodium cannot start. Safe to call from any thread, any number
// of times.
void init_crypto();

struct HashCost {
  unsigned long long ops;
  std::size_t mem_bytes;

  // What the server stores with: libsodium's interactive limits (about 70 ms and 64 MiB).
  static HashCost interactive();
  // The cheapest libsodium accepts; only for test and benchmark fixtures with thousands of
  // accounts. Verification reads the cost from the stored hash, so such accounts stay cheap.
  static HashCost minimum();
};

// The encoded hash (algorithm, cost and salt included); nullopt when hashing fails (memory).
// A hash made on a hashing thread (one that keeps a ReusedHashMemory) is remembered for a minute
// by a keyed digest of its password, so that the login which follows a registration on the
// client spends no second hash.
std::optional<std::string> hash_password(std::string_view password, HashCost cost);
// Reads the algorithm, cost and salt from `stored_hash`; false for anything but an Argon2i or
// Argon2id hash in the encoded form. True at once for the password of a remembered hash.
bool verify_password(const std::string& stored_hash, std::string_view password);
// Verifications answered from the remembered hashes so far.
std::uint64_t verifications_spared();

// While one lives on a thread, that thread's hashes all work in one memory area it keeps (as
// large as the largest cost hashed so far) instead of mapping, faulting in and unmapping their
// own each time; other threads map theirs per hash. The area is wiped after every hash.
class ReusedHashMemory {
 public:
  ReusedHashMemory();
  ~ReusedHashMemory();
  ReusedHashMemory(const ReusedHashMemory&) = delete;
  ReusedHashMemory& operator=(const ReusedHashMemory&) = delete;
  // Gives the area back to the system; the next hash maps it again.
  void release();
  std::size_t size() const { return size_; }

 private:
  friend struct HashMemoryAccess;
  void* base_ = nullptr;  // as mapped
  std::size_t mapped_ = 0;
  unsigned char* area_ = nullptr;  // aligned for huge pages
  std::size_t size_ = 0;
  ReusedHashMemory* previous_ = nullptr;
};

// A copy of a password that is wiped when it is cleared or goes. Kept on the heap so that a move
// leaves no copy behind (a short std::string would copy its inline buffer).
class Secret {
 public:
  explicit Secret(std::string_view text);
  ~Secret() { clear(); }
  Secret(Secret&& other) noexcept;
  Secret& operator=(Secret&& other) noexcept;
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;

  std::string_view view() const { return {data_.get(), size_}; }
  void clear();

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

// Zeroes memory in a way the compiler does not drop.
void wipe(void* data, std::size_t size);

// Keyed BLAKE2b of a password under a key made at random when the process starts.
class PasswordDigest {
 public:
  using Value = std::array<unsigned char, 32>;
  PasswordDigest();
  Value of(std::string_view password) const;
  static bool same(const Value& a, const Value& b);

 private:
  std::array<unsigned char, 32> key_{};
};

}  // namespace quendrith::server
