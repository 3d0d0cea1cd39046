/*
 * Turns the query of a snapshot or loop request into a checked value, a cache key and finally
 * image bytes. Parsing clamps numbers and falls back to defaults, so few inputs are refused; the
 * parsed query then feeds both the key and the renderer. Pictures pass through files in a
 * "snapshots" folder: a still is rendered to its file and read back, while a loop reuses frame
 * files from earlier calls, renders the rest, decodes them and encodes one animation. The caller's
 * render lock is handed down to the renderer with every picture.
 */
#include "app/serve/snapshot_images.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/core.h>

#include "app/headless/offscreen.hpp"
#include "app/headless/snapshot.hpp"
#include "app/headless/view.hpp"
#include "app/image/image.hpp"
#include "app/platform/folders.hpp"
#include "app/serve/animation.hpp"
#include "app/sync/sign_in.hpp"
#include "base/ascii.hpp"
#include "base/fs.hpp"
#include "base/number_text.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {
namespace {

constexpr std::uint32_t kMinEdge = 256, kMaxEdge = 2048;
// A frame at the largest edge is 16 MiB of pixels before compression, an
// animation at most 12 of them: files in the cache folder larger than that
// are not ours.
constexpr std::uint64_t kMaxSnapshotFrameBytes = 32ull << 20;
// Twelve is also the upper clamp of `frames` in parse_loop_query; raising one calls for the other.
// 12 x 32 MiB gives 384 MiB.
constexpr std::uint64_t kMaxLoopAnimationBytes = 12 * kMaxSnapshotFrameBytes;
constexpr auto kFrameStep = std::chrono::minutes(5);
// Must exceed the time a loop looks back, or frames still in use would be removed: 12 frames at
// five-minute steps span 55 minutes.
constexpr auto kLoopFileAge = std::chrono::seconds(7200);

std::optional<std::string> param(std::string_view query, std::string_view name) {
  return redirect_query_param(query, name);
}

// Plain ranges, because std::isalnum follows the locale and is undefined for negative char values.
bool ascii_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whole numbers: decimal digits with an optional leading "+".
std::optional<std::uint64_t> snapshot_images_whole(const std::optional<std::string>& v) {
  // An absent parameter and an unparsable one both give none, so the caller keeps its default
  // instead of refusing the request.
  if (!v) return std::nullopt;
  return base::parse_u64(*v);
}

// The format arrives as a pointer, which fmt cannot check at compile time, hence fmt::runtime.
std::string utc_stamp(base::SysTime t, const char* format) {
  return fmt::format(fmt::runtime(format), std::chrono::floor<std::chrono::seconds>(t));
}

}  // namespace

base::Result<SnapshotQuery> parse_snapshot_query(std::string_view query, BasemapKind basemap) {
  SnapshotQuery q;
  q.basemap = basemap;
  if (auto site = param(query, "site")) {
    // The site becomes part of file names, so path separators and dots must not get in. An empty
    // site passes, since all_of holds on an empty range.
    if (!std::all_of(site->begin(), site->end(), ascii_alnum)) return base::fail("bad site");
    q.site = std::move(*site);
  }
  if (auto product = param(query, "product")) {
    std::string upper = *product;
    for (char& c : upper) c = base::ascii_upper(c);
    const auto m = dezova::parse_radar_moment_name(upper);
    if (!m) return base::fail(fmt::format("unknown product '{}'", *product));
    q.moment = static_cast<std::uint8_t>(*m);
  }
  // This local hides the parameter of the same name, whose value `q` already holds as the default.
  if (auto basemap = param(query, "basemap")) q.basemap = basemap_kind_from_key(*basemap);
  // The bound is tested before narrowing: 4294967296 would otherwise wrap to 0 and become 256.
  // Such a value leaves the default, while 100 gives 256 and 5000 gives 2048.
  if (auto size = snapshot_images_whole(param(query, "size")); size && *size <= UINT32_MAX)
    q.size = std::clamp(static_cast<std::uint32_t>(*size), kMinEdge, kMaxEdge);
  // A zoom that is not a finite number is taken as absent: NaN would pass
  // every clamp and reach the camera. The render draws at most the zoom
  // range, so the key holds the zoom clamped to it: zooms past the range
  // are one image and one cache entry, not one each.
  if (auto text = param(query, "zoom"))
    if (auto zoom = base::parse_f64(*text); zoom && std::isfinite(*zoom)) {
      q.zoom = std::clamp(*zoom, kMinSnapshotZoom, kMaxSnapshotZoom);
      // The key takes this two-decimal text, the renderer the number itself.
      q.zoom_text = fmt::format("{:.2f}", *q.zoom);
    }
  if (auto tilt = snapshot_images_whole(param(query, "tilt")))
    q.tilt = static_cast<std::size_t>(std::min<std::uint64_t>(*tilt, 30));
  return q;
}

base::Result<LoopQuery> parse_loop_query(std::string_view query, BasemapKind basemap) {
  auto snapshot = parse_snapshot_query(query, basemap);
  if (!snapshot) return base::fail(snapshot.error());
  LoopQuery q{std::move(*snapshot)};
  // Clamped while still 64 bits wide, so 1 gives 2 and any huge count gives 12; an `fps` beyond 32
  // bits is ignored instead.
  if (auto frames = snapshot_images_whole(param(query, "frames")))
    q.frames = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(*frames, 2, 12));
  if (auto fps = snapshot_images_whole(param(query, "fps")); fps && *fps <= UINT32_MAX)
    q.fps = std::clamp(static_cast<std::uint32_t>(*fps), 1u, 10u);
  return q;
}

