#pragma once
// The message catalogue as the client uses it: the names and bodies shared with the server
// (protocol/), and the login prompt the client shows for each sign-in result code.
#include <optional>
#include <string_view>

#include "protocol/bodies.hpp"
#include "protocol/catalogue.hpp"
#include "protocol/fields.hpp"

namespace q::protocol {

// The prompt shown for every code the game does not know, and for "4", "7" and "13".
inline constexpr std::string_view kUnknownErrorPrompt = "未知错误，联系Orvasek";

// The login prompt's text for a sign-in result code; none for a code outside "0" to "13".
std::optional<std::string_view> SignInReplyPrompt(std::string_view code);

}  // namespace q::protocol
