/*
 * Keeps the server's copy of each player's character and decides which uploads may replace it.
 * handle limits the message rate and routes by kind: record parts are joined and go to upload,
 * other kinds fetch the copy or deal with trades the client has not confirmed. commit applies a
 * trade to both sides' copies. copies_ caches what the store holds, so changes go to the store
 * first and reach the cache only once that has succeeded.
 */
#include "character_book.hpp"

#include <algorithm>
#include <set>

#include "accounts.hpp"
#include "log.hpp"
#include "protocol/bodies.hpp"
#include "protocol/catalogue.hpp"
#include "record_edit.hpp"

namespace quendrith::server {

namespace protocol = q::protocol;

namespace {

std::string_view code_of(Refusal refusal) {
  switch (refusal) {
    case Refusal::malformed:
      return protocol::kUploadMalformed;
    case Refusal::bad_item:
      return protocol::kUploadBadItem;
    case Refusal::bad_slot:
      return protocol::kUploadBadSlot;
    case Refusal::bad_money:
      return protocol::kUploadBadMoney;
    case Refusal::bad_level:
      return protocol::kUploadBadLevel;
  }
  return protocol::kUploadMalformed;
}

std::string account_text(std::int64_t account) {
  return "account " + std::to_string(account);
}

void log_refusal(std::int64_t account, std::string_view code, const std::string& why) {
  log_info("character upload of " + account_text(account) + " refused (code " + std::string(code) +
           "): " + why);
}

// What a stored copy owns of `id`; 0 without one.
int owned(const std::optional<CharacterRecord>& record, int id) {
  return record ? record->owns(id) : 0;
}

}  // namespace

CharacterBook::CharacterBook(CharacterStore& store, Settings settings)
    : store_(store), settings_(std::move(settings)) {}

// An account without a usable copy is cached as empty too, so the store is asked once until an
// upload or logged_out changes the entry. When load throws, nothing is cached and the next call
// tries again.
const std::optional<CharacterBook::Copy>& CharacterBook::copy(std::int64_t account) {
  if (const auto it = copies_.find(account); it != copies_.end()) return it->second;
  std::optional<Copy> copy;
  if (auto stored = store_.load(account)) {
    auto check = check_record(stored->record, settings_.layout);
    if (check.record) {
      copy = Copy{std::move(stored->record), std::move(*check.record)};
    } else {
      // Stored under another catalogue, say: it stays in the database, but holds nothing here.
      log_warn("the stored copy of " + account_text(account) +
               " does not pass the checks any more (" + check.why + "); it is not used");
    }
  }
  return copies_.emplace(account, std::move(copy)).first->second;
}

// A store error counts as owning nothing, so callers get 0 and no exception.
int CharacterBook::owns(std::int64_t account, int id) {
  try {
    const auto& c = copy(account);
    return c ? c->record.owns(id) : 0;
  } catch (const StoreError& e) {
    log_error(std::string("reading a stored character: ") + e.what());
    return 0;
  }
}

std::vector<std::string> CharacterBook::handle(std::uint64_t connection, std::int64_t account,
                                               const std::vector<std::string_view>& fields,
                                               Clock::time_point now) {
  // Creates the connection's state on its first message; connection_closed removes it.
  Connection& c = connections_[connection];
  const std::string_view kind = fields.size() > 1 ? fields[1] : std::string_view();
  const bool upload = kind == protocol::kCharacterUpload;
  // A rate of 0 or less switches the limit off.
  if (settings_.messages_per_second > 0 &&
      !c.rate.take(settings_.messages_per_second, settings_.message_burst, now)) {
    // Logs the 1st, 101st, 201st dropped message and so on, so that a flood does not fill the log.
    if (c.dropped++ % 100 == 0) {
      log_info("character messages of " + account_text(account) +
               " over the rate: " + std::to_string(c.dropped) + " dropped so far");
    }
    // The lost part leaves a gap, so what was gathered is thrown away and the client is told.
    // Further parts dropped after that find nothing gathered and get no answer.
    if (upload && c.joiner.Gathering()) {
      c.joiner = {};
      return {protocol::CharacterAnswer(protocol::kUploadTooOften)};
    }
    return {};
  }
  try {
    if (upload) {
      switch (c.joiner.Add(fields)) {
        case protocol::RecordJoiner::Status::More:
          return {};
        case protocol::RecordJoiner::Status::Broken:
          log_refusal(account, protocol::kUploadMalformed, "its parts do not fit together");
          return {protocol::CharacterAnswer(protocol::kUploadMalformed)};
        case protocol::RecordJoiner::Status::Done:
          // `this->` is needed because the local flag `upload` hides the method.
          return {protocol::CharacterAnswer(this->upload(account, c.joiner.Take()))};
      }
    }
    if (kind == protocol::kCharacterCopyAsk) return hand_back(account);
    if (kind == protocol::kCharacterCommitsAsk) return unacknowledged(account);
    // Without a trade id in the third field the message falls through to the debug line below.
    if (kind == protocol::kCharacterCommitDone && fields.size() > 2) {
      acknowledge(account, fields[2]);
      return {};
    }
  } catch (const StoreError& e) {
    // Only an upload gets an answer when the store fails; the other kinds are left without one.
    log_error(std::string("character database: ") + e.what());
    return upload ? std::vector<std::string>{protocol::CharacterAnswer(protocol::kUploadNotStored)}
                  : std::vector<std::string>{};
  }
  if (log_enabled(LogLevel::debug)) {
    log_debug("character message \"" + printable(kind) + "\" of " + account_text(account) +
              " is none the server takes; dropped");
  }
  return {};
}

// Checks the record's form, then its level, then items given away in trades, and stores the text
// as it came only if all pass. Returns the answer code, which handle wraps into a message.
std::string CharacterBook::upload(std::int64_t account, const std::string& text) {
  auto check = check_record(text, settings_.layout);
  if (!check.record) {
    const auto code = code_of(check.refusal);
    log_refusal(account, code, check.why);
    return std::string(code);
  }
  const CharacterRecord& u = *check.record;
  const auto& stored = copy(account);
  std::optional<CharacterRecord> s;
  if (stored) s = stored->record;
  // The same level passes: with 12 stored, 11 is refused and 12 is not. A first upload has nothing
  // to be compared with.
  if (s && u.level < s->level) {
    log_refusal(
        account, protocol::kUploadLevelDown,
        "level " + std::to_string(u.level) + " below the stored " + std::to_string(s->level));
    return std::string(protocol::kUploadLevelDown);
  }
  // An item given away that the upload owns more of than the stored copy does.
  const auto holds_given = [&](const CharacterStore::Trade& trade) -> std::optional<int> {
    for (const int id : trade.gave) {
      // commit has already taken given items out of the stored copy, so that copy sets the limit.
      // If it still owns one of item 7, an upload with one passes and one with two is refused.
      // Without a stored copy, even one is too many.
      if (u.owns(id) > owned(s, id)) return id;
    }
    return std::nullopt;
  };
  const auto pending = store_.unacknowledged(account);
  // Points into `pending` and `before`, which both live unchanged to the end of the method.
  std::vector<const CharacterStore::Trade*> watched;
  for (const auto& trade : pending) watched.push_back(&trade);
  const auto before = store_.gave_at_or_above(account, u.level, u.exp);
  for (const auto& trade : before) watched.push_back(&trade);
  for (const auto* trade : watched) {
    if (const auto id = holds_given(*trade)) {
      log_refusal(account, protocol::kUploadGivenAway,
                  "it holds item " + std::to_string(*id) + ", given away in trade " +
                      std::to_string(trade->id) +
                      (trade->acknowledged ? " from a save of before it" : ", not applied yet"));
      return std::string(protocol::kUploadGivenAway);
    }
  }
  // A trade not acknowledged yet that this upload shows: nothing given is left (checked above)
  // and what came in is there.
  std::vector<std::int64_t> shown;
  for (const auto& trade : pending) {
    // A set, so that each id is tested once however often it was received. A trade that brought
    // nothing in counts as shown.
    const std::set<int> received(trade.received.begin(), trade.received.end());
    const bool all_in = std::all_of(received.begin(), received.end(), [&](int id) {
      // The stored copy already includes the trade, so the upload must own at least as many as it
      // does. Without one, the trade's own count is used: received 5, 5, 9 asks for two of 5 and
      // one of 9.
      const int wanted =
          s ? s->owns(id)
            : static_cast<int>(std::count(trade.received.begin(), trade.received.end(), id));
      return u.owns(id) >= wanted;
    });
    if (all_in) shown.push_back(trade.id);
  }

  // If this throws, the cache still matches the database and the trades in `shown` stay
  // unacknowledged.
  const std::int64_t version = store_.store(account, text);
  // The move takes the contents of the record that `u` refers to, so `u` must not be read from
  // here on.
  copies_[account] = Copy{text, std::move(*check.record)};
  for (const auto id : shown) store_.acknowledge(account, id);
  if (log_enabled(LogLevel::debug)) {
    log_debug("stored version " + std::to_string(version) + " of the character of " +
              account_text(account));
  }
  return std::string(protocol::kUploadStored);
}

std::vector<std::string> CharacterBook::hand_back(std::int64_t account) {
  const auto stored = store_.load(account);
  if (!stored) return {protocol::CharacterNoCopy()};
  // Split before the trades are acknowledged: if no parts come out, the client gets no copy and
  // its trades must stay open.
  auto parts = protocol::RecordParts(protocol::kCharacterCopy, stored->record);
  if (parts.empty()) return {protocol::CharacterNoCopy()};
  // The copy shows every commit: a client that plays on from it has nothing left to apply.
  store_.acknowledge_all(account);
  log_info("handed the stored copy (version " + std::to_string(stored->version) + ") back to " +
           account_text(account));
  return parts;
}

// Changes nothing, so a trade is listed at each request until it is acknowledged.
std::vector<std::string> CharacterBook::unacknowledged(std::int64_t account) {
  std::vector<std::string> out;
  for (const auto& trade : store_.unacknowledged(account)) {
    out.push_back(protocol::CharacterCommit(protocol::kCharacterCommitOwed, trade.id, trade.partner,
                                            trade.gave, trade.received));
  }
  return out;
}

// An id that cannot be read and one the store does not accept for this account end alike, with a
// log line and no answer to the client.
void CharacterBook::acknowledge(std::int64_t account, std::string_view id) {
  const auto trade = protocol::ReadTradeId(id);
  if (!trade || !store_.acknowledge(account, *trade)) {
    log_info(account_text(account) + " acknowledged \"" + printable(id) +
             "\", which is none of its trades");
  }
}

// Works out both sides' new copies in local variables, then hands them to the store in a single
// call. If reading or committing throws, the cache keeps its old copies and the caller gets
// nullopt.
std::optional<std::int64_t> CharacterBook::commit(const Side& first, const Side& second) {
  const Side* sides[2] = {&first, &second};
  CharacterStore::Side rows[2];
  std::optional<Copy> after[2];
  try {
    for (int i = 0; i < 2; ++i) {
      const Side& me = *sides[i];
      const Side& other = *sides[1 - i];
      rows[i].account = me.account;
      rows[i].nickname = me.nickname;
      rows[i].gives = me.gives;
      const auto& c = copy(me.account);
      // A side without a usable copy still trades: its row carries the account, nickname and items
      // given, but no new record, and its cache entry stays as it is.
      if (!c) continue;
      rows[i].level = c->record.level;
      rows[i].exp = c->record.exp;
      auto exchanged =
          exchange_items(c->text, c->record, me.gives, other.gives, settings_.layout.bag_slots);
      if (!exchanged.left_out.empty()) {
        log_warn("trade for " + printable(me.nickname) + ": " +
                 std::to_string(exchanged.left_out.size()) +
                 " item(s) received find no bag slot in the stored copy and are left out of it");
      }
      // Copied, not moved, because the same text goes into the cache entry on the next line.
      rows[i].record = exchanged.text;
      after[i] = Copy{std::move(exchanged.text), std::move(exchanged.record)};
    }
    const auto committed = store_.commit_trade(rows[0], rows[1]);
    for (int i = 0; i < 2; ++i) {
      if (after[i]) copies_[sides[i]->account] = std::move(*after[i]);
    }
    return committed.id;
  } catch (const StoreError& e) {
    log_error(std::string("committing a trade: ") + e.what());
    return std::nullopt;
  }
}

// Forgets the rate state and any half-gathered upload along with the connection.
void CharacterBook::connection_closed(std::uint64_t connection) {
  connections_.erase(connection);
}

// The next use of the account reads its copy from the store again.
void CharacterBook::logged_out(std::int64_t account) {
  copies_.erase(account);
}

}  // namespace quendrith::server
