/*
 * Runs one UDP socket on an I/O thread of its own: Create starts the thread, the socket calls post
 * their work to it, and Close ends and joins it. Send and receive completions run on that thread
 * too and hold a shared_ptr to the client, so it outlives them. ReceivedDatagrams is a bounded
 * queue behind a mutex, so one thread can push while another collects.
 */
#include "world/movement/udp_client.hpp"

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
  // The thread gets a raw pointer: a shared_ptr held here would keep the client alive while the
  // thread ran, so the destructor could not come to stop it.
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
    // asio does not copy the payload, so the completion handler shares ownership of it until the
    // send is done.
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
    // Each receive fills the same buffer, so the view passed to done holds only until the next
    // receive starts.
    self->socket_.async_receive_from(
        asio::buffer(self->buffer_), self->from_,
        [self, done = std::move(done)](const std::error_code& error, std::size_t size) {
          done(error, std::string_view(self->buffer_.data(), error ? 0 : size), self->from_);
        });
  });
}

void UdpClient::Close() {
  std::lock_guard lock(closeMutex_);
  if (closed_.exchange(true) && !thread_.joinable()) return;
  asio::post(io_, [this] {
    std::error_code ignored;
    socket_.close(ignored);
    work_.reset();
  });
  // The I/O thread runs the cancelled completions and then returns.
  if (thread_.joinable()) thread_.join();
}

void ReceivedDatagrams::Push(std::string datagram) {
  std::lock_guard lock(mutex_);
  bytes_ += datagram.size();
  kept_.push_back(std::move(datagram));
  // The newest datagram stays even when it alone exceeds kMaxBytes.
  while (kept_.size() > 1 && (kept_.size() > kMaxDatagrams || bytes_ > kMaxBytes)) {
    bytes_ -= kept_.front().size();
    kept_.pop_front();
    ++dropped_;
  }
}

std::vector<std::string> ReceivedDatagrams::TakeAll() {
  std::deque<std::string> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(kept_);
    bytes_ = 0;
  }
  return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

std::size_t ReceivedDatagrams::TakeDropped() {
  std::lock_guard lock(mutex_);
  return std::exchange(dropped_, 0);
}

}  // namespace q
