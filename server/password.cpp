/*
 * Hashes and checks passwords with Argon2, using libsodium for salts, comparisons and wiping. Both
 * hash_password and verify_password run an Argon2Encoded through compute(), which works in the
 * calling thread's ReusedHashMemory if one lives there. Hashes made on such a thread also go into
 * a process-wide table behind a mutex, which verify_password asks before it spends a full
 * computation. The reused area needs no lock, being found through a thread-local pointer.
 */
#include "password.hpp"

#include <argon2.h>
#include <sodium.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "argon2_encoded.hpp"

namespace quendrith::server {

namespace {

constexpr std::size_t kSaltBytes = crypto_pwhash_SALTBYTES;  // as libsodium makes them
constexpr std::size_t kHashBytes = 32;                       // as libsodium's encoded hashes carry
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The innermost ReusedHashMemory living on this thread, null if there is none.
thread_local ReusedHashMemory* tls_memory = nullptr;

}  // namespace

// The reference library's memory callbacks: they take no context, so the thread's area is
// found through a thread-local pointer.
struct HashMemoryAccess {
  static int allocate(uint8_t** memory, size_t bytes) {
    *memory = nullptr;
    ReusedHashMemory* reused = tls_memory;
    if (!reused) {
      void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p != MAP_FAILED) *memory = static_cast<uint8_t*>(p);
      return *memory ? ARGON2_OK : ARGON2_MEMORY_ALLOCATION_ERROR;
    }
    // A large enough area is handed out again as it is: after a 64 MiB hash, an 8 MiB one still
    // works in the 64 MiB area.
    if (reused->size_ < bytes) {
      reused->release();
      // Huge pages: Argon2 reads its area at random, and small pages miss the TLB.
      const std::size_t mapped = bytes + kHugePage;
      void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) return ARGON2_MEMORY_ALLOCATION_ERROR;
      // The extra huge page leaves room to round the start up to a 2 MiB boundary: a mapping at 5
      // MiB gives an area at 6 MiB, and `bytes` still fit behind it.
      const auto at = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
      madvise(reinterpret_cast<void*>(at), bytes, MADV_HUGEPAGE);
      reused->base_ = p;
      reused->mapped_ = mapped;
      reused->area_ = reinterpret_cast<unsigned char*>(at);
      reused->size_ = bytes;
    }
    *memory = reused->area_;
    return ARGON2_OK;
  }
  // The library has wiped the area by then.
  static void deallocate(uint8_t* memory, size_t bytes) {
    // A reused area stays mapped for the next hash; otherwise allocate() mapped exactly `bytes`
    // for this one.
    if (!tls_memory) munmap(memory, bytes);
  }
};

namespace {

// Argon2 of `password` under the cost and salt of `e`, into e.hash (its size is the output's).
bool compute(Argon2Encoded& e, std::string_view password) {
  argon2_context context{};
  context.out = e.hash.data();
  context.outlen = static_cast<uint32_t>(e.hash.size());
  // The library only reads the password (it would wipe it only when asked to by a flag).
  context.pwd = reinterpret_cast<uint8_t*>(const_cast<char*>(password.data()));
  context.pwdlen = static_cast<uint32_t>(password.size());
  context.salt = e.salt.data();
  context.saltlen = static_cast<uint32_t>(e.salt.size());
  context.t_cost = e.passes;
  context.m_cost = e.memory_kib;
  context.lanes = e.lanes;
  // Lanes are part of the result, threads only of how it is computed, so a hash with several lanes
  // still verifies on one thread.
  context.threads = 1;
  context.version = ARGON2_VERSION_13;
  context.allocate_cbk = HashMemoryAccess::allocate;
  context.free_cbk = HashMemoryAccess::deallocate;
  context.flags = ARGON2_DEFAULT_FLAGS;
  // A longer size has lost its high bits in the 32-bit pwdlen above, so it is refused before
  // anything is hashed.
  if (password.size() > ARGON2_MAX_PWD_LENGTH) return false;
  return argon2_ctx(&context, e.kind == Argon2Encoded::Kind::id ? Argon2_id : Argon2_i) ==
         ARGON2_OK;
}

}  // namespace

// Areas nest: the destructor puts the previous one back, so they must end in reverse order on the
// thread that made them.
ReusedHashMemory::ReusedHashMemory() : previous_(tls_memory) {
  tls_memory = this;
}

ReusedHashMemory::~ReusedHashMemory() {
  release();
  tls_memory = previous_;
}

void ReusedHashMemory::release() {
  if (base_) munmap(base_, mapped_);
  base_ = nullptr;
  area_ = nullptr;
  mapped_ = size_ = 0;
}

