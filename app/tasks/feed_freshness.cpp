/*
 * Keeps one record per feed slot of when it was asked, started, answered and failed, and derives
 * from it whether the feed is stale and what text to show for it. The table's methods only record
 * events and the next-try time; feed_staleness makes the judgement from a record and the current
 * time, and the strength, list and text functions build on its result. The caller passes the time
 * in, so nothing here reads a clock. An ask is to be noted before its start, and take_backoff is
 * what ties a failing feed's next try to the back-off.
 */
#include "app/tasks/feed_freshness.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "app/alerts/feature_time.hpp"
#include "base/failure_words.hpp"

namespace gustline {

namespace {

// The "soon" flag is fixed here and not worked out again when the text is made, so a wait of 90 s
// does not turn into "in < 1 min" as it runs down. A time already past counts as soon.
void set_next_try(FeedFreshness& f, base::SysTime next, base::SysTime now) {
  f.next_try = next;
  f.next_try_soon = next - now < kNextTrySoon;
}

// A failing feed's next ask on its schedule at or after the back-off's try:
// the back-off leaves out the asks before it.
void follow_backoff(FeedFreshness& f, base::SysTime now) {
  // Two asks at different times are needed to know the interval; this also keeps the division
  // below from dividing by zero.
  if (!f.last_ask || !f.previous_ask || *f.last_ask <= *f.previous_ask) {
    f.next_try.reset();
    return;
  }
  const auto every = *f.last_ask - *f.previous_ask;
  // A back-off try already in the past counts as now, so the result never lies before now.
  const base::SysTime due = f.backoff_next_try ? std::max(*f.backoff_next_try, now) : now;
  base::SysTime next = *f.last_ask + every;
  // Rounds up to a whole number of intervals. Last ask at 0 s, interval 120 s, due at 300 s: next
  // starts at 120, the gap of 180 rounds up to 240, giving 360. Taking off one clock tick keeps a
  // due time of exactly 240 at 240.
  if (due > next) next += (due - next + every - base::SysTime::duration(1)) / every * every;
  set_next_try(f, next, now);
}

}  // namespace

void FeedFreshnessTable::asked(const LayerSlot& slot, base::SysTime now, bool held_back) {
  FeedFreshness& f = feeds_[slot];
  f.previous_ask = f.last_ask;
  f.last_ask = now;
  // The first failure came before the schedule was known.
  if (held_back && f.backoff_next_try && !f.next_try) follow_backoff(f, now);
}

void FeedFreshnessTable::started(const LayerSlot& slot, std::string_view name, base::SysTime now) {
  FeedFreshness& f = feeds_[slot];
  f.name = std::string(name);
  f.previous_start = f.last_start;
  f.last_start = now;
  f.in_flight = true;
  // A retry of a failing feed keeps the row as it is until it ends.
  if (!f.backoff_next_try && f.previous_start && *f.previous_start < now)
    set_next_try(f, now + (now - *f.previous_start), now);
}

// The old failure stays in the record; feed_staleness ignores it because last_good is now the
// later of the two.
void FeedFreshnessTable::answered(const LayerSlot& slot, base::SysTime now) {
  FeedFreshness& f = feeds_[slot];
  f.in_flight = false;
  f.last_good = now;
}

// No next try is set here, since the back-off's wait is not known to this method; take_backoff
// fills it in afterwards.
void FeedFreshnessTable::failed(const LayerSlot& slot, std::string error, base::SysTime now) {
  FeedFreshness& f = feeds_[slot];
  f.in_flight = false;
  f.last_failure_at = now;
  f.last_failure = std::move(error);
}

void FeedFreshnessTable::forget(std::string_view slot) {
  if (const auto it = feeds_.find(slot); it != feeds_.end()) feeds_.erase(it);
}

void FeedFreshnessTable::take_backoff(const base::FetchBackoff& backoff, std::chrono::steady_clock::time_point now,
                                      base::SysTime wall) {
  for (auto& [slot, f] : feeds_) {
    const auto* failing = backoff.failure(slot);
    // next_try is left as it was; the next start of the feed, no longer held by the back-off,
    // replaces it.
    if (!failing) {
      f.backoff_at.reset();
      f.backoff_next_try.reset();
      continue;
    }
    // Told on the record's clock once per try: told again each frame it
    // would wobble with the two clocks' readings.
    if (f.backoff_at == failing->next_try) continue;
    f.backoff_at = failing->next_try;
    // Carries the remaining wait over from the steady clock to the wall clock: a try 15 s ahead at
    // 12:00:00 becomes 12:00:15. Rounding up keeps the told time from falling before the real one.
    f.backoff_next_try = wall + std::chrono::ceil<base::SysTime::duration>(failing->next_try - now);
    follow_backoff(f, wall);
  }
}

// The pointer leads into the map and stays good until that slot is forgotten, as map entries do
// not move when others are added.
const FeedFreshness* FeedFreshnessTable::find(std::string_view slot) const {
  const auto it = feeds_.find(slot);
  return it == feeds_.end() ? nullptr : &it->second;
}

// The order of the tests decides the reason: a feed no longer asked for is dropped first, then a
// hang outranks an earlier failure, and a failure outranks being overdue.
std::optional<StaleFeed> feed_staleness(std::string_view slot, const FeedFreshness& feed, base::SysTime now) {
  StaleFeed s;
  s.slot = std::string(slot);
  s.name = feed.name;
  s.last_good = feed.last_good;
  s.next_try = feed.next_try;
  s.next_try_soon = feed.next_try_soon;
  // A failure at the same instant as the last good answer counts as the newer one.
  const bool failed_last = feed.last_failure_at && (!feed.last_good || *feed.last_failure_at >= *feed.last_good);
  const std::optional<base::SysTime::duration> cadence =
      feed.last_start && feed.previous_start && *feed.last_start > *feed.previous_start
          ? std::optional(*feed.last_start - *feed.previous_start)
          : std::nullopt;
  // A feed the frame no longer asks for (its layer is off) is not on screen.
  const auto asked_within = cadence ? 2 * *cadence + kOverdueSlack : base::SysTime::duration(kRetiredAfter);
  // With starts 120 s apart the feed stays on screen for 300 s after its last start. A running
  // fetch skips this test, so a hang is still told however old its start is.
  if (!feed.in_flight && (!feed.last_start || now - *feed.last_start > asked_within)) return std::nullopt;
  if (feed.in_flight && feed.last_start && now - *feed.last_start >= kStalledFetchAfter) {
    s.reason = StaleReason::Stalled;
    return s;
  }
  // Starting a retry does not clear the failure, so the feed stays Failed while the retry runs,
  // until it hangs or answers.
  if (failed_last) {
    s.reason = StaleReason::Failed;
    s.failure = feed.last_failure;
    return s;
  }
  if (cadence) {
    // previous_start can be read without a test because a cadence exists only when both starts do.
    const base::SysTime since = feed.last_good ? *feed.last_good : *feed.previous_start;
    if (now - since > 2 * *cadence + kOverdueSlack) {
      s.reason = StaleReason::Overdue;
      return s;
    }
  }
  return std::nullopt;
}

float feed_strength(const FeedFreshnessTable& table, std::string_view slot, base::SysTime now) {
  const FeedFreshness* feed = table.find(slot);
  return feed && feed_staleness(slot, *feed, now) ? kStaleLayerStrength : 1.0f;
}

std::vector<StaleFeed> stale_feeds(const FeedFreshnessTable& table, base::SysTime now) {
  std::vector<StaleFeed> out;
  for (const auto& [slot, feed] : table.feeds())
    if (auto s = feed_staleness(slot, feed, now)) out.push_back(std::move(*s));
  return out;
}

// Negative spans count as zero. Minutes and hours round to the nearest: 89 s is "1 min", 90 s is
// "2 min", 5399 s is "90 min" and 5400 s is "2 h".
std::string freshness_span_text(std::chrono::seconds span) {
  const auto s = std::max<std::int64_t>(span.count(), 0);
  if (s < 60) return "under a minute";
  if (s < 90 * 60) return fmt::format("{} min", (s + 30) / 60);
  return fmt::format("{} h", (s + 1800) / 3600);
}

std::string stale_feed_text(const StaleFeed& feed, base::SysTime now, const date::time_zone* zone) {
  using std::chrono::floor;
  using std::chrono::seconds;
  std::string text = feed.name + ": ";
  switch (feed.reason) {
    case StaleReason::Failed:
      // The library's whole message is the log's; the line says what came back.
      text += base::failure_words(feed.failure);
      break;
    case StaleReason::Stalled:
      text += "the fetch has hung";
      break;
    case StaleReason::Overdue:
      text += "no new answer";
      break;
  }
  if (feed.last_good)
    text += " · last good " + freshness_span_text(floor<seconds>(now - *feed.last_good)) + " ago";
  else
    text += " · nothing received yet";
  // A try due at 12:00:00 is still told until 12:01:00. A hung fetch names no next try.
  if (feed.next_try && now < *feed.next_try + kNextTryHeld && feed.reason != StaleReason::Stalled)
    text += feed.next_try_soon
                ? std::string(" · next try in < 1 min")
                : " · next try " + format_feature_time_and_gpx(std::chrono::ceil<seconds>(*feed.next_try), zone, true);
  return text;
}

std::optional<FeedListNote> feed_list_note(const FeedFreshnessTable& table, std::string_view slot,
                                           std::string_view feed_name, base::SysTime now,
                                           const date::time_zone* zone) {
  const FeedFreshness* feed = table.find(slot);
  if (feed)
    if (auto stale = feed_staleness(slot, *feed, now)) return FeedListNote{stale_feed_text(*stale, now, zone), true};
  // Not stale and answered at least once: what the list holds can stand without a note.
  if (feed && feed->last_good) return std::nullopt;
  // A failure the staleness rule no longer counts (the feed is asked
  // seldom) still leaves nothing received.
  if (feed && feed->last_failure_at) {
    // The reason keeps its default, Failed, and last_good stays empty because this point is
    // reached only without one, so the text ends its first part with "nothing received yet".
    StaleFeed s;
    s.name = feed->name;
    s.failure = feed->last_failure;
    s.next_try = feed->next_try;
    s.next_try_soon = feed->next_try_soon;
    return FeedListNote{stale_feed_text(s, now, zone), true};
  }
  // An ask that was held back before any start creates a record with an empty name, so the
  // caller's name stands in then too.
  const std::string name = feed && !feed->name.empty() ? feed->name : std::string(feed_name);
  return FeedListNote{name + ": waiting for the first answer", false};
}

}  // namespace gustline
