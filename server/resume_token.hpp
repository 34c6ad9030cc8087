// The token a logged-in client gets to log in again without its password after losing its
// connection ("0\n3"): signed with the server's own resume key (never the chat secret), naming
// the account, good for ten minutes and once only. Like a password, it never goes to a log.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "chat_secret.hpp"

namespace quendrith::server {

// Long enough to ride out a server restart or a train tunnel.
inline constexpr std::chrono::seconds kResumeTokenLifetime{600};

struct ResumeClaims {
  std::int64_t account_id = 0;
  std::int64_t expires = 0;  // unix seconds; good while now < expires
  std::string nonce;         // tells this token from every other
  bool operator==(const ResumeClaims&) const = default;
};

enum class ResumeTokenError { malformed, bad_signature, expired };

// A fresh token for the account, with a random nonce, good for kResumeTokenLifetime from `now`.
std::string make_resume_token(const ChatSecret& key, std::int64_t account_id,
                              std::chrono::system_clock::time_point now);

std::variant<ResumeClaims, ResumeTokenError> verify_resume_token(const ChatSecret& key,
                                                                 std::string_view token,
                                                                 std::int64_t now_unix);

// The tokens used so far, each kept until it would have expired, so none is good twice while
// the process runs. Used from one thread only.
class SpentTokens {
 public:
  // False when the token was used before; otherwise it is used now.
  bool spend(const ResumeClaims& claims, std::int64_t now_unix);
  std::size_t size() const { return spent_.size(); }

 private:
  std::unordered_map<std::string, std::int64_t> spent_;  // nonce, expiry
  std::int64_t next_sweep_ = 0;
};

}  // namespace quendrith::server
