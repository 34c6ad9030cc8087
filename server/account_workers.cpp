/*
 * Runs queued jobs on a fixed set of threads. Submitting puts a job in the queue and wakes one
 * thread, the thread loop takes jobs out and runs them, and stopping empties the queue and joins
 * the threads. One mutex guards the queue and the stopping flag; it is released while a job's own
 * code runs, so jobs can run side by side.
 */
#include "account_workers.hpp"

#include <pthread.h>

#include <algorithm>

#include "password.hpp"

namespace quendrith::server {

AccountWorkers::AccountWorkers(std::size_t threads, JobQueue::Limits limits) : queue_(limits) {
  // A count of 0 still gives one thread, or no queued job would ever run.
  threads = std::max<std::size_t>(1, threads);
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

AccountWorkers::~AccountWorkers() {
  stop();
}

std::variant<JobQueue::Ticket, JobQueue::Refusal> AccountWorkers::submit(const std::string& host,
                                                                         JobQueue::Job job) {
  std::variant<JobQueue::Ticket, JobQueue::Refusal> result = JobQueue::Refusal::full;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return result;
    result = queue_.push(host, std::move(job));
  }
  if (std::holds_alternative<JobQueue::Ticket>(result)) wake_.notify_one();
  return result;
}

bool AccountWorkers::cancel(JobQueue::Ticket ticket) {
  std::lock_guard lock(mutex_);
  return queue_.cancel(ticket);
}

void AccountWorkers::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

void AccountWorkers::work() {
  pthread_setname_np(pthread_self(), "hash");
  // Each hash works in this thread's own 64 MiB, kept while requests come and given back once
  // none has come for a while.
  ReusedHashMemory memory;
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto ready = [this] { return stopping_ || queue_.waiting() > 0; };
    // False means the whole period passed with no job and no stop. The memory is released without
    // the lock, and the second wait tests the condition before sleeping, so a job queued meanwhile
    // is not missed.
    if (!wake_.wait_for(lock, kKeepHashMemory, ready)) {
      lock.unlock();
      memory.release();
      lock.lock();
      wake_.wait(lock, ready);
    }
    if (stopping_) return;
    auto taken = queue_.pop();
    lock.unlock();
    taken->job.run();
    taken->job.run = nullptr;  // what it held (a password among it) goes before the next job
    lock.lock();
    queue_.finished(taken->host);
    lock.unlock();
    if (taken->job.then) taken->job.then();
    // Destroyed while unlocked, so destructors of whatever the job captured do not run under the
    // mutex.
    taken.reset();
    lock.lock();
  }
}

}  // namespace quendrith::server
