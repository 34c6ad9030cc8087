// The threads that run account requests (password hashing and database work) off the game
// server's I/O thread, fed from a bounded JobQueue. Every method may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "job_queue.hpp"

namespace quendrith::server {

class AccountWorkers {
 public:
  AccountWorkers(std::size_t threads, JobQueue::Limits limits);
  ~AccountWorkers();
  AccountWorkers(const AccountWorkers&) = delete;
  AccountWorkers& operator=(const AccountWorkers&) = delete;

  // `job.then` runs after the job has stopped counting against its host, so that whatever it
  // hands back cannot overtake the host's next request.
  std::variant<JobQueue::Ticket, JobQueue::Refusal> submit(const std::string& host,
                                                           JobQueue::Job job);
  // True when the job was taken out before it started: it never runs.
  bool cancel(JobQueue::Ticket ticket);
  // Drops the waiting jobs, lets the running ones finish and joins the threads.
  void stop();

 private:
  static constexpr std::chrono::seconds kKeepHashMemory{30};
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  JobQueue queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quendrith::server
