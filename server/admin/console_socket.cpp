/*
 * Listens on a Unix socket, checks who connected, reads one request line, passes it to the handler
 * and writes one reply line before closing. The constructor prepares the folder and binds; start()
 * begins an accept loop that re-arms itself. A connection lives through the shared pointers held
 * by its pending operations and by the handler's reply callback. Its state has no lock, so replies
 * must be made on the I/O thread.
 */
#include "admin/console_socket.hpp"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <asio/post.hpp>
#include <asio/read_until.hpp>
#include <asio/steady_timer.hpp>
#include <asio/streambuf.hpp>
#include <asio/write.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "log.hpp"

namespace quendrith::server {
namespace {

using Local = asio::local::stream_protocol;

std::string mode_text(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%03o", static_cast<unsigned>(mode & 0777));
  return text;
}

// The folder holds the only way in: it must be ours and closed to everyone else.
void prepare_folder(const std::filesystem::path& folder) {
  // A bare file name has an empty parent path, which means the current directory.
  const std::string name = folder.empty() ? "." : folder.string();
  // A folder that already exists is no error here; the checks below decide whether it will do.
  if (::mkdir(name.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot make the console folder " + name + ": " +
                             std::strerror(errno));
  }
  struct stat st {};
  // lstat does not follow a symbolic link, so a link to a folder is refused as well.
  if (::lstat(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    throw std::runtime_error("the console folder " + name + " is not a folder");
  }
  if (st.st_uid != ::geteuid()) {
    throw std::runtime_error("the console folder " + name + " belongs to another user");
  }
  // Any group or other bit is refused: 0750 & 077 leaves 050, while 0700 leaves 0.
  if ((st.st_mode & 077) != 0) {
    throw std::runtime_error("the console folder " + name + " has mode " + mode_text(st.st_mode) +
                             ": others could reach the console; chmod 700 it");
  }
}

// A socket file left by a server that is gone is removed; one that answers is another server's.
void clear_stale_socket(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (!S_ISSOCK(st.st_mode)) {
    throw std::runtime_error("console socket " + path + " exists and is not a socket");
  }
  asio::io_context probe_io;
  Local::socket probe(probe_io);
  std::error_code error;
  // Connecting tells the two cases apart: a listening server takes the connection, a leftover file
  // refuses it. The leftover has to go because bind fails on a path that exists.
  probe.connect(Local::endpoint(path), error);
  if (!error) throw std::runtime_error("another server is using the console socket " + path);
  ::unlink(path.c_str());
}

std::string user_name(uid_t uid) {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  // For an unknown uid the call can return 0 with found still null, so both are tested. pw_name
  // points into buffer and is copied out by the return.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    return found->pw_name;
  }
  return "uid " + std::to_string(uid);
}

}  // namespace

class ConsoleSocket::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(ConsoleSocket& owner, Local::socket socket)
      : owner_(owner),
        open_(owner.open_),
        socket_(std::move(socket)),
        timer_(owner.io_),
        input_(console::kMaxRequest) {
    // Counted from construction to destruction, so a connection still waiting for its handler's
    // reply keeps its slot.
    ++*open_;
  }
  ~Connection() { --*open_; }

  // The object must already be owned by a shared_ptr, because the callbacks take theirs from it;
  // the constructor could not do this. Returning before an operation is started drops the last
  // owner and closes the socket.
  void start() {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket_.native_handle(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
      log_warn("console: cannot tell who connected; closed");
      return;
    }
    caller_ = {credentials.uid, credentials.pid, user_name(credentials.uid)};
    if (credentials.uid != ::geteuid() && credentials.uid != 0) {
      log_event(LogLevel::warn, "admin.refused",
                "console: refused " + printable(caller_.user) + " (uid " +
                    std::to_string(caller_.uid) + ", pid " + std::to_string(caller_.pid) +
                    "): only the server's user and root may use it",
                {{"user", printable(caller_.user)},
                 {"uid", static_cast<std::int64_t>(caller_.uid)},
                 {"pid", static_cast<std::int64_t>(caller_.pid)}});
      respond({console::kUnreachable, "not allowed: only the server's user and root may use it"});
      return;
    }
    timer_.expires_after(std::chrono::seconds(10));
    // A weak pointer, so that the waiting timer does not keep a finished connection alive.
    timer_.async_wait([weak = weak_from_this()](const std::error_code& error) {
      if (const auto self = weak.lock(); self && !error) self->socket_.close();
    });
    asio::async_read_until(
        socket_, input_, '\n',
        [self = shared_from_this()](const std::error_code& error, std::size_t n) {
          self->on_request(error, n);
        });
  }

