/*
 * Converts Argon2 hashes between their parts and their one-line text. Decoding eats the text from
 * the front: each helper removes what it matched, so the order of the calls in decode_argon2 is
 * the format itself. A helper may fail with part of the text already taken, so a failure there
 * ends the decoding.
 */
#include "argon2_encoded.hpp"

#include <sodium.h>

#include <charconv>

namespace quendrith::server {
namespace {

constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;

std::string base64(const std::vector<unsigned char>& bytes) {
  // The length macro counts a terminating zero: 16 bytes need 22 characters, so it gives 23 and
  // the last is cut off below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kBase64), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), kBase64);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Room enough for the rounded-down size: 22 characters give 16 + 1 = 17 bytes, of which 16 are
  // filled.
  std::vector<unsigned char> bytes(text.size() * 3 / 4 + 1);
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an `end` pointer, libsodium stops at the first foreign character without failing.
  // Comparing `end` with the end of the text is what refuses trailing characters, such as another
  // '$' after the hash.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, kBase64) != 0 ||
      end != text.data() + text.size() || length == 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// Takes "<name>=<number>" off the front of `text`.
bool take_number(std::string_view& text, std::string_view name, std::uint32_t& value) {
  if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != '=') {
    return false;
  }
  text.remove_prefix(name.size() + 1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  // With name "m", "m=65536,t=2" yields 65536 and leaves ",t=2". A number above 4294967295 is
  // reported as out of range and refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool take(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

}  // namespace

std::string encode_argon2(const Argon2Encoded& e) {
  return std::string(e.kind == Argon2Encoded::Kind::id ? "$argon2id" : "$argon2i") +
         "$v=19$m=" + std::to_string(e.memory_kib) + ",t=" + std::to_string(e.passes) +
         ",p=" + std::to_string(e.lanes) + "$" + base64(e.salt) + "$" + base64(e.hash);
}

std::optional<Argon2Encoded> decode_argon2(std::string_view text) {
  Argon2Encoded e;
  if (take(text, "$argon2id$")) {
    e.kind = Argon2Encoded::Kind::id;
  } else if (take(text, "$argon2i$")) {
    e.kind = Argon2Encoded::Kind::i;
  } else {
    return std::nullopt;
  }
  std::uint32_t version = 0;
  if (!take_number(text, "v", version) || version != 19 || !take(text, "$") ||
      !take_number(text, "m", e.memory_kib) || !take(text, ",") ||
      !take_number(text, "t", e.passes) || !take(text, ",") || !take_number(text, "p", e.lanes) ||
      !take(text, "$")) {
    return std::nullopt;
  }
  const auto dollar = text.find('$');
  if (dollar == std::string_view::npos) return std::nullopt;
  auto salt = from_base64(text.substr(0, dollar));
  auto hash = from_base64(text.substr(dollar + 1));
  if (!salt || !hash) return std::nullopt;
  e.salt = std::move(*salt);
  e.hash = std::move(*hash);
  return e;
}

}  // namespace quendrith::server