// Names cache entries and files alike, so a new query field that changes the picture has to be
// added here, or two different pictures would share one name.
std::string snapshot_key(const SnapshotQuery& q) {
  return fmt::format("{}-{}-{}-{}-{}-{}", q.site,
                     dezova::moment_label(dezova::moment_or_last(q.moment)),
                     basemap_key(q.basemap), q.size, q.zoom_text, q.tilt);
}

std::string snapshot_cache_key(const SnapshotQuery& q) {
  return "/snapshot.png?" + snapshot_key(q);
}

std::string loop_cache_key(const LoopQuery& q, bool mp4) {
  return fmt::format("/loop.{}?{}-{}-{}", mp4 ? "mp4" : "gif", snapshot_key(q.snapshot), q.frames, q.fps);
}

base::Result<std::filesystem::path> snapshot_cache_dir() {
  const auto cache = app_dir("cache");
  if (!cache) return base::fail("no cache directory");
  const auto dir = *cache / "snapshots";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return base::fail(fmt::format("cannot create {}: {}", dir.string(), ec.message()));
  return dir;
}

base::Result<std::string> render_snapshot_png(std::mutex& render_lock, const SnapshotQuery& q,
                                              std::optional<base::SysTime> frame_time,
                                              const std::filesystem::path& file, const PictureOptions& options) {
  SnapshotRequest r;
  r.out = file;
  r.site = q.site;
  r.moment = q.moment;
  r.tilt = q.tilt;
  r.smooth = true;
  r.basemap = q.basemap;
  if (frame_time) {
    // Date and time come from the same instant, so they agree around midnight: 23:57:40 gives that
    // day and "23:57".
    r.date = std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(*frame_time)};
    r.time = utc_stamp(*frame_time, "{:%H:%M}");
  }
  // Clamped again because a query need not have come from the parser.
  r.framing = SnapshotRequest::Framing{
      std::clamp(q.size, kMinEdge, kMaxEdge),
      q.zoom ? std::optional(std::clamp(*q.zoom, kMinSnapshotZoom, kMaxSnapshotZoom)) : std::nullopt};
  r.draw_lock = &render_lock;
  r.tile_deadline = options.tile_deadline;
  r.failure_cause = options.failure_cause;
  const base::Status rendered = run_headless_snapshot(r);
  if (!rendered) return base::fail(rendered.error());
  return base::read_regular_file(file, kMaxSnapshotFrameBytes);
}

// Renders on every call, without looking for an earlier file of the same name.
base::Result<std::string> snapshot_png_bytes(std::mutex& render_lock, const SnapshotQuery& q,
                                             const PictureOptions& options) {
  auto dir = snapshot_cache_dir();
  if (!dir) return base::fail(dir.error());
  return render_snapshot_png(render_lock, q, std::nullopt,
                             *dir / fmt::format("snapshot-{}.png", snapshot_key(q)), options);
}

namespace {

// "loop-" files (frames and animations) older than two hours; what cannot be
// looked at or removed is left alone.
void remove_old_loop_files(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 5 || !name.starts_with("loop-")) continue;
    std::error_code time_ec;
    const auto written = entry.last_write_time(time_ec);
    // Age counts from the last write, not from the time in the name; a file exactly two hours old
    // stays.
    if (time_ec || now - written <= kLoopFileAge) continue;
    std::error_code ignored;
    std::filesystem::remove(entry.path(), ignored);
  }
}

}  // namespace

base::Result<std::string> build_loop_animation(std::mutex& render_lock, const LoopQuery& q, bool mp4,
                                               base::SysTime now, const PictureOptions& options) {
  auto dir = snapshot_cache_dir();
  if (!dir) return base::fail(dir.error());
  const std::string key = snapshot_key(q.snapshot);
  std::vector<RgbaFrame> frames;
  std::string previous;
  // Counts down so that frames come oldest first: with 3 frames, `i` runs 2, 1, 0, for now minus
  // 10, 5 and 0 minutes.
  for (std::uint32_t i = q.frames; i-- > 0;) {
    const base::SysTime t = now - kFrameStep * i;
    // Stamped to the minute, so a call at 12:05 finds the 11:55 and 12:00 frames that a call at
    // 12:00 wrote.
    const auto file = *dir / fmt::format("loop-{}-{}.png", key, utc_stamp(t, "{:%Y%m%d-%H%M}"));
    auto bytes = base::read_regular_file(file, kMaxSnapshotFrameBytes);
    // An unreadable, oversized or empty file counts as missing and is rendered anew; one failed
    // render fails the whole loop.
    if (!bytes || bytes->empty()) {
      bytes = render_snapshot_png(render_lock, q.snapshot, t, file, options);
      if (!bytes) return base::fail(bytes.error());
    }
    // A frame identical to the last one kept is dropped, so the animation may hold fewer than
    // `q.frames`.
    if (!frames.empty() && *bytes == previous) continue;
    // Frames are at most 2048 a side; a frame file that claims more is refused before decoding.
    auto image = decode_image(*bytes, std::uint64_t{kMaxEdge} * kMaxEdge);
    if (!image) return base::fail(image.error());
    frames.push_back(std::move(*image));
    previous = std::move(*bytes);
  }
  // The frames are already decoded in memory, so removing their files here cannot affect the
  // encoding.
  remove_old_loop_files(*dir);
  const auto out = *dir / fmt::format("loop-{}.{}", key, mp4 ? "mp4" : "gif");
  // The GIF encoder gets a whole-number delay, 333 for 3 fps; `fps` must not be zero, and the
  // parser raises 0 to 1.
  const base::Status encoded =
      mp4 ? encode_frames_mp4(frames, q.fps, out) : encode_frames_gif(frames, 1000 / q.fps, out);
  if (!encoded) return base::fail(encoded.error());
  return base::read_regular_file(out, kMaxLoopAnimationBytes);
}

}  // namespace gustline
