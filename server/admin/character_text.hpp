// How the operator's console shows an account's stored character and its trades: lines a person
// reads, with catalogue ids and, where the catalogue names them, the items' names.
#pragma once

#include <string>
#include <vector>

#include "admin/operator_store.hpp"
#include "characters/character_layout.hpp"

namespace quendrith::server {

// "7 青钢剑"; the bare id when the catalogue gives no name.
std::string item_text(int id, const CharacterLayout& layout);
// "7 青钢剑, 2 铁盾", or "-" for none.
std::string items_text(const std::vector<int>& ids, const CharacterLayout& layout);

// Money in copper as the game shows it: "12 gold 34 silver 56 copper".
std::string money_text(std::int64_t copper);

// Who, which version and when, then the level, experience, money and every item; a record that
// no longer passes the server's checks (the catalogue changed since) is shown with why and as
// its JSON text.
std::string character_text(const OperatorStore::Account& account,
                           const OperatorStore::Character& character,
                           const CharacterLayout& layout);

// A table of the trades, newest first, with a last line saying how many of how many it shows.
std::string trades_text(const OperatorStore::Account& account, const OperatorStore::TradeLog& log,
                        const CharacterLayout& layout);

}  // namespace quendrith::server
