#pragma once
// How current each feed the window shows is. Every layer fetch the frame
// starts is noted by its slot (the store it fills) with the feed's name; its
// answer or its failure is noted when the frame takes it. From that one
// table the window tells, for every feed alike, whether what it draws is the
// last good answer of a feed that still answers, or something older: the
// last fetch failed, a fetch has hung, or no answer has come for well over
// the feed's own cadence.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/tasks/layer_tickets.hpp"
#include "base/clock.hpp"
#include "base/fetch_backoff.hpp"

namespace date {
class time_zone;
}

namespace gustline {

// A fetch that runs this long without answering has hung: the body stalls,
// or the server took the connection and says nothing.
inline constexpr std::chrono::seconds kStalledFetchAfter{60};
// Slack over twice the feed's cadence before a missing answer is overdue.
inline constexpr std::chrono::seconds kOverdueSlack{60};
// A feed asked for once and not since, after this long, is no longer shown.
inline constexpr std::chrono::minutes kRetiredAfter{30};
// A next try this close is told as "in < 1 min", not as a time: a
// feed retried at the fetch back-off's short waits keeps one row over its
// retries instead of a new time at each.
inline constexpr std::chrono::seconds kNextTrySoon{60};
// A next try that passed is still told this long, through the retry it
// names: the row changes when that retry ends, not when its time comes.
inline constexpr std::chrono::seconds kNextTryHeld{60};

struct FeedFreshness {
  std::string name;  // as the user knows the feed ("Warnings")
  std::optional<base::SysTime> last_start, previous_start;
  bool in_flight = false;
  std::optional<base::SysTime> last_good;
  std::optional<base::SysTime> last_failure_at;
  std::string last_failure;  // the fetch's own error text
  // The frame's asks of the feed, started or held back by the fetch
  // back-off: the feed's own schedule.
  std::optional<base::SysTime> last_ask, previous_ask;
  // While the back-off holds the feed: the steady time of the try it set,
  // and that time on the record's clock, told once when it was set.
  std::optional<std::chrono::steady_clock::time_point> backoff_at;
  std::optional<base::SysTime> backoff_next_try;
  // When the feed is really asked again, as the row tells it. A feed that
  // answers: its last start plus the time between its last two starts. A
  // failing one: its next ask on its schedule (its last ask plus the time
  // between its last two) unless the back-off's wait is longer, then the
  // first ask on that schedule after the back-off's try; none before its
  // schedule is known. Set when that changes (a start of a feed not failing,
  // a failure the back-off took, the first ask of a failing feed held back)
  // and held meanwhile, through the retry too.
  std::optional<base::SysTime> next_try;
  bool next_try_soon = false;  // under kNextTrySoon away when it was set
};

class FeedFreshnessTable {
 public:
  // The frame asked for the feed; `held_back`: the back-off left it out.
  // (A start is an ask too: noted before `started`.)
  void asked(const LayerSlot& slot, base::SysTime now, bool held_back);
  void started(const LayerSlot& slot, std::string_view name, base::SysTime now);
  void answered(const LayerSlot& slot, base::SysTime now);
  void failed(const LayerSlot& slot, std::string error, base::SysTime now);
  // The layer that fills `slot` was switched off: what its feed went through
  // is no longer on screen (a layer switched on again starts afresh).
  void forget(std::string_view slot);
  // Each try the back-off sets is told on the record's clock (`wall` is
  // `now` there) once, and the feed's next try follows it; a feed the
  // back-off no longer holds drops it.
  void take_backoff(const base::FetchBackoff& backoff, std::chrono::steady_clock::time_point now,
                    base::SysTime wall);
  const FeedFreshness* find(std::string_view slot) const;
  const std::map<LayerSlot, FeedFreshness, std::less<>>& feeds() const { return feeds_; }

 private:
  std::map<LayerSlot, FeedFreshness, std::less<>> feeds_;
};

enum class StaleReason : std::uint8_t { Failed, Stalled, Overdue };

struct StaleFeed {
  std::string slot;
  std::string name;
  StaleReason reason = StaleReason::Failed;
  std::string failure;  // the failure's text (Failed)
  std::optional<base::SysTime> last_good;
  // When it is asked again (FeedFreshness::next_try).
  std::optional<base::SysTime> next_try;
  bool next_try_soon = false;  // told as "in < 1 min"
  bool operator==(const StaleFeed&) const = default;
};

// Whether what the feed last gave is no longer current, and why: a fetch has
// been running for kStalledFetchAfter, its newest fetch failed (after its last
// good answer), or its last good answer (or, with none, its second-last
// start) is older than twice its cadence (the time between its last two
// starts) and kOverdueSlack. None for a current feed, and for one the frame
// no longer asks for (not started within that span, or kRetiredAfter when it
// has no cadence yet): its layer is off.
std::optional<StaleFeed> feed_staleness(std::string_view slot, const FeedFreshness& feed, base::SysTime now);
// What a layer drawn from a stale feed keeps of its strength: every layer,
// polygons, fields and symbols alike, so old data never looks current.
inline constexpr float kStaleLayerStrength = 0.5f;
// kStaleLayerStrength while the feed of `slot` is stale (feed_staleness, for
// any reason), else 1: current, or never asked for.
float feed_strength(const FeedFreshnessTable& table, std::string_view slot, base::SysTime now);

// Every stale feed, in slot order.
std::vector<StaleFeed> stale_feeds(const FeedFreshnessTable& table, base::SysTime now);

// "under a minute" / "6 min" / "2 h": an age or a wait in steps that change
// at most once a minute, so a text that holds one stays still while nothing
// happens.
std::string freshness_span_text(std::chrono::seconds span);
// "Warnings: 503 Service Unavailable · last good 6 min ago · next try 4:32:05
// PM CDT" (the next try on the clock of `zone`, "21:32:05Z" without one, or
// "next try in < 1 min"); "Warnings: the fetch has hung · nothing
// received yet"; "Warnings: no new answer · last good 12 min ago". The
// failure is cut at its first line. The text changes at most once a minute
// while nothing happens, and once kNextTryHeld after the next try passed.
std::string stale_feed_text(const StaleFeed& feed, base::SysTime now, const date::time_zone* zone);

// What a list or count filled from the feed of `slot` must say above what it
// holds, so an empty list never reads as an all-clear: none once a good
// answer came and the feed is current; the stale text (stale_feed_text) while
// it fails, hangs or is overdue; "<feed>: waiting for the first answer"
// (`feed_name` before it ever started) until the first one comes.
struct FeedListNote {
  std::string text;
  bool failing = false;  // failed, hung or overdue; else only not answered yet
  bool operator==(const FeedListNote&) const = default;
};
std::optional<FeedListNote> feed_list_note(const FeedFreshnessTable& table, std::string_view slot,
                                           std::string_view feed_name, base::SysTime now,
                                           const date::time_zone* zone);

}  // namespace gustline
