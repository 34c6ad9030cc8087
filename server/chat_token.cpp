#include "chat_token.hpp"

#include <sodium.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "password.hpp"

namespace quendrith::server {
namespace {

constexpr int kVariant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

std::string base64url(std::string_view bytes) {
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
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &size, &end, kVariant) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

using Mac = std::array<unsigned char, crypto_auth_hmacsha256_BYTES>;

Mac mac_of(const ChatSecret& secret, std::string_view signed_part) {
  Mac mac{};
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, secret.data(), secret.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(signed_part.data()),
                                signed_part.size());
  crypto_auth_hmacsha256_final(&state, mac.data());
  return mac;
}

std::optional<nlohmann::json> parse_object(std::string_view base64) {
  const auto text = from_base64url(base64);
  if (!text) return std::nullopt;
  auto value = nlohmann::json::parse(*text, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  return value;
}

const std::string& header_part() {
  static const std::string part = base64url(R"({"alg":"HS256","typ":"JWT"})");
  return part;
}

}  // namespace

std::string chat_user_for_account(std::int64_t account_id) {
  return "u" + std::to_string(account_id);
}

ChatClaims chat_claims_for(std::int64_t account_id, std::string_view nickname,
                           std::chrono::system_clock::time_point now) {
  const auto issued =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return {chat_user_for_account(account_id), std::string(nickname),
          issued + kChatTokenLifetime.count(), issued};
}

std::string make_chat_token(const ChatSecret& secret, const ChatClaims& claims) {
  if (claims.user.empty() || claims.nickname.empty()) {
    throw std::invalid_argument("a chat token needs a user and a nickname");
  }
  std::string payload;
  try {
    payload = nlohmann::json{{"sub", claims.user},
                             {"nick", claims.nickname},
                             {"exp", claims.expires},
                             {"iat", claims.issued}}
                  .dump();
  } catch (const nlohmann::json::type_error&) {
    throw std::invalid_argument("chat token claims are not valid UTF-8");
  }
  init_crypto();
  std::string token = header_part() + "." + base64url(payload);
  const Mac mac = mac_of(secret, token);
  token += '.';
  token += base64url(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
  return token;
}

std::variant<ChatClaims, ChatTokenError> verify_chat_token(const ChatSecret& secret,
                                                           std::string_view token,
                                                           std::int64_t now_unix) {
  const auto first = token.find('.');
  const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
    return ChatTokenError::malformed;
  }
  const auto header = parse_object(token.substr(0, first));
  if (!header) return ChatTokenError::malformed;
  const auto alg = header->find("alg");
  if (alg == header->end() || *alg != "HS256") return ChatTokenError::malformed;

  const auto signature = from_base64url(token.substr(second + 1));
  if (!signature || signature->size() != crypto_auth_hmacsha256_BYTES) {
    return ChatTokenError::bad_signature;
  }
  init_crypto();
  const Mac expected = mac_of(secret, token.substr(0, second));
  if (sodium_memcmp(expected.data(), signature->data(), expected.size()) != 0) {
    return ChatTokenError::bad_signature;
  }

  const auto payload = parse_object(token.substr(first + 1, second - first - 1));
  if (!payload) return ChatTokenError::malformed;
  const auto sub = payload->find("sub");
  const auto nick = payload->find("nick");
  const auto exp = payload->find("exp");
  if (sub == payload->end() || !sub->is_string() || nick == payload->end() || !nick->is_string() ||
      exp == payload->end() || !exp->is_number_integer()) {
    return ChatTokenError::malformed;
  }
  const auto iat = payload->find("iat");
  if (iat != payload->end() && !iat->is_number_integer()) return ChatTokenError::malformed;
  ChatClaims claims{sub->get<std::string>(), nick->get<std::string>(), exp->get<std::int64_t>(),
                    iat == payload->end() ? 0 : iat->get<std::int64_t>()};
  if (claims.user.empty() || claims.nickname.empty()) return ChatTokenError::malformed;
  if (now_unix >= claims.expires) return ChatTokenError::expired;
  return claims;
}

}  // namespace quendrith::server
