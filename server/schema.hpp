// The tables of the game server's database, one SQLite file, and the steps that bring an older
// file up to date. PRAGMA user_version holds the schema version.
//
// Version 1: accounts (id, account, password_hash, nickname, created_at).
// Version 2 adds the server's copy of each character and the trade log:
//   characters (account_id PRIMARY KEY -> accounts.id,
//               record     TEXT: the save record's JSON text, byte for byte as the client
//                          wrote it (or as a commit rewrote its bag),
//               version    INTEGER: 1 for the first copy stored, one more for each after,
//               stored_at  INTEGER: unix seconds)
//   trades (id PRIMARY KEY, committed_at INTEGER unix seconds,
//            first_account, second_account -> accounts.id (first: the player who asked),
//            first_nickname, second_nickname: the nicknames at the commit,
//            first_gives, second_gives TEXT: catalogue ids joined by ",", "" for none,
//            first_version, second_version INTEGER: the character versions the commit wrote
//                          (NULL for a side that had no stored copy),
//            first_level, first_exp, second_level, second_exp INTEGER: each side's level and
//                          experience in its stored copy at the commit,
//            first_acknowledged, second_acknowledged INTEGER 0/1: that side's client has
//                          applied the commit and saved it)
//   with indexes on (first_account, first_acknowledged) and the same for second.
#pragma once

#include <string>

struct sqlite3;

namespace quendrith::server {

inline constexpr int kSchemaVersion = 2;

// Brings the open database to kSchemaVersion in one transaction; throws StoreError
// (accounts.hpp) for a newer file or a failed step. Harmless on a file already up to date.
void migrate_schema(sqlite3* db);

// Opens the database at `path` for use by one thread at a time, creating the file owner-only
// (it holds password hashes; SQLite gives its WAL and shared-memory files the same mode), in WAL
// mode with a 5 s wait for another connection's lock, and migrates it. Every transaction that
// returned is on disk in the WAL and survives a crash of the process. Throws StoreError.
sqlite3* open_database(const std::string& path);

}  // namespace quendrith::server
