#pragma once
// The images behind the local server's /snapshot.png, /loop.gif and
// /loop.mp4: the query they share, the key that names a request in the
// response cache and in file names, one rendered PNG, and a loop of one
// frame every five minutes encoded as GIF or MP4. The routes look the cache
// up by the keys below, call these on a miss and store what they return.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/tiles/basemap.hpp"
#include "base/clock.hpp"
#include "base/result.hpp"

namespace gustline {

// The zoom range a render draws; a query's zoom is clamped to it.
inline constexpr double kMinSnapshotZoom = 1.0, kMaxSnapshotZoom = 14.0;

struct SnapshotQuery {
  std::string site = "KTLX";
  std::uint8_t moment = 0;  // 0 REF .. 6 CC
  BasemapKind basemap = BasemapKind::dark;
  std::uint32_t size = 1000;       // 256..2048
  std::optional<double> zoom;      // within kMinSnapshotZoom..kMaxSnapshotZoom
  std::string zoom_text = "auto";  // two decimals, or "auto"
  std::size_t tilt = 0;            // 0..30
};

struct LoopQuery {
  SnapshotQuery snapshot;
  std::uint32_t frames = 6;  // 2..12
  std::uint32_t fps = 2;     // 1..10
};

// From the raw query text ("site=KLOT&product=vel"): site, product, basemap,
// size, zoom and tilt; fails "bad site" or "unknown product '...'". A query
// that names no basemap takes `basemap` (the server's: the user's choice).
base::Result<SnapshotQuery> parse_snapshot_query(std::string_view query,
                                                 BasemapKind basemap = BasemapKind::dark);
// The snapshot query plus frames and fps.
base::Result<LoopQuery> parse_loop_query(std::string_view query, BasemapKind basemap = BasemapKind::dark);

// site-PRODUCT-basemap-size-zoom-tilt: "KTLX-REF-dark-1000-auto-0".
std::string snapshot_key(const SnapshotQuery& q);
// "/snapshot.png?KEY"
std::string snapshot_cache_key(const SnapshotQuery& q);
// "/loop.gif?KEY-FRAMES-FPS" (or .mp4)
std::string loop_cache_key(const LoopQuery& q, bool mp4);

// A cached body is answered while fewer than 300 whole seconds have passed.
inline constexpr std::int64_t kSnapshotFreshSeconds = 300;

// The "snapshots" folder of the cache folder, created when missing.
base::Result<std::filesystem::path> snapshot_cache_dir();

// How long a picture's basemap may take (then it is drawn without what has
// not come, and says so), and where a failed picture leaves its cause for
// the user (`SnapshotRequest::failure_cause`).
struct PictureOptions {
  std::optional<std::chrono::milliseconds> tile_deadline;
  std::string* failure_cause = nullptr;
};
// The basemap's share of a server picture: a few seconds, then the picture
// goes without what is missing.
inline constexpr std::chrono::milliseconds kPictureTileDeadline{5'000};

// One image into `file` at the query's size and zoom (its own, not the
// process-wide ones, so pictures of several sizes are made at once),
// returning the file's bytes; `render_lock` is held only while it is drawn,
// not while its volume and tiles are fetched. With a frame time the day's
// volume nearest that UTC minute is drawn, without one the newest volume. A
// query without a zoom draws the automatic zoom, so an image stored under
// an "auto" key never shows the zoom an earlier request asked for.
base::Result<std::string> render_snapshot_png(std::mutex& render_lock, const SnapshotQuery& q,
                                              std::optional<base::SysTime> frame_time,
                                              const std::filesystem::path& file,
                                              const PictureOptions& options = {});

// /snapshot.png on a cache miss: renders "snapshot-KEY.png" in the snapshots
// folder and returns its bytes.
base::Result<std::string> snapshot_png_bytes(std::mutex& render_lock, const SnapshotQuery& q,
                                             const PictureOptions& options = {});

// /loop.gif and /loop.mp4 on a cache miss: frames at now, now - 5 min, ...
// (oldest first; a minute already rendered for the key is read back from its
// frame file), a frame whose file equals the previous one byte for byte left
// out, "loop-" files older than two hours removed, then the animation
// "loop-KEY.gif" / ".mp4" encoded and its bytes returned.
base::Result<std::string> build_loop_animation(std::mutex& render_lock, const LoopQuery& q, bool mp4,
                                               base::SysTime now, const PictureOptions& options = {});

}  // namespace gustline
