#pragma once
// The texts of the trade window, its prompts, its system-feed lines and its log lines. A
// nickname is player text: it is escaped before it goes into mark-up.
#include <string>
#include <string_view>

namespace q::trade {

inline constexpr std::string_view kOwnLocked = "我方：已锁定";
inline constexpr std::string_view kOwnUnlocked = "我方：待锁定";
inline constexpr std::string_view kPartnerLocked = "对方：已锁定";
inline constexpr std::string_view kPartnerUnlocked = "对方：待锁定";
inline constexpr std::string_view kLockButton = "锁定";
inline constexpr std::string_view kUnlockButton = "解锁";
inline constexpr std::string_view kBagFull = "背包已满。";

inline constexpr std::string_view kFeedWaitingForPartner = "\n[系]等待对方确认交易。";
inline constexpr std::string_view kFeedTradeDone = "\n[系]交易完成。";
inline constexpr std::string_view kFeedOwnCancel = "\n[系]我方取消了交易。";
inline constexpr std::string_view kFeedPartnerCancel = "\n[系]对方取消了交易。";
inline constexpr std::string_view kFeedConfirmAgain = "\n[系]对方重新锁定了交易，请再次确认。";
inline constexpr std::string_view kOfferDropped = "服务器上的角色记录里没有这件装备";
inline constexpr std::string_view kFeedOfferDropped =
    "\n[系]这件装备不在服务器保存的角色记录里，未能放入交易栏。";

inline constexpr std::string_view kLogRequestReceived = "有人向我发起了交易请求。";
inline constexpr std::string_view kLogUnknownKind = "没有得到服务器回复的暗号。";

// "与<color='#FFFF00'>P</color>交易"
std::string WindowTitle(std::string_view partner);
// "收到玩家<color='#FFFF00'>P</color>的交易请求。"
std::string RequestText(std::string_view requester);
// "玩家<color='#FFFF00'>P</color>拒绝交易"
std::string RefusalPrompt(std::string_view refuser);

std::string FeedRequestSent(std::string_view target);
std::string FeedRequestReceived(std::string_view requester);
std::string FeedRefused(std::string_view refuser);
// "\n[系]获得 " + colour tag + name + "</color>"
std::string FeedReceived(std::string_view color, std::string_view name);
// A trade whose completion never reached this client, done now from the server's record.
std::string FeedOwedCommit(std::string_view partner);
// The warning when an enhanced item is offered: the partner gets the catalogue's item.
std::string FeedEnhancementLost(std::string_view color, std::string_view name, int level);

}  // namespace q::trade
