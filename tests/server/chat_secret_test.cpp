/*
 * Checks how the chat secret file is created, read back and refused, working on real files in
 * temporary directories. The helpers write a file with an exact mode and turn a thrown refusal
 * into its message, so the tests can look for the reason in the text. Creation is tried both by a
 * single caller and by several threads racing for one path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "chat_secret.hpp"
#include "server_process.hpp"

namespace quendrith::server {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text, mode_t mode) {
  // The temporary stream is closed at the end of this statement, so the text is on file before the
  // mode changes. Setting the mode with chmod makes it exact whatever the umask.
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
}

// The message of the exception `load_or_create_chat_secret(path)` throws ("" when none).
std::string refusal(const std::string& path) {
  // Only runtime errors become a message; an exception of another type escapes and fails the
  // calling test.
  try {
    load_or_create_chat_secret(path);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(ChatSecret, MadeOwnerOnlyOnFirstStartAndReadBackAfter) {
  testkit::TempDir dir;
  const std::string path = dir.file("chat.secret");
  const ChatSecret made = load_or_create_chat_secret(path);
  EXPECT_NE(made, ChatSecret{});

  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string text = read_file(path);
  // 32 bytes make 64 lower-case hex digits, and a newline brings the size to 65; the first
  // character that is not a digit is therefore at index 64.
  ASSERT_EQ(text.size(), 65u);
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), 64u);
  EXPECT_EQ(load_or_create_chat_secret(path), made);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1)
      << "no temporary file left behind";

  testkit::TempDir other;
  EXPECT_NE(load_or_create_chat_secret(other.file("chat.secret")), made);
}

TEST(ChatSecret, ReadsAnOperatorsFileAndAgreesWithConcurrentCreators) {
  testkit::TempDir dir;
  const std::string given = dir.file("given");
  // 62 zeros and "A1" are 64 digits: 31 zero bytes, then 0xa1 at index 31. Upper-case digits and a
  // CRLF ending are thus accepted too.
  write_file(given, std::string(62, '0') + "A1\r\n", 0600);
  ChatSecret expected{};
  expected[31] = 0xa1;
  EXPECT_EQ(load_or_create_chat_secret(given), expected);

  const std::string raced = dir.file("raced");
  // Sized before the threads start, so the references they hold stay valid and each thread writes
  // its own element. Whichever thread creates the file, all must return the same secret.
  std::vector<ChatSecret> seen(8);
  std::vector<std::thread> threads;
  for (auto& s : seen)
    threads.emplace_back([&s, &raced] { s = load_or_create_chat_secret(raced); });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, seen[0]);
}

TEST(ChatSecret, RefusesFilesThatAreOpenOrBroken) {
  testkit::TempDir dir;
  const std::string digits(64, 'b');
  struct Case {
    const char* name;
    std::string content;
    mode_t mode;
    const char* reason;
  };
  // The first two files hold a valid secret, so only their mode can be the cause; the others have
  // mode 0600, so only their content can.
  const Case cases[] = {
      {"group-readable", digits + "\n", 0640, "group or others"},
      {"world-readable", digits + "\n", 0604, "group or others"},
      {"short", std::string(63, 'b') + "\n", 0600, "64 hex digits"},
      {"long", digits + "b\n", 0600, "64 hex digits"},
      {"not hex", std::string(63, 'b') + "g\n", 0600, "64 hex digits"},
      {"empty", "", 0600, "64 hex digits"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.file(c.name);
    write_file(path, c.content, c.mode);
    const std::string message = refusal(path);
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
    // The 16-digit prefix occurs in every non-empty case, including the short one, so a message
    // that quoted the file would be caught.
    EXPECT_EQ(message.find(digits.substr(0, 16)), std::string::npos) << "content in the message";
  }

  const std::string target = dir.file("target");
  write_file(target, digits + "\n", 0600);
  // The target is a valid owner-only secret, so it is the link itself that gets refused.
  ASSERT_EQ(symlink(target.c_str(), dir.file("link").c_str()), 0);
  EXPECT_NE(refusal(dir.file("link")).find("symbolic link"), std::string::npos);
  EXPECT_NE(refusal(dir.path()).find("not a regular file"), std::string::npos);
  EXPECT_NE(refusal(dir.file("missing/chat.secret")).find("cannot create"), std::string::npos);
}

}  // namespace
}  // namespace quendrith::server
