/*
 * Turns the scene's requests about the stored character into messages on the game link, and the
 * server's replies into calls of the connected functions. No request waits for its answer: a reply
 * lands in the mailbox registered in Awake, Update drains that mailbox on the main thread, and
 * DealServersReply picks the callback by the kind in field 1. A stored copy may span several
 * messages, so its parts gather in copy_ between calls.
 */
#include "net/character_link.hpp"

#include "engine/services/log.hpp"
#include "net/client_tcp_socket.hpp"
#include "protocol/bodies.hpp"
#include "protocol/catalogue.hpp"

namespace q {

CharacterLink* CharacterLink::instance = nullptr;

namespace {

// What the server made of an upload, for the log.
constexpr std::string_view kLogUnknownCharacterKind = "没有得到服务器回复的暗号。";

// A code outside this list gets a general text; DealServersReply logs the raw code beside it, so
// it can still be identified.
std::string_view AnswerText(std::string_view code) {
  if (code == protocol::kUploadStored) return "已存入服务器";
  if (code == protocol::kUploadMalformed) return "格式不对";
  if (code == protocol::kUploadBadItem) return "有目录里没有或种类不对的物品";
  if (code == protocol::kUploadBadSlot) return "格子、数量或强化等级超出范围";
  if (code == protocol::kUploadBadMoney) return "金钱超出范围";
  if (code == protocol::kUploadBadLevel) return "等级超出范围";
  if (code == protocol::kUploadLevelDown) return "等级低于服务器上的记录";
  if (code == protocol::kUploadGivenAway) return "含有交易中已交出的物品";
  if (code == protocol::kUploadNotStored) return "服务器未能保存";
  if (code == protocol::kUploadTooOften) return "上传过于频繁";
  return "未知的答复";
}

}  // namespace

void CharacterLink::Awake() {
  instance = this;
  ReceiveCategory(protocol::kCharacterCategory);
}

void CharacterLink::Update() {
  DealWaitingReplies(receivedMessage, ifDealServersReply);
}

void CharacterLink::OnDestroy() {
  StopReceiving();
  // Cleared only if it still points here, since another component's Awake may have taken the
  // pointer over in the meantime.
  if (instance == this) instance = nullptr;
}

bool CharacterLink::Send(std::string_view body) {
  ClientTcpSocket* link = ClientTcpSocket::instance;
  // Stricter than ClientTcpSocket::Send, which also queues messages while the connect is under
  // way: here a link that is still connecting counts as down.
  if (!link || !link->IsConnected()) return false;
  link->Send(body);
  return true;
}

// The record is split up before anything goes out, so one that is too long sends no part at all.
// True means that each part was handed to the link, not that the server stored the record; that
// verdict arrives later as a kCharacterAnswer message.
bool CharacterLink::Upload(std::string_view json) {
  const auto parts = protocol::RecordParts(protocol::kCharacterUpload, json);
  if (parts.empty()) {
    Log::Warning("存档记录过长，未上传服务器：" + std::to_string(json.size()) + "字节。");
    return false;
  }
  for (const auto& body : parts) {
    if (!Send(body)) return false;
  }
  return true;
}

void CharacterLink::AskForCopy() {
  // Starts with an empty joiner, so that parts left from an unfinished copy cannot mix with the
  // new ones.
  copy_ = {};
  if (Send(protocol::CharacterCopyAsk())) return;
  Log::Warning("未连接服务器，无法取回服务器上的角色记录。");
  // Runs inside AskForCopy itself, so the caller must have connected copyArrived and be ready for
  // it before asking.
  if (copyArrived) copyArrived(std::nullopt);
}

void CharacterLink::AskForOwedCommits() {
  Send(protocol::CharacterCommitsAsk());
}

void CharacterLink::Acknowledge(long long tradeId) {
  Send(protocol::CharacterCommitDone(tradeId));
}

std::optional<CharacterLink::Commit> CharacterLink::ReadCommit(
    const std::vector<std::string>& fields) {
  // Fields 0 and 1 are the category and the kind; then come the trade id, the partner and the two
  // item lists. Further fields are ignored.
  if (fields.size() < 6) return std::nullopt;
  const auto id = protocol::ReadTradeId(fields[2]);
  auto given = protocol::ReadItemIdList(fields[4]);
  auto received = protocol::ReadItemIdList(fields[5]);
  // One unreadable field rejects the whole commit, so the callbacks never see half a trade.
  if (!id || !given || !received) return std::nullopt;
  return Commit{*id, fields[3], std::move(*given), std::move(*received)};
}

void CharacterLink::DealServersReply() {
  const auto& f = receivedMessage;
  const std::string_view kind = f.size() > 1 ? std::string_view(f[1]) : std::string_view();
  if (kind == protocol::kCharacterAnswer && f.size() > 2) {
    const std::string line = std::string("角色记录上传：") + std::string(AnswerText(f[2]));
    if (f[2] == protocol::kUploadStored) {
      Log::Info(line);
    } else {
      Log::Warning(line + "（代码" + f[2] + "）");
    }
  } else if (kind == protocol::kCharacterCopy) {
    // Any status other than the two tested below calls nothing, and the next part continues the
    // same copy.
    const auto status = copy_.Add(f);
    if (status == protocol::RecordJoiner::Status::Broken) {
      Log::Warning("服务器送回的角色记录不完整。");
      if (copyArrived) copyArrived(std::nullopt);
    } else if (status == protocol::RecordJoiner::Status::Done && copyArrived) {
      copyArrived(copy_.Take());
    }
  } else if (kind == protocol::kCharacterNoCopy) {
    if (copyArrived) copyArrived(std::nullopt);
  } else if (kind == protocol::kCharacterCommit || kind == protocol::kCharacterCommitOwed) {
    const auto commit = ReadCommit(f);
    if (!commit) {
      Log::Warning("服务器的交易记录格式不对，已忽略。");
    } else if (kind == protocol::kCharacterCommit) {
      if (commitRecorded) commitRecorded(*commit);
    } else if (commitOwed) {
      commitOwed(*commit);
    }
  } else if (kind == protocol::kCharacterOfferDropped && f.size() > 2) {
    if (const auto id = protocol::ReadItemId(f[2]); id && offerDropped) offerDropped(*id);
  } else {
    Log::Info(std::string(kLogUnknownCharacterKind));
  }
}

}  // namespace q
