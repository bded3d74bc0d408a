#include "corba/live_objects.h"

#include <charconv>
#include <utility>

namespace dravel::corba {
namespace {

// Splits "host:port" or "[host]:port"; a peer without a port ("local", "")
// keeps its text as the host and port 0.
void SplitPeer(const std::string& peer, LiveObjectStatus& status) {
  const std::size_t colon = peer.rfind(':');
  int port = 0;
  if (colon == std::string::npos || peer.back() == ']' ||
      std::from_chars(peer.data() + colon + 1, peer.data() + peer.size(), port).ec != std::errc()) {
    status.client_host = peer;
    return;
  }
  std::string host = peer.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  status.client_host = std::move(host);
  status.client_port = port;
}

}  // namespace

void LiveObjects::Add(ConnectionTracker::ObjectKey key, const std::string& peer) {
  LiveObjectStatus status;
  status.object = key;
  status.created_at = std::chrono::system_clock::now();
  SplitPeer(peer, status);
  std::scoped_lock lock(mu_);
  objects_[key] = std::move(status);
}

void LiveObjects::Remove(ConnectionTracker::ObjectKey key) {
  std::scoped_lock lock(mu_);
  objects_.erase(key);
}

void LiveObjects::CountCall(ConnectionTracker::ObjectKey key, std::string open_query_provider) {
  const auto now = std::chrono::system_clock::now();
  std::scoped_lock lock(mu_);
  const auto found = objects_.find(key);
  if (found == objects_.end()) return;
  ++found->second.calls;
  found->second.last_call_at = now;
  found->second.open_query_provider = std::move(open_query_provider);
}

std::vector<LiveObjectStatus> LiveObjects::Snapshot() const {
  std::scoped_lock lock(mu_);
  std::vector<LiveObjectStatus> all;
  all.reserve(objects_.size());
  for (const auto& [key, status] : objects_) all.push_back(status);
  return all;
}

}  // namespace dravel::corba
