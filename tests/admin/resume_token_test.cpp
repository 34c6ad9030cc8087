/*
 * Tests the signed tokens that let an account resume for ten minutes, and the record of those
 * already spent. Tokens are made under a filled test key and verified at a chosen Unix second, so
 * expiry is tested without waiting. Verification yields a variant of claims or an error; spending
 * then works on the claims alone, with the current time passed in.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>

#include "chat_token.hpp"
#include "resume_token.hpp"

namespace quendrith::server {
namespace {

using namespace std::chrono_literals;

ChatSecret key_of(unsigned char fill) {
  ChatSecret key{};
  key.fill(fill);
  return key;
}

std::int64_t unix_of(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

TEST(ResumeToken, NamesTheAccountForTenMinutesEachOneDifferent) {
  const auto key = key_of(7);
  const auto now = std::chrono::system_clock::now();
  const std::string token = make_resume_token(key, 42, now);
  const auto claims = verify_resume_token(key, token, unix_of(now));
  ASSERT_TRUE(std::holds_alternative<ResumeClaims>(claims));
  EXPECT_EQ(std::get<ResumeClaims>(claims).account_id, 42);
  EXPECT_EQ(std::get<ResumeClaims>(claims).expires, unix_of(now) + 600);
  EXPECT_NE(make_resume_token(key, 42, now), token) << "a nonce of its own";
  // At exactly 600 s the token is already refused: the expiry second itself no longer counts as
  // valid.
  EXPECT_EQ(std::get<ResumeTokenError>(verify_resume_token(key, token, unix_of(now + 600s))),
            ResumeTokenError::expired);
}

TEST(ResumeToken, OnlyOurOwnResumeTokensAreTaken) {
  const auto key = key_of(7);
  const auto now = std::chrono::system_clock::now();
  const std::string good = make_resume_token(key, 42, now);
  std::string tampered = good;
  // Flips the lowest bit of the third character after the first dot. The dots stay in place, so
  // the refusal comes from the signature and not from the shape.
  tampered[good.find('.') + 3] ^= 1;
  // A chat login signed with the same key is still no resume token.
  const std::string chat = make_chat_token(key, {"u42", "小龙女", unix_of(now + 300s)});
  const struct {
    const char* name;
    std::string token;
    ResumeTokenError error;
  } cases[] = {
      {"another key", make_resume_token(key_of(8), 42, now), ResumeTokenError::bad_signature},
      {"payload changed", tampered, ResumeTokenError::bad_signature},
      {"a chat token", chat, ResumeTokenError::malformed},
      {"empty", "", ResumeTokenError::malformed},
      {"two parts", "a.b", ResumeTokenError::malformed},
      {"four parts", good + ".x", ResumeTokenError::malformed},
  };
  for (const auto& c : cases) {
    const auto result = verify_resume_token(key, c.token, unix_of(now));
    ASSERT_TRUE(std::holds_alternative<ResumeTokenError>(result)) << c.name;
    EXPECT_EQ(std::get<ResumeTokenError>(result), c.error) << c.name;
  }
}

TEST(ResumeToken, EachIsSpentOnceAndForgottenAfterItsExpiry) {
  SpentTokens spent;
  // Same account and same expiry: only the third field tells the two apart, so spending one must
  // leave the other usable.
  const ResumeClaims a{42, 1000, "aa"}, b{42, 1000, "bb"};
  EXPECT_TRUE(spent.spend(a, 500));
  EXPECT_FALSE(spent.spend(a, 501));
  EXPECT_TRUE(spent.spend(b, 502));
  EXPECT_EQ(spent.size(), 2u);
  EXPECT_TRUE(spent.spend({43, 2000, "cc"}, 1100));  // past a's and b's expiry: swept
  EXPECT_EQ(spent.size(), 1u);
}

}  // namespace
}  // namespace quendrith::server
