/*
 * Checks that chat tokens are made byte for byte as expected, verify until they expire, and are
 * refused with the right error when forged or malformed. One fixed secret serves all the tests.
 * Tokens that make_chat_token would not produce are built and signed here by hand with libsodium,
 * so a refusal of them comes from the header or claim checks and not from the signature.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <string>
#include <variant>

#include "chat_token.hpp"

namespace quendrith::server {
namespace {

// Key bytes count up from 0, the same on each run; the literal token expected below depends on
// them.
ChatSecret counting_secret() {
  ChatSecret secret{};
  for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<unsigned char>(i);
  return secret;
}

std::string b64(std::string_view bytes) {
  // The length macro counts the terminating NUL: one input byte needs two characters plus the NUL,
  // so 3.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING),
                  '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  // Drops the terminator, which would otherwise end up inside the token. Base64 text holds no NUL,
  // so the first one found is the end.
  out.resize(out.find('\0'));
  return out;
}

// A correctly signed token around any header and payload text, to reach the claim checks.
std::string signed_token(const ChatSecret& secret, std::string_view header,
                         std::string_view payload) {
  // The MAC covers the encoded text with its dot, not the raw JSON, so both parts must be encoded
  // before hashing starts.
  std::string token = b64(header) + "." + b64(payload);
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, secret.data(), secret.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(token.data()),
                                token.size());
  crypto_auth_hmacsha256_final(&state, mac);
  return token + "." + b64(std::string_view(reinterpret_cast<const char*>(mac), sizeof mac));
}

constexpr std::string_view kHeader = R"({"alg":"HS256","typ":"JWT"})";

TEST(ChatToken, MatchesAnIndependentlyComputedJwt) {
  // Made with Python's hmac and base64 modules from the same secret and claims.
  const std::string expected =
      "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
      "eyJleHAiOjE3MDAwMDAwMDAsImlhdCI6MTY5OTk5OTcwMCwibmljayI6Iumjjua4heaJrCIsInN1YiI6InU3In0."
      "p7T-ax5TF1J2TjS6k1wn5qHSoSY1K00oKi0BSx1_gLc";
  // Comparing the whole string also pins the order and spacing of the JSON keys, since either
  // would change the payload and its signature.
  EXPECT_EQ(make_chat_token(counting_secret(), {"u7", "风清扬", 1700000000, 1699999700}), expected);
}

TEST(ChatToken, VerifiesWhatItMakesUntilTheExpiry) {
  const auto secret = counting_secret();
  // The nicknames with a quote, a backslash and angle brackets must survive JSON escaping and come
  // back equal. The last two claims leave the issue time at its default.
  for (const ChatClaims& claims :
       {ChatClaims{"u1", "甲乙丙", 1000, 700}, ChatClaims{"u99", "a\"b\\c", 1000},
        ChatClaims{"u5", "<b>x</b>", 1000}}) {
    const std::string token = make_chat_token(secret, claims);
    const auto fresh = verify_chat_token(secret, token, 999);
    ASSERT_TRUE(std::holds_alternative<ChatClaims>(fresh)) << token;
    EXPECT_EQ(std::get<ChatClaims>(fresh), claims);
    // The expiry second itself is already too late: with an expiry of 1000, 999 passes and 1000
    // does not.
    const auto late = verify_chat_token(secret, token, 1000);
    ASSERT_TRUE(std::holds_alternative<ChatTokenError>(late));
    EXPECT_EQ(std::get<ChatTokenError>(late), ChatTokenError::expired);
  }
}

TEST(ChatToken, RefusesForgedAndMalformedTokens) {
  const auto secret = counting_secret();
  ChatSecret other = secret;
  other[0] ^= 1;
  const std::string good = make_chat_token(secret, {"u1", "甲", 1000});
  std::string tampered = good;
  // The first dot ends the header, so this is the fifth payload character. The old signature stays
  // in place and no longer matches.
  tampered[good.find('.') + 5] ^= 1;  // one payload character changed
  const std::string payload_ok = R"({"sub":"u1","nick":"甲","exp":1000})";

  struct Case {
    const char* what;
    std::string token;
    ChatTokenError error;
  };
  // "no signature" keeps the second dot and so still has three parts, which makes it a bad
  // signature; "two parts" loses the dot and is malformed. 1e9 is a whole number, but written with
  // an exponent it is refused as an expiry.
  const Case cases[] = {
      {"signed with another secret", make_chat_token(other, {"u1", "甲", 1000}),
       ChatTokenError::bad_signature},
      {"payload changed", tampered, ChatTokenError::bad_signature},
      {"signature cut", good.substr(0, good.size() - 2), ChatTokenError::bad_signature},
      {"no signature", good.substr(0, good.rfind('.') + 1), ChatTokenError::bad_signature},
      {"two parts", good.substr(0, good.rfind('.')), ChatTokenError::malformed},
      {"four parts", good + ".x", ChatTokenError::malformed},
      {"empty", "", ChatTokenError::malformed},
      {"not base64", "e$J.e$J.abc", ChatTokenError::malformed},
      {"alg none", signed_token(secret, R"({"alg":"none"})", payload_ok),
       ChatTokenError::malformed},
      {"alg not a string", signed_token(secret, R"({"alg":1})", payload_ok),
       ChatTokenError::malformed},
      {"header not an object", signed_token(secret, "[1]", payload_ok), ChatTokenError::malformed},
      {"payload not JSON", signed_token(secret, kHeader, "{"), ChatTokenError::malformed},
      {"no nick", signed_token(secret, kHeader, R"({"sub":"u1","exp":1000})"),
       ChatTokenError::malformed},
      {"empty nick", signed_token(secret, kHeader, R"({"sub":"u1","nick":"","exp":1000})"),
       ChatTokenError::malformed},
      {"no sub", signed_token(secret, kHeader, R"({"nick":"甲","exp":1000})"),
       ChatTokenError::malformed},
      {"exp a string", signed_token(secret, kHeader, R"({"sub":"u1","nick":"甲","exp":"1000"})"),
       ChatTokenError::malformed},
      {"exp a fraction", signed_token(secret, kHeader, R"({"sub":"u1","nick":"甲","exp":1e9})"),
       ChatTokenError::malformed},
      {"no exp", signed_token(secret, kHeader, R"({"sub":"u1","nick":"甲"})"),
       ChatTokenError::malformed},
      {"iat a string",
       signed_token(secret, kHeader, R"({"sub":"u1","nick":"甲","exp":1000,"iat":"5"})"),
       ChatTokenError::malformed},
  };
  for (const auto& c : cases) {
    // Time 0 lies before the expiries used here, so expired cannot hide the error a case is after.
    const auto result = verify_chat_token(secret, c.token, 0);
    ASSERT_TRUE(std::holds_alternative<ChatTokenError>(result)) << c.what;
    EXPECT_EQ(std::get<ChatTokenError>(result), c.error) << c.what;
  }
  // The counterpart to the refusals: the same header and payload, unaltered, are accepted. It also
  // shows that the issue time may be absent, though a string there is refused.
  EXPECT_TRUE(std::holds_alternative<ChatClaims>(
      verify_chat_token(secret, signed_token(secret, kHeader, payload_ok), 0)));
}

TEST(ChatToken, ClaimsOfALoginAndWhatCannotBeSigned) {
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
  // The expiry is the login time plus 300 seconds, and the account number gets a "u" in front.
  EXPECT_EQ(chat_claims_for(42, "风清扬", now),
            (ChatClaims{"u42", "风清扬", 1'700'000'300, 1'700'000'000}));
  EXPECT_EQ(chat_user_for_account(0), "u0");

  const auto secret = counting_secret();
  EXPECT_THROW(make_chat_token(secret, {"u1", "", 1}), std::invalid_argument);
  EXPECT_THROW(make_chat_token(secret, {"", "甲", 1}), std::invalid_argument);
  // These are the first two bytes of a three-byte UTF-8 character; broken text must raise the same
  // exception type as an empty field.
  EXPECT_THROW(make_chat_token(secret, {"u1", "\xE7\x94", 1}), std::invalid_argument);
}

}  // namespace
}  // namespace quendrith::server