void init_crypto() {
  // sodium_init returns 1 when it has already run, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

HashCost HashCost::interactive() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

HashCost HashCost::minimum() {
  return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

namespace {

// Hashes made on the hashing threads in the last minute, each with the keyed digest of its
// password (the key random for the process, as the sessions' digests are).
class RecentHashes {
 public:
  void remember(const std::string& encoded, std::string_view password) {
    const auto now = Clock::now();
    const auto digest = digest_.of(password);
    std::lock_guard lock(mutex_);
    expire(now);
    if (made_.size() >= kMost) {
      by_hash_.erase(made_.front().second);
      made_.pop_front();
    }
    // An encoding already present gets the new digest but no second queue entry, so made_ and
    // by_hash_ keep the same set of hashes.
    if (by_hash_.insert_or_assign(encoded, digest).second) made_.emplace_back(now, encoded);
  }
  bool matches(const std::string& encoded, std::string_view password) {
    const auto digest = digest_.of(password);
    std::lock_guard lock(mutex_);
    expire(Clock::now());
    const auto it = by_hash_.find(encoded);
    if (it == by_hash_.end() || !PasswordDigest::same(it->second, digest)) return false;
    ++spared_;
    return true;
  }
  std::uint64_t spared() const { return spared_.load(); }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMost = 16384;
  static constexpr auto kKeep = std::chrono::seconds(60);

  // The caller must hold mutex_. Entries are queued as they are made, so the loop stops at the
  // first one younger than kKeep.
  void expire(Clock::time_point now) {
    while (!made_.empty() && now - made_.front().first >= kKeep) {
      by_hash_.erase(made_.front().second);
      made_.pop_front();
    }
  }

  const PasswordDigest digest_;
  std::mutex mutex_;
  std::unordered_map<std::string, PasswordDigest::Value> by_hash_;
  std::deque<std::pair<Clock::time_point, std::string>> made_;
  // Atomic so that spared() can read it without taking the mutex.
  std::atomic<std::uint64_t> spared_{0};
};

RecentHashes& recent_hashes() {
  // Built at first use, so libsodium is not started during static initialisation.
  static RecentHashes recent;
  return recent;
}

}  // namespace

std::optional<std::string> hash_password(std::string_view password, HashCost cost) {
  init_crypto();  // the salt comes from libsodium's generator
  Argon2Encoded e;
  e.kind = Argon2Encoded::Kind::id;
  // Argon2 counts memory in KiB: 64 MiB, or 67108864 bytes, becomes 65536.
  e.memory_kib = static_cast<std::uint32_t>(cost.mem_bytes / 1024);
  e.passes = static_cast<std::uint32_t>(cost.ops);
  e.lanes = 1;
  e.salt.resize(kSaltBytes);
  randombytes_buf(e.salt.data(), e.salt.size());
  e.hash.resize(kHashBytes);
  if (!compute(e, password)) return std::nullopt;
  std::string encoded = encode_argon2(e);
  if (tls_memory) recent_hashes().remember(encoded, password);
  return encoded;
}

std::uint64_t verifications_spared() {
  return recent_hashes().spared();
}

bool verify_password(const std::string& stored_hash, std::string_view password) {
  // A wrong password is hashed in full, as it would be otherwise.
  if (recent_hashes().matches(stored_hash, password)) return true;
  const auto stored = decode_argon2(stored_hash);
  if (!stored) return false;
  // The copy brings the stored kind, cost and salt, and its hash size sets the output length, so
  // both buffers compared below are equally long.
  Argon2Encoded fresh = *stored;
  if (!compute(fresh, password)) return false;
  return sodium_memcmp(fresh.hash.data(), stored->hash.data(), fresh.hash.size()) == 0;
}

Secret::Secret(std::string_view text) : data_(new char[text.size()]), size_(text.size()) {
  std::copy(text.begin(), text.end(), data_.get());
}

// The size must drop to 0 with the pointer, or view() of the moved-from object would span bytes it
// no longer has.
Secret::Secret(Secret&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    // Wipes the old password first; assigning the pointer alone would free it unwiped.
    clear();
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void Secret::clear() {
  if (data_) wipe(data_.get(), size_);
  data_.reset();
  size_ = 0;
}

void wipe(void* data, std::size_t size) {
  sodium_memzero(data, size);
}

PasswordDigest::PasswordDigest() {
  init_crypto();
  randombytes_buf(key_.data(), key_.size());
}

PasswordDigest::Value PasswordDigest::of(std::string_view password) const {
  Value out{};
  crypto_generichash(out.data(), out.size(),
                     reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                     key_.data(), key_.size());
  return out;
}

bool PasswordDigest::same(const Value& a, const Value& b) {
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace quendrith::server
