/*
 * Issues and checks the signed tokens that stand in for a password when a client reconnects. The
 * signed payload is JSON with a purpose, an account id, an expiry and a random nonce; checking
 * opens the signature first, then tests the payload's shape, then the time. A passed check does
 * not rule out reuse: the caller must also hand the claims to `SpentTokens::spend`, which
 * remembers nonces in memory.
 */
#include "resume_token.hpp"

#include <sodium.h>

#include <array>
#include <nlohmann/json.hpp>

#include "password.hpp"
#include "signed_token.hpp"

namespace quendrith::server {

std::string make_resume_token(const ChatSecret& key, std::int64_t account_id,
                              std::chrono::system_clock::time_point now) {
  init_crypto();
  std::array<unsigned char, 16> nonce{};
  randombytes_buf(nonce.data(), nonce.size());
  // Two hex digits a byte plus the closing NUL: 16 bytes need 33 chars.
  std::array<char, 2 * 16 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), nonce.data(), nonce.size());
  const auto expires = std::chrono::duration_cast<std::chrono::seconds>(
                           (now + kResumeTokenLifetime).time_since_epoch())
                           .count();
  const auto payload = nlohmann::json{
      {"use", "resume"},
      {"acc", account_id},
      {"exp", expires},
      {"jti", hex.data()}}.dump();
  return sign_token(key, payload);
}

std::variant<ResumeClaims, ResumeTokenError> verify_resume_token(const ChatSecret& key,
                                                                 std::string_view token,
                                                                 std::int64_t now_unix) {
  const auto opened = open_token(key, token);
  if (const auto* error = std::get_if<SignedTokenError>(&opened)) {
    return *error == SignedTokenError::bad_signature ? ResumeTokenError::bad_signature
                                                     : ResumeTokenError::malformed;
  }
  const auto payload = nlohmann::json::parse(std::get<std::string>(opened), nullptr, false);
  // Parsing runs with exceptions off, so text that is not JSON gives a discarded value, which is
  // no object and ends here too.
  if (!payload.is_object()) return ResumeTokenError::malformed;
  const auto use = payload.find("use");
  const auto acc = payload.find("acc");
  const auto exp = payload.find("exp");
  const auto jti = payload.find("jti");
  if (use == payload.end() || *use != "resume" || acc == payload.end() ||
      !acc->is_number_integer() || exp == payload.end() || !exp->is_number_integer() ||
      jti == payload.end() || !jti->is_string() || jti->get_ref<const std::string&>().empty()) {
    return ResumeTokenError::malformed;
  }
  ResumeClaims claims{acc->get<std::int64_t>(), exp->get<std::int64_t>(), jti->get<std::string>()};
  // A token issued at 1000 expires at 1600: 1599 still passes, 1600 does not.
  if (now_unix >= claims.expires) return ResumeTokenError::expired;
  return claims;
}

bool SpentTokens::spend(const ResumeClaims& claims, std::int64_t now_unix) {
  // The sweep walks the whole map, so it runs at most once in 60 seconds. It drops an entry from
  // the very second `verify_resume_token` starts refusing that token as expired.
  if (now_unix >= next_sweep_) {
    std::erase_if(spent_, [&](const auto& item) { return item.second <= now_unix; });
    next_sweep_ = now_unix + 60;
  }
  // `emplace` leaves an existing nonce alone and reports false, which is how a second use shows.
  return spent_.emplace(claims.nonce, claims.expires).second;
}

}  // namespace quendrith::server
