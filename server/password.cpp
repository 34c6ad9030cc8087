/*
 * Wraps libsodium for two separate jobs: slow salted hashes for storage, and fast keyed digests
 * for comparing passwords within one process. Secret owns clear text and wipes it before the
 * memory is freed.
 */
#include "password.hpp"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quendrith::server {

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

// Each call draws a new salt, so equal passwords give different strings; compare through
// verify_password.
std::optional<std::string> hash_password(std::string_view password, HashCost cost) {
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), cost.ops, cost.mem_bytes) != 0) {
    return std::nullopt;
  }
  return std::string(out);
}

bool verify_password(const std::string& stored_hash, std::string_view password) {
  return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

Secret::Secret(std::string_view text) : data_(new char[text.size()]), size_(text.size()) {
  std::copy(text.begin(), text.end(), data_.get());
}

// Zeroing the source's size keeps its view() empty instead of pairing a null pointer with the old
// length.
Secret::Secret(Secret&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
  // Without this test, self-assignment would wipe the password.
  if (this != &other) {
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
  // libsodium must be initialised before the key is drawn.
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
