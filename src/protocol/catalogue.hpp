#pragma once
// The names of the game-server messages: field 0 is the category, field 1 the kind (or, in a
// sign-in reply, the result code). Kinds are compared as whole strings ("1" and "01" differ).
#include <string_view>

namespace q::protocol {

// ---------- field 0 ----------
inline constexpr std::string_view kSignInCategory = "0";
inline constexpr std::string_view kTradeCategory = "1";
inline constexpr std::string_view kChatCategory = "2";
inline constexpr std::string_view kSessionCategory = "3";
inline constexpr std::string_view kCharacterCategory = "4";
// The categories the client takes from the game server; the link drops any other with a log
// line. A new category is added here and nowhere else in the link.
inline constexpr std::string_view kClientCategories[] = {
    kSignInCategory, kTradeCategory, kChatCategory, kSessionCategory, kCharacterCategory};
constexpr bool IsClientCategory(std::string_view category) {
  for (std::string_view known : kClientCategories)
    if (category == known) return true;
  return false;
}

// ---------- category "0": registration, login, nickname ----------

// Client to server, field 1.
inline constexpr std::string_view kRegisterKind = "0";  // account, password
inline constexpr std::string_view kLoginKind = "1";     // account, password
inline constexpr std::string_view kNicknameKind = "2";  // account, password, nickname
// account, resume token: logs in again without the password, with a token from "3\n0". Answered
// like a login: "5" with the nickname, "6" for a token that is not good (forged, used, for
// another account) or an account that may not log in, "12" for an expired token, "7" when the
// server cannot tell. The connection replaces any other the account still has.
inline constexpr std::string_view kResumeKind = "3";

// Server to client, field 1: the result code.
inline constexpr std::string_view kRegisterBadLength = "0";
inline constexpr std::string_view kAccountExists = "1";
inline constexpr std::string_view kRegistered = "2";
inline constexpr std::string_view kRegisterFailed = "3";
inline constexpr std::string_view kRegisterUnknownError = "4";
inline constexpr std::string_view kLoggedIn = "5";  // field 2: the nickname, empty if none
inline constexpr std::string_view kLoginWrong = "6";
inline constexpr std::string_view kLoginUnknownError = "7";
inline constexpr std::string_view kNicknameBadLength = "8";
inline constexpr std::string_view kNicknameTaken = "9";
inline constexpr std::string_view kNicknameSet = "10";  // field 2: the nickname now set
inline constexpr std::string_view kNicknameFailed = "11";
inline constexpr std::string_view kLoginExpired = "12";
inline constexpr std::string_view kNicknameUnknownError = "13";
// The nickname holds a character the game does not allow in one (the chat servers would fold
// it into a look-alike or refuse it); not its length, nor taken.
inline constexpr std::string_view kNicknameBadCharacters = "14";

// ---------- category "1": trading between two players ----------

// Field 1 in both directions. Every delivered trade message has in field 2 the nickname of
// the player whose action it reports; "3" has the item id in field 3.
inline constexpr std::string_view kTradeRequest = "0";
inline constexpr std::string_view kTradeAccept = "1";
inline constexpr std::string_view kTradeRefuse = "2";
inline constexpr std::string_view kTradeAddItem = "3";
inline constexpr std::string_view kTradeTakeBack = "4";
inline constexpr std::string_view kTradeLock = "5";
inline constexpr std::string_view kTradeUnlock = "6";
inline constexpr std::string_view kTradeConfirm = "7";
inline constexpr std::string_view kTradeCancel = "8";
// Server to client only: the trade is done (field 2 the partner). The server sends it to both
// players when it passes the second confirmation of an unchanged trade; a client completes the
// exchange on it and on nothing else.
inline constexpr std::string_view kTradeCommit = "9";

// ---------- category "2": chat ----------

// Field 1 in both directions. The client asks "2\n0" once it is logged in with a nickname; the
// server answers "2\n0\n<chat user>\n<token>" (docs/chat.md), and nothing without a nickname.
inline constexpr std::string_view kChatTokenKind = "0";

// ---------- category "3": the session and the operator ----------

// Client to server "3\n0", on a logged-in connection: ask for a resume token. Server to client
// "3\n0\n<token>": the token for a later "0\n3" login of this account, good once within ten
// minutes. Ask again after each login, resumed or not. A connection that has not logged in gets
// no answer.
inline constexpr std::string_view kResumeTokenKind = "0";
// Server to client "3\n1\n<reason>": an operator has removed this player (the reason may be
// empty). The server closes the connection once this is sent; the client shows the reason and
// goes back to the sign-in, and does not reconnect by itself.
inline constexpr std::string_view kKickedKind = "1";
// Server to client "3\n2\n<text>": a message of the operator to every player, for the feed
// (the same text goes to the chat's system channel).
inline constexpr std::string_view kOperatorMessageKind = "2";

// ---------- category "4": the server's copy of the character ----------
//
// The game server keeps the newest save record of every account (the JSON text of the save
// file, byte for byte) and a log of the trades it committed. A record travels in parts, each
// "<part>\n<parts>\n<piece>" after category and kind: part counts from 0, parts is their
// number (1 to kMaxRecordParts), and the pieces, in order, joined without separators, are the
// text. Pieces are cut at UTF-8 character boundaries and are at most kRecordPieceBytes long,
// so every body stays within kMaxBodyToClient. Records are not compressed: one is 0.4 to
// 1.1 KB, one part and in the fullest case two. Item id lists are decimal ids joined by "," ("" for
// none).

// Client to server, field 1.
// A record just written to the save file (after every save, and when a trade opens): parts as
// above, sent one after the other. Answered with kCharacterAnswer once the last part is in.
inline constexpr std::string_view kCharacterUpload = "0";
// Asks for the stored record: answered with kCharacterCopy parts, or kCharacterNoCopy.
inline constexpr std::string_view kCharacterCopyAsk = "1";
// Field 2 the trade id of a kCharacterCommit: the exchange is applied and the save that shows
// it is written. The server resends a commit until it is acknowledged so, or until an upload
// shows the exchange.
inline constexpr std::string_view kCharacterCommitDone = "2";
// Asks for every committed trade this account has not acknowledged (sent once the save is
// loaded and uploaded); each comes as a kCharacterCommitOwed.
inline constexpr std::string_view kCharacterCommitsAsk = "3";

// Server to client, field 1.
// Field 2: what became of an upload, one of the kUpload* codes.
inline constexpr std::string_view kCharacterAnswer = "0";
// A part of the stored record, as above.
inline constexpr std::string_view kCharacterCopy = "1";
// There is no stored record for this account.
inline constexpr std::string_view kCharacterNoCopy = "2";
// The trade just committed: trade id, partner's nickname, the ids this player gave, the ids it
// received. Sent just before the trade's "1\n9"; the client acknowledges the id once it has
// saved the exchange.
inline constexpr std::string_view kCharacterCommit = "3";
// Field 2 an item id: the server dropped the sender's "1\n3" of it, since its stored record
// does not hold one more of that item than it has offered already. The partner never saw it.
inline constexpr std::string_view kCharacterOfferDropped = "4";
// A committed trade this account has not acknowledged, in answer to kCharacterCommitsAsk, with
// the fields of kCharacterCommit: its client never saved the exchange (its "9" was lost, or it
// stopped before saving) and applies it now to the save it has, whose bag still holds what it
// gave (items offered are saved as the bag's).
inline constexpr std::string_view kCharacterCommitOwed = "5";

// Upload answer codes (field 2 of kCharacterAnswer).
inline constexpr std::string_view kUploadStored = "0";
inline constexpr std::string_view kUploadMalformed = "1";  // not a save record, or parts amiss
inline constexpr std::string_view kUploadBadItem = "2";    // id not in the catalogue, wrong kind
inline constexpr std::string_view kUploadBadSlot = "3";    // slot, stack or enhancement amiss
inline constexpr std::string_view kUploadBadMoney = "4";   // outside 0 .. kMaxRecordMoney
inline constexpr std::string_view kUploadBadLevel = "5";   // outside 1 .. 70
inline constexpr std::string_view kUploadLevelDown = "6";  // lower than the stored record's
inline constexpr std::string_view kUploadGivenAway = "7";  // holds an item traded away
inline constexpr std::string_view kUploadNotStored = "8";  // the server could not store it
inline constexpr std::string_view kUploadTooOften = "9";   // more uploads than any client makes

}  // namespace q::protocol
