/*
 * Loads the chat secret by opening the file and checking and decoding it through that one
 * descriptor. When there is none, it makes one and goes round again to read it back. The creator
 * never returns the bytes it generated itself, so a process that lost the race picks up the
 * winner's secret like any other reader. Every failure leaves through fail as an exception.
 */
#include "chat_secret.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "password.hpp"

namespace quendrith::server {
namespace {

constexpr std::size_t kHexDigits = 2 * std::tuple_size_v<ChatSecret>;

// Must stay noreturn: load_or_create_chat_secret ends in a call to it, with no return value after.
[[noreturn]] void fail(const std::string& path, const std::string& what) {
  throw std::runtime_error("chat secret " + path + ": " + what);
}

std::string errno_text() {
  return std::strerror(errno);
}

// Closes the descriptor on every way out, including the exceptions fail throws. Copying is deleted
// because two owners would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Writes a fresh secret to a private temporary file and links it into place, so that a reader
// never sees a half-written file and a concurrent creator's secret wins if it was first.
void create(const std::string& path) {
  ChatSecret secret{};
  randombytes_buf(secret.data(), secret.size());
  char hex[kHexDigits + 1];
  sodium_bin2hex(hex, sizeof hex, secret.data(), secret.size());
  sodium_memzero(secret.data(), secret.size());
  std::string text(hex, kHexDigits);
  sodium_memzero(hex, sizeof hex);
  text += '\n';

  std::string temp = path + ".new-XXXXXX";
  const int raw = mkostemp(temp.data(), O_CLOEXEC);
  if (raw < 0) fail(path, "cannot create it: " + errno_text());
  Fd fd(raw);
  // The order matters: the mode is narrowed before the content goes in, and the content is flushed
  // before link gives it its final name. A short write counts as a failure.
  bool written = fchmod(fd.get(), S_IRUSR | S_IWUSR) == 0 &&
                 write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                 fsync(fd.get()) == 0;
  sodium_memzero(text.data(), text.size());
  // Kept because unlink may overwrite errno before the message is built.
  const int saved = errno;
  if (!written) {
    unlink(temp.c_str());
    errno = saved;
    fail(path, "cannot write it: " + errno_text());
  }
  // link refuses an existing name where rename would replace it, so EEXIST means another process
  // was first and counts as success.
  const bool linked = link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST;
  const int link_errno = errno;
  unlink(temp.c_str());
  if (!linked) {
    errno = link_errno;
    fail(path, "cannot create it: " + errno_text());
  }
}

ChatSecret read_secret(const std::string& path, int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) fail(path, "cannot read it: " + errno_text());
  if (!S_ISREG(info.st_mode)) fail(path, "not a regular file");
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    fail(path, "group or others may access it; allow the owner only (chmod 600)");
  }
  // Room for 64 digits, CR, LF and one byte more. That 67th byte shows up a longer file, which the
  // length check then refuses.
  char buffer[kHexDigits + 3];
  std::size_t size = 0;
  while (size < sizeof buffer) {
    const ssize_t n = read(fd, buffer + size, sizeof buffer - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path, "cannot read it: " + errno_text());
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  std::string_view text(buffer, size);
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  ChatSecret secret{};
  std::size_t decoded = 0;
  const char* end = nullptr;
  // Given an end pointer, sodium_hex2bin stops at a foreign character without failing, so the end
  // has to be compared too.
  const bool ok = text.size() == kHexDigits &&
                  sodium_hex2bin(secret.data(), secret.size(), text.data(), text.size(), nullptr,
                                 &decoded, &end) == 0 &&
                  decoded == secret.size() && end == text.data() + text.size();
  sodium_memzero(buffer, sizeof buffer);
  if (!ok) fail(path, "it must hold exactly 64 hex digits");
  return secret;
}

}  // namespace

ChatSecret load_or_create_chat_secret(const std::string& path) {
  init_crypto();
  // The first pass may find nothing and create the file; the second reads it.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int raw = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (raw >= 0) {
      Fd fd(raw);
      return read_secret(path, fd.get());
    }
    if (errno == ELOOP) fail(path, "is a symbolic link");
    if (errno != ENOENT) fail(path, "cannot open it: " + errno_text());
    create(path);
  }
  fail(path, "vanished while it was being created");
}

}  // namespace quendrith::server
