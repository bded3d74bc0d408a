/*
 * Keeps a map from object key to a shared entry, with one lock for the map and another inside each
 * entry for its counters. Add fills an entry and hands it out, so calls can be counted on it
 * directly or looked up by key. Snapshot holds both locks at once, the map's first and then an
 * entry's; code that took them in the opposite order could deadlock with it.
 */
#include "corba/live_objects.h"

#include <charconv>
#include <utility>

namespace dravel::corba {
namespace {

// Splits "host:port" or "[host]:port"; a peer without a port ("local", "")
// keeps its text as the host and port 0.
void SplitPeer(const std::string& peer, LiveObjectStatus& status) {
  // The last colon counts, since an IPv6 host has colons of its own: "[::1]:5905" gives host "::1"
  // and port 5905, while "[::1]" ends in a bracket and is kept whole.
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

std::shared_ptr<LiveObjects::Entry> LiveObjects::Add(ConnectionTracker::ObjectKey key, const std::string& peer) {
  auto entry = std::make_shared<Entry>();
  entry->status_.object = key;
  entry->status_.created_at = std::chrono::system_clock::now();
  SplitPeer(peer, entry->status_);
  std::scoped_lock lock(mu_);
  // A key that is already present gets the new entry in place of the old one.
  objects_[key] = entry;
  return entry;
}

void LiveObjects::Remove(ConnectionTracker::ObjectKey key) {
  std::scoped_lock lock(mu_);
  objects_.erase(key);
}

void LiveObjects::Entry::CountCall(std::string_view open_query_provider) {
  const auto now = std::chrono::system_clock::now();
  std::scoped_lock lock(mu_);
  ++status_.calls;
  status_.last_call_at = now;
  // Mostly the same name as after the call before: no copy then.
  if (status_.open_query_provider != open_query_provider) status_.open_query_provider = open_query_provider;
}

void LiveObjects::CountCall(ConnectionTracker::ObjectKey key, std::string_view open_query_provider) {
  std::shared_ptr<Entry> entry;
  {
    std::scoped_lock lock(mu_);
    const auto found = objects_.find(key);
    if (found == objects_.end()) return;
    // The shared pointer keeps the entry alive if Remove erases it once the map's lock is
    // released.
    entry = found->second;
  }
  entry->CountCall(open_query_provider);
}

std::vector<LiveObjectStatus> LiveObjects::Snapshot() const {
  std::scoped_lock lock(mu_);
  std::vector<LiveObjectStatus> all;
  all.reserve(objects_.size());
  for (const auto& [key, entry] : objects_) {
    std::scoped_lock entry_lock(entry->mu_);
    all.push_back(entry->status_);
  }
  return all;
}

}  // namespace dravel::corba
