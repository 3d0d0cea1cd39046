#pragma once
// Satellite lightning: finding the new GLM-L2-LCFA files of the GOES buckets,
// reading their flashes, the feed that holds the last quarter hour of them,
// and the flash-density and jump grids built from it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "dezova/products/model_grid.hpp"

namespace dezova {

inline constexpr std::string_view kGlmLogTarget = "dezova::glm";

// Bucket base addresses, also the buckets' identities in a feed's last keys.
namespace glm_bucket {
inline constexpr std::string_view kGoesEast = "https://noaa-goes19.s3.amazonaws.com";
inline constexpr std::string_view kGoesWest = "https://noaa-goes18.s3.amazonaws.com";
}  // namespace glm_bucket

inline constexpr std::string_view kGlmProduct = "GLM-L2-LCFA";
// Fewer keys than this in the current hour and the previous hour is listed too.
inline constexpr std::size_t kGlmFewestCurrentKeys = 4;
inline constexpr std::size_t kGlmFirstPollFiles = 6;
inline constexpr std::size_t kGlmMostFilesPerPoll = 10;

using GlmTime = std::chrono::sys_time<std::chrono::milliseconds>;

struct GlmFlash {
  double lon = 0;       // degrees east, -180..180
  double lat = 0;       // degrees north, -90..90
  double energy_j = 0;  // 0 when the file gives none
  GlmTime time{};       // first event of the flash
};

struct GlmFeed {
  std::deque<GlmFlash> flashes;  // oldest first after every poll and merge
  std::vector<std::string> buckets{std::string(glm_bucket::kGoesEast)};
  std::map<std::string, std::string> last_keys;  // bucket -> last key processed
  std::chrono::nanoseconds window = std::chrono::seconds(900);
  // Of the last poll: the files fetched, and the first file that could not be
  // (its error), each offered again by the next poll.
  std::size_t files_fetched = 0;
  std::optional<std::string> file_failure;
};

// A new feed; GOES-West is visited after GOES-East when `goes_west`.
GlmFeed new_glm_feed(bool goes_west = false);

// "GLM-L2-LCFA/2025/063/17/": the hour directory that holds `t`.
std::string glm_hour_prefix(GlmTime t);

// The keys of the hour directory holding `t`, in byte order (a listing that
// ends inside a key gives the keys before it). A request that fails, a status
// from 400 to 599 and a reply that is not an object listing (an HTML page at
// 200) are errors: a broken listing must not look like a quiet hour.
base::Result<std::vector<std::string>> list_glm_keys(const base::HttpClient& client, std::string_view bucket,
                                                     GlmTime t);

// The keys worth downloading out of the candidates (previous hour then current,
// each in byte order): those after `last_key`, or on a first poll the newest
// six; at most the newest ten of them, oldest first.
std::vector<std::string> select_glm_keys(std::vector<std::string> candidates,
                                         const std::optional<std::string>& last_key);

// The keys to download from `bucket` in a poll at `now`: the current hour's
// listing, the previous hour's before it when the current one holds fewer than
// four, then the selection above.
base::Result<std::vector<std::string>> choose_glm_keys(const base::HttpClient& client,
                                                       std::string_view bucket, GlmTime now,
                                                       const std::optional<std::string>& last_key);

// The flashes of one GLM file in file order; flashes with a coordinate that
// is not a number or out of range are left out, a missing energy or offset
// reads 0.
//
// Errors: "glm: <hdf5>" (not an HDF5 file), "glm lat: <hdf5>", "glm lon: <hdf5>",
// "glm product_time: <hdf5>" (missing or unreadable) and
// "glm product_time: <why>" (empty, not a number, out of range). A file
// without its reference time cannot date its flashes, and "now" would put
// flashes that may be hours old into the current window.
base::Result<std::vector<GlmFlash>> read_glm_flash_variables(std::vector<std::uint8_t> bytes);

// Drops flashes more than the feed's window older than `now` from the front.
void prune_time_window(GlmFeed& feed, GlmTime now);

// One poll of every bucket of the feed: downloads the chosen keys, appends
// their flashes, sorts and prunes. Files that cannot be fetched (retried next
// poll) or decoded (never again) are logged as warnings. The number of flashes
// decoded (before the prune); or the error of a body that broke off, which ends
// the poll at once with what came before it kept; or, after every bucket was
// visited, sorted and pruned, the first listing failure ("glm listing
// <bucket>: <error>"). `clock` gives the poll's "now".
base::Result<std::size_t> fetch_glm_flashes(GlmFeed& feed, const base::HttpClient& client,
                                            const base::Clock& clock = base::clock());

// The shared feed of the window and its in-flight flag.
struct SharedGlmFeed {
  std::mutex mutex;
  GlmFeed feed;
  std::atomic<bool> in_flight{false};
  // Under the mutex: the polls ended so far, and how the last one ended: none
  // when it answered, else why it gave nothing, in a forecaster's words
  // (glm_poll_failure_words).
  std::uint64_t polls_ended = 0;
  std::optional<std::string> last_failure;
};

// "the lightning service answered 503", "the lightning service sent a page,
// not data", "the lightning data broke off", "the lightning service could
// not be reached" for a poll's error.
std::string glm_poll_failure_words(std::string_view error);

// Into `shared`: the private feed's last keys, its flashes; then sort and
// prune at `now`.
void merge_glm_feed(GlmFeed& shared, GlmFeed&& polled, GlmTime now);

// The background poll: a private feed with the shared feed's last keys, one
// poll, the merge (also after a failed poll), `repaint` when flashes came in,
// and the in-flight flag cleared last. The poll's end is counted in the
// shared feed with its failure: a failed listing or body, or files that were
// all refused (their failures were logged one by one).
void run_glm_poll_task(SharedGlmFeed& shared, const base::HttpClient& client, bool goes_west,
                       const std::function<void()>& repaint, const base::Clock& clock = base::clock());

// The flashes of the shared feed, copied under its lock, so that grids are
// built without holding it.
std::vector<GlmFlash> copy_glm_flashes(SharedGlmFeed& shared);

// Flash-density cell sizes below this are refused; grids above the cell cap
// are refused before anything is allocated.
inline constexpr double kGlmSmallestCellDeg = 0.001;
inline constexpr std::uint64_t kGlmMostDensityCells = std::uint64_t{1} << 24;

// Count of flashes per square cell of `cell` degrees over the flashes dated at
// or after now - window (future ones included), on the bounding box of those
// flashes snapped outward to the cell; empty cells NaN. No grid when no flash
// is in the window. A cell size that is not a number of at least
// kGlmSmallestCellDeg, and a box needing more than kGlmMostDensityCells cells,
// are errors.
base::Result<std::optional<ModelGrid>> grid_glm_flash_density(const std::vector<GlmFlash>& flashes,
                                                              double cell, std::chrono::nanoseconds window,
                                                              GlmTime now);
base::Result<std::optional<ModelGrid>> grid_glm_flash_density(const std::deque<GlmFlash>& flashes,
                                                              double cell, std::chrono::nanoseconds window,
                                                              GlmTime now);

// The window of `minutes` as a duration, held at a day-count bound far past
// any useful window so the conversion cannot overflow.
std::chrono::nanoseconds glm_window_minutes(std::int64_t minutes);

// Per cell of `current`, the rise of the count per minute since `previous`
// (NaN where it did not rise). None when the grids cannot be compared: empty,
// not later, or of different cell sizes.
std::optional<ModelGrid> glm_jump_grid(const ModelGrid& previous, const ModelGrid& current);

}  // namespace dezova
