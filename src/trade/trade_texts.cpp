/*
 * Builds the trade's prompts and feed lines as strings with colour mark-up; nicknames pass through
 * Named, which escapes them and colours them yellow. The feed forms of the request and the refusal
 * wrap the prompt's own wording, so a change to a prompt also changes its feed line.
 */
#include "trade/trade_texts.hpp"

#include "engine/text/rich_text.hpp"

namespace q::trade {

namespace {

std::string Named(std::string_view nickname) {
  return "<color='#FFFF00'>" + text::EscapeForMarkup(nickname) + "</color>";
}

}  // namespace

std::string WindowTitle(std::string_view partner) {
  return "与" + Named(partner) + "交易";
}

std::string RequestText(std::string_view requester) {
  return "收到玩家" + Named(requester) + "的交易请求。";
}

std::string RefusalPrompt(std::string_view refuser) {
  return "玩家" + Named(refuser) + "拒绝交易";
}

std::string FeedRequestSent(std::string_view target) {
  return "\n[系]已向玩家" + Named(target) + "发出交易请求。";
}

std::string FeedRequestReceived(std::string_view requester) {
  return "\n[系]" + RequestText(requester);
}

// RefusalPrompt has no final "。", so it is added here; RequestText already ends in one.
std::string FeedRefused(std::string_view refuser) {
  return "\n[系]" + RefusalPrompt(refuser) + "。";
}

// `color` is a whole opening tag, because the closing tag is written here regardless.
std::string FeedReceived(std::string_view color, std::string_view name) {
  return "\n[系]获得 " + std::string(color) + std::string(name) + "</color>";
}

std::string FeedOwedCommit(std::string_view partner) {
  return "\n[系]与" + Named(partner) + "的交易上次没有完成，已按服务器的记录补上。";
}

std::string FeedEnhancementLost(std::string_view color, std::string_view name, int level) {
  return "\n[系]<color='#FF6347'>注意：</color>" + std::string(color) + std::string(name) +
         "</color>的强化等级+" + std::to_string(level) +
         "在交易中不会保留，对方得到的是未强化的同款装备。";
}

}  // namespace q::trade
