/*
 * Plays both sides of a repeated trade between two players on the same map. The asking side starts
 * a session from on_tick once the pair's pause is over, and the other side accepts. From there
 * both run the same steps as messages arrive: offer an item, lock, confirm, and finish on the
 * commit. The asking side keeps the book and sets the pair's next start, so a trade is counted
 * once.
 */
#include "trading.hpp"

#include "protocol/bodies.hpp"
#include "protocol/catalogue.hpp"

namespace quendrith::load {

namespace protocol = q::protocol;

std::optional<int> trade_partner(int player, int players, std::size_t maps) {
  // map_of puts player p on map p % maps: within each block of 2 * maps players, p and
  // p + maps share a map.
  const int m = static_cast<int>(maps);
  // With 3 maps, players 1 and 4 find each other. Of 8 players, player 6 would need player 9 and
  // gets no partner. The map count must be at least 1, since it is part of the divisor.
  const int partner = player % (2 * m) < m ? player + m : player - m;
  if (partner < 0 || partner >= players) return std::nullopt;
  return partner;
}

TradeActivity::TradeActivity(TradePair& pair, bool asks, int item, double pause_s, TradeBook& book)
    : pair_(pair),
      asks_(asks),
      item_(item),
      pause_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pause_s))),
      book_(book) {}

void TradeActivity::on_tick(SimPlayer& player, Clock::time_point now) {
  if (stage_ != Stage::idle &&
      now - started_ > std::chrono::duration<double>(kSessionLimitSeconds)) {
    // A lost message would leave the pair waiting for ever: end the trade as a client would.
    if (asks_) {
      ++book_.stalled;
      player.send_game(protocol::TradeCancel(player.nickname(), partner().nickname()));
    }
    // For the asking side this also moves next_at on by the pause, so a stalled trade is not asked
    // again in the same tick.
    reset(now);
  }
  if (!asks_ || stage_ != Stage::idle || now < pair_.next_at ||
      partner().stage() != SimPlayer::Stage::playing) {
    return;
  }
  stage_ = Stage::asked;
  started_ = now;
  player.send_game(protocol::TradeRequest(player.nickname(), partner().nickname()));
}

bool TradeActivity::on_game_message(SimPlayer& player,
                                    const std::vector<std::string_view>& fields) {
  if (fields.empty() || fields[0] != protocol::kTradeCategory) return false;
  // Field 2 names the player whose action it is; only the partner's concern this pair.
  if (fields.size() < 3 || fields[2] != partner().nickname()) return true;
  const std::string_view kind = fields[1];
  const auto now = Clock::now();
  if (kind == protocol::kTradeRequest && !asks_) {
    reset(now);  // whatever was left of an earlier session is over
    stage_ = Stage::trading;
    started_ = now;
    player.send_game(protocol::TradeAccept(partner().nickname(), player.nickname()));
    player.send_game(protocol::TradeAddItem(player.nickname(), partner().nickname(), item_));
    offered_ = true;
  } else if (kind == protocol::kTradeAccept && asks_ && stage_ == Stage::asked) {
    stage_ = Stage::trading;
    player.send_game(protocol::TradeAddItem(player.nickname(), partner().nickname(), item_));
    offered_ = true;
  } else if (kind == protocol::kTradeAddItem && stage_ == Stage::trading) {
    got_offer_ = true;
  } else if (kind == protocol::kTradeLock && stage_ == Stage::trading) {
    partner_locked_ = true;
  } else if (kind == protocol::kTradeCommit && stage_ == Stage::trading) {
    // The session time runs from the request to the commit.
    if (asks_) {
      ++book_.committed;
      if (book_.measuring) {
        book_.session_s.push_back(std::chrono::duration<double>(now - started_).count());
      }
    }
    reset(now);
    return true;
  } else if (kind == protocol::kTradeCancel || kind == protocol::kTradeRefuse) {
    // A cancel that arrives when the session is already over is not counted.
    if (stage_ != Stage::idle && asks_) ++book_.cancelled;
    reset(now);
    return true;
  }
  // The branches above just note what has happened; advance() decides what that allows next. A
  // partner's lock that comes before our own is therefore remembered and used later.
  advance(player);
  return true;
}

void TradeActivity::advance(SimPlayer& player) {
  if (stage_ != Stage::trading) return;
  // The lock waits for both offers and the confirmation for both locks. The locked_ and confirmed_
  // flags keep a repeated message from sending either twice.
  if (offered_ && got_offer_ && !locked_) {
    locked_ = true;
    player.send_game(protocol::TradeLock(player.nickname(), partner().nickname()));
  }
  if (locked_ && partner_locked_ && !confirmed_) {
    confirmed_ = true;
    player.send_game(protocol::TradeConfirm(player.nickname(), partner().nickname()));
  }
}

void TradeActivity::reset(Clock::time_point now) {
  stage_ = Stage::idle;
  offered_ = got_offer_ = locked_ = partner_locked_ = confirmed_ = false;
  if (asks_) pair_.next_at = now + pause_;
}

}  // namespace quendrith::load
