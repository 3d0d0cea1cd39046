// The lightning feed: polls of the GOES buckets, the quarter-hour window and
// the merge of a background poll into the window's shared feed.

#include <algorithm>

#include <fmt/core.h>

#include "base/log.hpp"
#include "dezova/feeds/lightning/glm.hpp"

namespace dezova {
namespace {

void sort_by_time(std::deque<GlmFlash>& flashes) {
  std::stable_sort(flashes.begin(), flashes.end(),
                   [](const GlmFlash& a, const GlmFlash& b) { return a.time < b.time; });
}

GlmTime now_of(const base::Clock& clock) {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(clock.now());
}

}  // namespace

GlmFeed new_glm_feed(bool goes_west) {
  GlmFeed feed;
  if (goes_west) feed.buckets.emplace_back(glm_bucket::kGoesWest);
  return feed;
}

void prune_time_window(GlmFeed& feed, GlmTime now) {
  // Sorted queue: flashes behind a young one are not looked at.
  while (!feed.flashes.empty() && std::chrono::nanoseconds(now - feed.flashes.front().time) > feed.window)
    feed.flashes.pop_front();
}

base::Result<std::size_t> fetch_glm_flashes(GlmFeed& feed, const base::HttpClient& client,
                                            const base::Clock& clock) {
  const GlmTime now = now_of(clock);
  std::size_t read = 0;
  std::optional<std::string> listing_error;
  for (const auto& bucket : feed.buckets) {
    std::optional<std::string> last;
    if (auto it = feed.last_keys.find(bucket); it != feed.last_keys.end()) last = it->second;
    auto keys = choose_glm_keys(client, bucket, now, last);
    if (!keys) {
      // The other buckets still give what they have.
      if (!listing_error) listing_error = fmt::format("glm listing {}: {}", bucket, keys.error());
      continue;
    }
    for (const auto& key : *keys) {
      auto response = client.get(fmt::format("{}/{}", bucket, key));
      if (!response) {
        // A body that broke off ends the poll; what came before stays in the feed.
        if (base::is_body_read_error(response.error())) return base::fail(response.error());
        // Not recorded, so the next poll offers the key again.
        base::log_warn(kGlmLogTarget, "glm: {}: {}", key, response.error());
        if (!feed.file_failure) feed.file_failure = response.error();
        continue;
      }
      if (auto status = base::http_status_error(*response, fmt::format("{}/{}", bucket, key))) {
        base::log_warn(kGlmLogTarget, "glm: {}: {}", key, *status);
        if (!feed.file_failure) feed.file_failure = *status;
        continue;
      }
      ++feed.files_fetched;
      const auto& body = response->body;
      auto flashes = read_glm_flash_variables(std::vector<std::uint8_t>(body.begin(), body.end()));
      if (!flashes) {
        base::log_warn(kGlmLogTarget, "glm decode {}: {}", key, flashes.error());
      } else {
        read += flashes->size();
        feed.flashes.insert(feed.flashes.end(), flashes->begin(), flashes->end());
      }
      // A file that does not decode is not fetched again either.
      feed.last_keys[bucket] = key;
    }
  }
  sort_by_time(feed.flashes);
  prune_time_window(feed, now);
  if (listing_error) return base::fail(*listing_error);
  return read;
}

void merge_glm_feed(GlmFeed& shared, GlmFeed&& polled, GlmTime now) {
  for (auto& [bucket, key] : polled.last_keys) shared.last_keys[bucket] = key;
  shared.flashes.insert(shared.flashes.end(), polled.flashes.begin(), polled.flashes.end());
  sort_by_time(shared.flashes);
  prune_time_window(shared, now);
}

void run_glm_poll_task(SharedGlmFeed& shared, const base::HttpClient& client, bool goes_west,
                       const std::function<void()>& repaint, const base::Clock& clock) {
  // Cleared as the last act however the task ends, or no poll would start again.
  struct ClearInFlight {
    std::atomic<bool>& flag;
    ~ClearInFlight() { flag.store(false); }
  } clear{shared.in_flight};
  GlmFeed polled = new_glm_feed(goes_west);
  {
    std::lock_guard lock(shared.mutex);
    polled.last_keys = shared.feed.last_keys;
  }
  // The lock is never held across the network.
  const auto read = fetch_glm_flashes(polled, client, clock);
  std::optional<std::string> failure;
  if (!read)
    failure = glm_poll_failure_words(read.error());
  else if (polled.file_failure && polled.files_fetched == 0)
    failure = glm_poll_failure_words(*polled.file_failure);
  {
    std::lock_guard lock(shared.mutex);
    merge_glm_feed(shared.feed, std::move(polled), now_of(clock));
    ++shared.polls_ended;
    shared.last_failure = std::move(failure);
  }
  if (read && *read > 0 && repaint) repaint();
}

std::string glm_poll_failure_words(std::string_view error) {
  // "HTTP status server error (503 Service Unavailable)": the first status
  // after the words.
  if (const auto at = error.find("HTTP status"); at != std::string_view::npos) {
    for (std::size_t i = at; i + 3 <= error.size() && i < at + 40; ++i) {
      const auto code = error.substr(i, 3);
      const bool digits = std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (digits && (i + 3 == error.size() || error[i + 3] < '0' || error[i + 3] > '9'))
        return fmt::format("the lightning service answered {}", code);
    }
  }
  if (error.find("not an object listing") != std::string_view::npos)
    return "the lightning service sent a page, not data";
  if (base::is_body_read_error(error)) return "the lightning data broke off";
  return "the lightning service could not be reached";
}

std::vector<GlmFlash> copy_glm_flashes(SharedGlmFeed& shared) {
  std::lock_guard lock(shared.mutex);
  return {shared.feed.flashes.begin(), shared.feed.flashes.end()};
}

}  // namespace dezova