 private:
  void on_request(const std::error_code& error, std::size_t size) {
    if (error) {
      // input_ holds at most kMaxRequest bytes, and async_read_until reports not_found when it is
      // full without a newline. Other errors end the connection without a reply.
      if (error == asio::error::not_found) {
        respond({console::kUsage, "the request is too long"});
      }
      return;
    }
    // The read may have taken in bytes past the newline; size counts only up to and including it.
    std::string line(asio::buffers_begin(input_.data()),
                     asio::buffers_begin(input_.data()) + static_cast<std::ptrdiff_t>(size));
    auto argv = console::read_request(line);
    if (!argv) {
      respond({console::kUsage, "not a console request"});
      return;
    }
    // std::function may copy its callable, so the copies share one Hold, and only the last to go
    // releases the connection. A handler that drops the callback unused closes the connection
    // without a reply.
    auto hold = std::make_shared<Hold>(shared_from_this(), owner_.io_);
    owner_.handler_(caller_, std::move(*argv), [hold = std::move(hold)](console::Reply reply) {
      hold->connection->respond(std::move(reply));
    });
  }

  // The handler may keep the reply, and drop it, on a thread of its own (the chat session's):
  // the last hold on the connection goes back to the I/O thread, where the connection ends.
  struct Hold {
    Hold(std::shared_ptr<Connection> held, asio::io_context& context)
        : connection(std::move(held)), io(context) {}
    ~Hold() {
      asio::post(io, [c = std::move(connection)] {});
    }
    std::shared_ptr<Connection> connection;
    // The context must outlive every copy of the reply callback, since ~Hold posts to it.
    asio::io_context& io;
  };

  void respond(console::Reply reply) {
    // One connection carries one reply, so a later call is ignored.
    if (responded_) return;
    responded_ = true;
    timer_.expires_after(std::chrono::seconds(10));
    // async_write does not copy the bytes, so they stay in a member until it completes.
    output_ = console::reply_line(reply);
    asio::async_write(socket_, asio::buffer(output_),
                      [self = shared_from_this()](const std::error_code&, std::size_t) {
                        // Sent or failed, the connection ends the same way; the error_code forms
                        // keep a socket that is already closed from throwing.
                        std::error_code ignored;
                        self->socket_.shutdown(Local::socket::shutdown_both, ignored);
                        self->socket_.close(ignored);
                        self->timer_.cancel();
                      });
  }

  ConsoleSocket& owner_;
  std::shared_ptr<std::size_t> open_;
  Local::socket socket_;
  asio::steady_timer timer_;
  asio::streambuf input_;
  std::string output_;
  Caller caller_;
  bool responded_ = false;
};

ConsoleSocket::ConsoleSocket(asio::io_context& io, std::string path, Handler handler)
    : io_(io), path_(std::move(path)), handler_(std::move(handler)), acceptor_(io) {
  // A path as long as sun_path is refused too, which leaves room for the terminating null.
  if (path_.size() >= sizeof(sockaddr_un{}.sun_path)) {
    throw std::runtime_error("console socket path " + path_ + " is too long for a socket");
  }
  // The folder is checked before bind creates the file, so the file is already out of others'
  // reach before its own mode is set.
  prepare_folder(std::filesystem::path(path_).parent_path());
  clear_stale_socket(path_);
  acceptor_.open(Local());
  acceptor_.bind(Local::endpoint(path_));
  // The folder already keeps others out; the file's own mode says so too.
  if (::chmod(path_.c_str(), 0600) != 0) {
    throw std::runtime_error("cannot restrict console socket " + path_ + ": " +
                             std::strerror(errno));
  }
  // Until this call connections are refused, so none arrives before the mode is set.
  acceptor_.listen();
}

ConsoleSocket::~ConsoleSocket() {
  stop();
}

void ConsoleSocket::start() {
  accept();
}

void ConsoleSocket::stop() {
  // stop() may be called before the destructor calls it again; a second unlink could remove a
  // socket file that another server has bound since.
  if (stopped_) return;
  stopped_ = true;
  std::error_code ignored;
  acceptor_.close(ignored);
  ::unlink(path_.c_str());
}

void ConsoleSocket::accept() {
  acceptor_.async_accept([this](const std::error_code& error, Local::socket socket) {
    // Closing the acceptor ends the pending accept with operation_aborted, and the loop stops
    // here. After other errors it goes on accepting.
    if (stopped_ || error == asio::error::operation_aborted) return;
    if (!error) {
      // With eight open, the ninth is closed without a reply when socket goes out of scope.
      if (*open_ >= kMaxConnections) {
        log_warn("console: " + std::to_string(*open_) + " requests under way; one more refused");
      } else {
        std::make_shared<Connection>(*this, std::move(socket))->start();
      }
    }
    accept();
  });
}

}  // namespace quendrith::server
