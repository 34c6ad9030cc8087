#pragma once
// Chat text as it may go out, and as it may be shown: a control character (or malformed UTF-8)
// in a stanza makes the chat server close the whole stream, and a line break in a message would
// let it pose as lines from other senders, so texts are cleaned both ways.
#include <string>
#include <string_view>

namespace q::chat {

// `text` on one line: line breaks and tabs (LF, CR, TAB, U+0085, U+2028, U+2029) become
// spaces; malformed UTF-8, the other C0 and C1 control characters, DEL, and the non-characters
// U+FFFE and U+FFFF, which XML cannot carry, are dropped.
std::string CleanChatText(std::string_view text);

}  // namespace q::chat
