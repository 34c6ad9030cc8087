// Save records and item catalogues for tests of the server-held characters, written as the
// client writes them, and their upload over a test client.
#pragma once

#include <string>
#include <vector>

#include "test_client.hpp"

namespace quendrith::testkit {

struct SavedItem {
  int id = 0;
  int slot = 0;
  int value = 0;  // enhancement, or the stones of a stack
};

struct TestCharacter {
  std::string name = "player";
  int level = 1;
  int exp = 0;
  long long money = 0;
  std::vector<SavedItem> bag, stones, worn;
};

// One line of JSON with the record's keys in the client's order.
std::string record_json(const TestCharacter& character);

// {"items": [...]}: `equipment` entries (entry i worn in slot i % 8), then `stones` stones.
std::string catalogue_json(int equipment, int stones = 0);

// Sends `json` in parts as the client does and returns the answer code, or "no answer", or
// the unexpected message that came instead.
std::string upload(GameClient& client, const std::string& json);

}  // namespace quendrith::testkit
