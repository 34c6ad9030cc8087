/*
 * Cuts a record into numbered bodies and rebuilds it from their pieces. Sending is all or nothing:
 * a text that can't be carried yields no bodies. On receipt, Add either advances by one part or
 * drops everything through Fail. Call Take after Done and before adding the next record.
 */
#include "protocol/record_parts.hpp"

#include "protocol/bodies.hpp"
#include "protocol/catalogue.hpp"
#include "protocol/fields.hpp"

namespace q::protocol {

namespace {

// The longest prefix of `text` of at most `limit` bytes that ends at a character boundary.
std::size_t CutAt(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  // text[cut] exists because the text is longer than limit. If a three-byte character starts at
  // 959, a limit of 960 backs off to 959.
  std::size_t cut = limit;
  // Continuation bytes are 10xxxxxx; back off to the byte that starts a character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  // A cut of zero would keep the loop in RecordParts from ending.
  return cut > 0 ? cut : limit;  // not UTF-8 at all: cut anywhere
}

}  // namespace

std::vector<std::string> RecordParts(std::string_view kind, std::string_view text) {
  std::vector<std::string> pieces;
  if (text.empty() || text.size() > kMaxRecordBytes) return {};
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t cut = CutAt(rest, kRecordPieceBytes);
    pieces.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
  }
  // Shortened pieces can push a text within kMaxRecordBytes to a ninth part.
  if (pieces.size() > static_cast<std::size_t>(kMaxRecordParts)) return {};
  const std::string parts = std::to_string(pieces.size());
  std::vector<std::string> bodies;
  bodies.reserve(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    bodies.push_back(JoinFields({kCharacterCategory, kind, std::to_string(i), parts, pieces[i]}));
  }
  return bodies;
}

RecordJoiner::Status RecordJoiner::Add(std::string_view part, std::string_view parts,
                                       std::string_view piece) {
  const auto index = ReadItemId(part);
  const auto count = ReadItemId(parts);
  // Parts count from 0, so the last of three is 2.
  if (!index || !count || *count < 1 || *count > kMaxRecordParts || *index >= *count) {
    return Fail();
  }
  if (*index == 0) {
    text_.clear();
    next_ = 0;
    expected_ = *count;
  } else if (expected_ == 0 || *index != next_ || *count != expected_) {
    return Fail();
  }
  // Checked before appending, so text_ never outgrows the limit.
  if (text_.size() + piece.size() > kMaxRecordBytes) return Fail();
  text_.append(piece);
  ++next_;
  if (next_ < expected_) return Status::More;
  // With no record open, only a part 0 is accepted next.
  expected_ = 0;
  done_ = true;
  return Status::Done;
}

std::string RecordJoiner::Take() {
  std::string text;
  if (done_) text.swap(text_);
  text_.clear();
  done_ = false;
  return text;
}

RecordJoiner::Status RecordJoiner::Fail() {
  text_.clear();
  next_ = expected_ = 0;
  done_ = false;
  return Status::Broken;
}

}  // namespace q::protocol
