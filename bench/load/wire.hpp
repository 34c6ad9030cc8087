// What the load tool says to the servers, at wire level: the game link's packets and sign-in
// requests, the position report a client sends and the records the relay sends back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendrith::load {

// A packet of the game link: the body's length as 4 bytes little-endian, then the body.
std::string packet(std::string_view body);

// Fields of a body, split at every line feed; empty fields count.
std::vector<std::string_view> fields_of(std::string_view body);

// Cuts bodies off the front of the bytes a connection receives.
class PacketReader {
 public:
  void feed(const char* data, std::size_t size);
  // The next whole body, if one has arrived.
  std::optional<std::string> next();
  // A length no server sends (negative or huge): the stream cannot be read on.
  bool broken() const { return broken_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  bool broken_ = false;
};

std::string register_request(std::string_view account, std::string_view password);
std::string login_request(std::string_view account, std::string_view password);
std::string nickname_request(std::string_view account, std::string_view password,
                             std::string_view nickname);

// "nickname\n(x, y, 0.00)\ntime" with x and y given in hundredths of a unit.
std::string position_report(std::string_view nickname, long long x_hundredths,
                            long long y_hundredths, std::string_view time_text);

// A record of a relay datagram: three non-empty lines, the third not read.
struct Record {
  std::string_view nickname;
  std::string_view position;
};
// Every whole record of `datagram`, in order; lines left over at the end are not a record.
std::vector<Record> records_of(std::string_view datagram);

// Reads "x,y,z" with at most two decimals into hundredths of x and y.
bool position_hundredths(std::string_view line, long long& x, long long& y);

}  // namespace quendrith::load
