#include "dezova/feeds/nws_points.hpp"

#include <fmt/format.h>

#include <exception>
#include <optional>

#include "dezova/feeds/feed.hpp"

namespace dezova {

std::string nws_points_url(double lat, double lon) {
  return fmt::format("{}/points/{},{}", service::kNwsApi, number_text_fixed(lat, 4), number_text_fixed(lon, 4));
}

base::Result<std::string> NwsPointLookup::text(const base::HttpClient& client, double lat, double lon) {
  const std::string url = nws_points_url(lat, lon);
  std::promise<base::Result<std::string>> asked;
  std::optional<std::shared_future<base::Result<std::string>>> waiting;
  {
    std::lock_guard lock(mutex_);
    const auto held = points_.find(url);
    // A clock that went back keeps the answer, as the point windows' caches do.
    if (held != points_.end() && (!held->second.arrived || clock_.now() - *held->second.arrived < keep_)) {
      waiting = held->second.reply;
    } else {
      points_[url] = Entry{asked.get_future().share(), std::nullopt};
    }
  }
  // Kept, or another reader's request in flight: its answer, when it comes.
  if (waiting) return waiting->get();
  base::Result<std::string> reply = base::fail("the point's metadata was not read");
  try {
    reply = fetch_nws_text(client, url);
  } catch (const std::exception& e) {
    // Those waiting must never wait for ever.
    reply = base::fail(e.what());
  }
  asked.set_value(reply);
  std::lock_guard lock(mutex_);
  const auto held = points_.find(url);
  if (held != points_.end() && !held->second.arrived) {
    if (reply) {
      held->second.arrived = clock_.now();
      trim_locked();
    } else {
      points_.erase(held);
    }
  }
  return reply;
}

void NwsPointLookup::trim_locked() {
  while (points_.size() > kMaxPoints) {
    auto oldest = points_.end();
    for (auto it = points_.begin(); it != points_.end(); ++it)
      if (it->second.arrived && (oldest == points_.end() || *it->second.arrived < *oldest->second.arrived))
        oldest = it;
    if (oldest == points_.end()) return;  // every one still asked
    points_.erase(oldest);
  }
}

}  // namespace dezova
