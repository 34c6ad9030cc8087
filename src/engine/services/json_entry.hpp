#pragma once
// A checked reader of one entry of a content file that a modder edits (the item catalogue, the
// monster kinds): every problem goes into the error list as one line naming the file, the
// entry's place and its name, and the entry is refused once any problem was found.
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q {

class JsonEntryReader {
 public:
  // `where` names the file and the entry's place ("items/catalogue.json: item 3"); the entry's
  // "name", when it has one, follows it in every line.
  JsonEntryReader(const nlohmann::json& entry, std::string where, std::vector<std::string>& errors);

  bool ok() const { return ok_; }
  void Fail(const std::string& what);

  // Every key the entry has must be one of `known` (a misspelt key would silently read as
  // missing).
  void OnlyKeys(std::initializer_list<std::string_view> known);

  // A whole number (a value past the 64-bit range reads as the largest); nothing, with
  // "<what> is not a whole number", for anything else.
  std::optional<long long> WholeNumber(const nlohmann::json& v, const std::string& what);

 protected:
  const nlohmann::json& j_;

 private:
  std::string where_;
  std::vector<std::string>& errors_;
  bool ok_ = true;
};

}  // namespace q
