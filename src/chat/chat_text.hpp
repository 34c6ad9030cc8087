#pragma once
// Chat text as it may go out: a control character (or malformed UTF-8) in a stanza makes the
// chat server close the whole stream, so outgoing texts are cleaned first.
#include <string>
#include <string_view>

namespace q::chat {

// `text` without malformed UTF-8, C0 and C1 control characters (line breaks and tabs too),
// DEL, and the non-characters U+FFFE and U+FFFF, which XML cannot carry.
std::string CleanChatText(std::string_view text);

}  // namespace q::chat
