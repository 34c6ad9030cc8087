#pragma once
// A save record on the game link: cut into parts that each fit a body the client can take, and
// joined again on the other side (category "4", catalogue.hpp).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace q::protocol {

// The longest piece; with category, kind and the two numbers a body stays under 1 000 bytes.
inline constexpr std::size_t kRecordPieceBytes = 960;
inline constexpr int kMaxRecordParts = 8;
// No save record comes near this (the fullest the game can write is about 1.1 KB).
inline constexpr std::size_t kMaxRecordBytes = kRecordPieceBytes * kMaxRecordParts;

// The bodies "4\n<kind>\n<part>\n<parts>\n<piece>" carrying `text`, pieces cut at UTF-8
// character boundaries; none for an empty text or one longer than kMaxRecordBytes.
std::vector<std::string> RecordParts(std::string_view kind, std::string_view text);

// Joins the parts of one record as they arrive, in order, on one link.
class RecordJoiner {
 public:
  enum class Status { More, Done, Broken };

  // `fields` are a whole message, field 0 the category; fields 2 to 4 are part, parts and the
  // piece (a line feed in a piece splits it into further fields, which are joined back). Part 0
  // starts a record afresh, whatever came before. Broken: a part out of order, numbers that are
  // not plain decimal, or a record past kMaxRecordBytes; what was gathered is dropped.
  template <class Field>
  Status Add(const std::vector<Field>& fields) {
    if (fields.size() < 5) return Fail();
    std::string piece(fields[4]);
    for (std::size_t i = 5; i < fields.size(); ++i) {
      piece += '\n';
      piece.append(fields[i]);
    }
    return Add(fields[2], fields[3], piece);
  }
  Status Add(std::string_view part, std::string_view parts, std::string_view piece);

  // The record once Add said Done; the joiner is empty again.
  std::string Take();
  bool Gathering() const { return expected_ > 0; }

 private:
  Status Fail();

  std::string text_;
  int next_ = 0;
  int expected_ = 0;  // parts of the record being gathered; 0 when none is
  bool done_ = false;
};

}  // namespace q::protocol
