/*
 * Plays the client's saving side for one player and tallies the server's replies in the shared
 * UploadBook. Ticks send the first and the periodic records, while trade and character messages
 * trigger extra ones, all through upload(), which also sets the next periodic time. Trade messages
 * are watched but left for other activities; those of the character category are consumed here.
 */
#include "uploading.hpp"

#include "protocol/bodies.hpp"
#include "protocol/catalogue.hpp"
#include "protocol/record_parts.hpp"

namespace quendrith::load {

namespace protocol = q::protocol;

UploadActivity::UploadActivity(int item, double interval_s, UploadBook& book)
    : item_(item),
      interval_(
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval_s))),
      book_(book) {}

// Only the experience changes between calls. With item 7 the three slot lists read [7], [0] and
// [0]; a negative item leaves all three empty, so they keep equal lengths.
std::string UploadActivity::record() const {
  const std::string bag = item_ >= 0 ? std::to_string(item_) : "";
  const std::string slot = item_ >= 0 ? "0" : "";
  const std::string level = item_ >= 0 ? "0" : "";
  // What a player a few levels up writes: the record's keys in the client's order.
  return "{\"playerName\":\"load\",\"playerLevel\":8,\"currentExp\":" + std::to_string(exp_) +
         ",\"levelUpExp\":640,\"currentHP\":160,\"playerPosition\":{\"x\":12.34375,\"y\":-7.5,"
         "\"z\":0},\"cameraMaxPosition\":{\"x\":48,\"y\":30,\"z\":0},\"cameraMinPosition\":{\"x\":"
         "-48,\"y\":-30,\"z\":0},\"money\":35210,\"slotsSaveID\":[" +
         bag + "],\"slotsID\":[" + slot + "],\"slotsEnhanceLevel\":[" + level +
         "],\"xuanJingSlotsSaveID\":[],\"xuanJingSlotsID\":[],\"xuanJingHeld\":[],"
         "\"equipmentSlotsSaveID\":[],\"equipmentSlotsID\":[],\"equipmentEnhanceLevel\":[],"
         "\"gotChestTime\":\"2026/05/01 09:00:00\",\"enterDungeonTime\":\"2026/05/01 "
         "10:20:30\",\"remainingDungeonTimes\":1}";
}

void UploadActivity::upload(SimPlayer& player, Clock::time_point now) {
  for (const auto& body : protocol::RecordParts(protocol::kCharacterUpload, record())) {
    player.send_game(body);
    if (book_.measuring) {
      // The 4 is the length prefix each packet carries; a record split into several parts adds it
      // once per part but counts as one upload.
      book_.bytes += static_cast<long long>(body.size() + 4);
    }
  }
  if (book_.measuring) ++book_.uploads;
  // Counted from this upload whatever caused it, so one sent for a trade postpones the periodic
  // save by a full interval.
  next_ = now + interval_;
}

void UploadActivity::on_tick(SimPlayer& player, Clock::time_point now) {
  // started_ makes the first tick upload even when a trade message has already moved next_ ahead.
  if (!started_ || now >= next_) {
    started_ = true;
    upload(player, now);  // the save when the world opens, then every interval
  }
}

bool UploadActivity::on_game_message(SimPlayer& player,
                                     const std::vector<std::string_view>& fields) {
  const auto now = Clock::now();
  if (fields.size() > 1 && fields[0] == protocol::kTradeCategory) {
    // A trade opens (asked, or answered): the client uploads first. Not taken: it is the
    // trade activity's.
    if (fields[1] == protocol::kTradeRequest || fields[1] == protocol::kTradeAccept) {
      upload(player, now);
    }
    return false;
  }
  if (fields.size() < 2 || fields[0] != protocol::kCharacterCategory) return false;
  if (fields[1] == protocol::kCharacterAnswer && fields.size() > 2) {
    // Any answer other than kUploadStored counts as refused, whether or not the round is
    // measuring.
    ++(fields[2] == protocol::kUploadStored ? book_.stored : book_.refused);
  } else if (fields[1] == protocol::kCharacterOfferDropped) {
    ++book_.offers_dropped;
  } else if (fields[1] == protocol::kCharacterCommit && fields.size() > 2) {
    // The exchange applied and saved, then the battle that brings the item back.
    if (const auto id = protocol::ReadTradeId(fields[2])) {
      player.send_game(protocol::CharacterCommitDone(*id));
    }
    ++exp_;
    upload(player, now);
  }
  return true;
}

}  // namespace quendrith::load
