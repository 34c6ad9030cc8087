/*
 * Builds and checks tokens authenticated with HMAC-SHA256. sign_token encodes the payload behind a
 * fixed header, computes the MAC over that text and appends it; open_token splits at the dots and
 * releases the payload only once the MAC matches. The MAC covers the encoded text as it travels,
 * so checking never re-encodes anything.
 */
#include "signed_token.hpp"

#include <sodium.h>

#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "password.hpp"

namespace quendrith::server {
namespace {

constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

std::string base64url(std::string_view bytes) {
  // The computed length includes the closing NUL: 32 bytes need 44 characters of room, and the
  // resize below leaves 43.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), kVariant);
  out.resize(out.find('\0'));
  return out;
}

std::optional<std::string> from_base64url(std::string_view text) {
  std::string out(text.size() * 3 / 4 + 3, '\0');
  std::size_t size = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder stops at the first foreign character and still reports
  // success, so `end` must be compared with the end of the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &size, &end, kVariant) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

using Mac = std::array<unsigned char, crypto_auth_hmacsha256_BYTES>;

Mac mac_of(const ChatSecret& key, std::string_view signed_part) {
  Mac mac{};
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key.data(), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(signed_part.data()),
                                signed_part.size());
  crypto_auth_hmacsha256_final(&state, mac.data());
  return mac;
}

const std::string& header_part() {
  static const std::string part = base64url(R"({"alg":"HS256","typ":"JWT"})");
  return part;
}

}  // namespace

std::string sign_token(const ChatSecret& key, std::string_view payload) {
  init_crypto();
  std::string token = header_part() + "." + base64url(payload);
  const Mac mac = mac_of(key, token);
  token += '.';
  token += base64url(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
  return token;
}

std::variant<std::string, SignedTokenError> open_token(const ChatSecret& key,
                                                       std::string_view token) {
  const auto first = token.find('.');
  // npos is carried over as it is, because npos + 1 wraps to 0 and would search from the start
  // again.
  const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
    return SignedTokenError::malformed;
  }
  const auto header_text = from_base64url(token.substr(0, first));
  if (!header_text) return SignedTokenError::malformed;
  // With exceptions off, bad JSON yields a discarded value, which the object test then refuses.
  const auto header = nlohmann::json::parse(*header_text, nullptr, false);
  if (!header.is_object()) return SignedTokenError::malformed;
  const auto alg = header.find("alg");
  if (alg == header.end() || *alg != "HS256") return SignedTokenError::malformed;

  const auto signature = from_base64url(token.substr(second + 1));
  // sodium_memcmp reads the full MAC length from both buffers, so the size has to be settled
  // before it runs.
  if (!signature || signature->size() != crypto_auth_hmacsha256_BYTES) {
    return SignedTokenError::bad_signature;
  }
  init_crypto();
  const Mac expected = mac_of(key, token.substr(0, second));
  if (sodium_memcmp(expected.data(), signature->data(), expected.size()) != 0) {
    return SignedTokenError::bad_signature;
  }
  // For "a.b.c" the dots are at 1 and 3, so this takes one character from position 2.
  auto payload = from_base64url(token.substr(first + 1, second - first - 1));
  if (!payload) return SignedTokenError::malformed;
  return std::move(*payload);
}

}  // namespace quendrith::server
