/*
 * Keeps jobs waiting in ticket order and counts, per host, those waiting or running. push() raises
 * a host's count, and cancel(), clear() or finished() lowers it. pop() leaves it alone, so a
 * popped job holds its share until finished() is called with the same host.
 */
#include "job_queue.hpp"

namespace quendrith::server {

std::variant<JobQueue::Ticket, JobQueue::Refusal> JobQueue::push(const std::string& host, Job job) {
  if (waiting_.size() >= limits_.capacity) return Refusal::full;
  auto& count = per_host_[host];
  // A refusal here leaves no zero entry behind, since the count is then at least 1.
  if (limits_.per_host != 0 && count >= limits_.per_host) return Refusal::host_busy;
  ++count;
  const Ticket ticket = next_++;
  waiting_.emplace(ticket, Item{host, std::move(job)});
  return ticket;
}

bool JobQueue::cancel(Ticket ticket) {
  const auto it = waiting_.find(ticket);
  if (it == waiting_.end()) return false;
  // The host string lives in the entry, so its share is released before the erase.
  release(it->second.host);
  waiting_.erase(it);
  return true;
}

std::optional<JobQueue::Taken> JobQueue::pop() {
  if (waiting_.empty()) return std::nullopt;
  auto node = waiting_.extract(waiting_.begin());
  ++running_;
  return Taken{node.key(), std::move(node.mapped().host), std::move(node.mapped().job)};
}

void JobQueue::finished(const std::string& host) {
  if (running_ > 0) --running_;
  release(host);
}

void JobQueue::clear() {
  for (const auto& [ticket, item] : waiting_) release(item.host);
  waiting_.clear();
}

void JobQueue::release(const std::string& host) {
  const auto it = per_host_.find(host);
  if (it == per_host_.end()) return;
  if (--it->second == 0) per_host_.erase(it);
}

}  // namespace quendrith::server
