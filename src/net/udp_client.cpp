/*
 * Runs asio's asynchronous UDP operations on one background thread. Open, SendTo, Receive and
 * Close post their work to io_, so the socket needs no lock of its own. Posted sends and receives
 * carry a shared_ptr to the client, which keeps it alive until they complete. Open has to come
 * before the first SendTo or Receive, which fail on a socket that is not open.
 */
#include "net/udp_client.hpp"

#include <asio/ip/address.hpp>
#include <asio/post.hpp>

#include <utility>

namespace q {

namespace {
constexpr std::size_t kLargestDatagram = 65536;
}

UdpClient::UdpClient()
    : work_(asio::make_work_guard(io_)), socket_(io_), buffer_(kLargestDatagram) {}

std::shared_ptr<UdpClient> UdpClient::Create() {
  std::shared_ptr<UdpClient> client(new UdpClient());
  // The thread takes a raw pointer because a shared one would keep the client alive for as long as
  // run() lasts; work_ keeps run() from returning while nothing is queued.
  client->thread_ = std::thread([raw = client.get()] { raw->io_.run(); });
  return client;
}

UdpClient::~UdpClient() {
  Close();
}

void UdpClient::Open(asio::ip::udp protocol) {
  asio::post(io_, [this, protocol] {
    std::error_code ignored;
    if (!closed_) socket_.open(protocol, ignored);
  });
}

void UdpClient::SendTo(std::string datagram, const Endpoint& to, SendHandler done) {
  if (closed_) return;
  asio::post(io_, [self = shared_from_this(), datagram = std::move(datagram), to,
                   done = std::move(done)]() mutable {
    // asio does not copy the bytes behind a buffer, so the completion handler shares ownership of
    // them until the send is over.
    auto bytes = std::make_shared<std::string>(std::move(datagram));
    self->socket_.async_send_to(
        asio::buffer(*bytes), to,
        [self, bytes, done = std::move(done)](const std::error_code& error, std::size_t sent) {
          if (done) done(self, error, sent);
        });
  });
}

void UdpClient::Receive(ReceiveHandler done) {
  if (closed_) return;
  asio::post(io_, [self = shared_from_this(), done = std::move(done)]() mutable {
    self->socket_.async_receive_from(
        asio::buffer(self->buffer_), self->from_,
        [self, done = std::move(done)](const std::error_code& error, std::size_t size) {
          done(error, std::string_view(self->buffer_.data(), error ? 0 : size), self->from_);
        });
  });
}

void UdpClient::Close() {
  std::lock_guard lock(closeMutex_);
  // A second caller waits here until the first has joined the thread, then finds it no longer
  // joinable and returns.
  if (closed_.exchange(true) && !thread_.joinable()) return;
  asio::post(io_, [this] {
    std::error_code ignored;
    socket_.close(ignored);
    work_.reset();
  });
  // The I/O thread runs the cancelled completions and then returns.
  if (thread_.joinable()) thread_.join();
}

std::optional<UdpClient::Endpoint> UdpClient::EndpointOf(const std::string& ip, int port) {
  // Checked before the cast below, which would turn 65537 into port 1.
  if (port < 1 || port > 65535) return std::nullopt;
  std::error_code error;
  const auto address = asio::ip::make_address(ip, error);
  if (error) return std::nullopt;
  return Endpoint(address, static_cast<unsigned short>(port));
}

}  // namespace q
