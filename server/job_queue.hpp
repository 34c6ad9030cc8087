// The queue in front of the account workers (password hashing, database writes): bounded, with
// a share per client host, and a job whose connection has gone can be taken out before it runs.
// Not thread-safe: AccountWorkers uses it under its lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

namespace quendrith::server {

class JobQueue {
 public:
  struct Limits {
    std::size_t capacity;  // jobs waiting, those running not counted
    std::size_t per_host;  // jobs waiting or running for one host; 0: no share
  };
  using Ticket = std::uint64_t;
  enum class Refusal { full, host_busy };
  struct Job {
    std::function<void()> run;   // on a worker
    std::function<void()> then;  // on the same worker, once the job no longer counts
  };
  struct Taken {
    Ticket ticket;
    std::string host;
    Job job;
  };

  explicit JobQueue(Limits limits) : limits_(limits) {}

  std::variant<Ticket, Refusal> push(const std::string& host, Job job);
  // Takes out a job that has not started; false once it has been popped.
  bool cancel(Ticket ticket);
  // The oldest job. It counts against its host until finished() is called for it.
  std::optional<Taken> pop();
  void finished(const std::string& host);
  // Drops every waiting job.
  void clear();

  std::size_t waiting() const { return waiting_.size(); }
  std::size_t running() const { return running_; }

 private:
  struct Item {
    std::string host;
    Job job;
  };
  void release(const std::string& host);

  Limits limits_;
  Ticket next_ = 1;
  std::map<Ticket, Item> waiting_;  // tickets grow, so this is oldest first
  std::unordered_map<std::string, std::size_t> per_host_;
  std::size_t running_ = 0;
};

}  // namespace quendrith::server
