/*
 * Appends GPS fixes to a chase track, writes the track as GPX text and reads such text back.
 * Reading uses no XML parser: the text is cut into slices at each opening tag, and attributes,
 * time and name are then searched for inside one slice. Appending and reading share one position
 * check, and writing and reading share one entity table. Marks point at track points by index, so
 * code that removes points must drop or shift the marks in the same step.
 */
#include "app/share/gpx.hpp"

#include <fmt/format.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "app/alerts/chase.hpp"
#include "base/rfc3339.hpp"

namespace gustline {
namespace {

constexpr double kGpxDegToRad = 0.017453292519943295;
constexpr double kGpxChaseMinMetres = 40.0;
constexpr std::int64_t kGpxChaseMinSeconds = 120;

double gpx_haversine_metres(double lon1, double lat1, double lon2, double lat2) {
  const double p1 = lat1 * kGpxDegToRad, p2 = lat2 * kGpxDegToRad;
  const double dp = (lat2 - lat1) * kGpxDegToRad, dl = (lon2 - lon1) * kGpxDegToRad;
  const double h =
      std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  // Rounding can push the root slightly above 1 for points on opposite sides of the globe, and
  // asin would then return NaN. The factor is the Earth's mean diameter in metres.
  return 12'742'000.0 * std::asin(std::min(1.0, std::sqrt(h)));
}

// a - b, held to the i64 range instead of overflowing.
std::int64_t gpx_seconds_between(std::int64_t a, std::int64_t b) {
  std::int64_t d = 0;
  // Overflow needs operands of opposite sign, so comparing them tells which end of the range the
  // true difference lies beyond.
  if (__builtin_sub_overflow(a, b, &d))
    return a > b ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return d;
}

void gpx_replace_all(std::string& s, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so the "&" inside a fresh "&amp;" is not replaced
  // again. `from` must not be empty, since an empty match would be found at every step.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

struct GpxEntity {
  std::string_view plain, escaped;
};
// In the writer's order ("&" first); the reader undoes them in reverse ("&amp;" last).
constexpr GpxEntity kGpxEntities[] = {
    {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}, {"'", "&apos;"}};

std::string gpx_escape(std::string_view text) {
  std::string s(text);
  // Were "&" handled after "<", the "&lt;" just written would turn into "&amp;lt;".
  for (const auto& e : kGpxEntities) gpx_replace_all(s, e.plain, e.escaped);
  return s;
}

std::string gpx_unescape(std::string_view text) {
  std::string s(text);
  // The index wraps, so the entries are visited 1, 2, 3, 4, 0. With "&amp;" last, "&amp;lt;"
  // becomes the literal text "&lt;"; undone first, it would go on to become "<".
  for (std::size_t i = 1; i <= std::size(kGpxEntities); ++i) {
    const auto& e = kGpxEntities[i % std::size(kGpxEntities)];
    gpx_replace_all(s, e.escaped, e.plain);
  }
  return s;
}

// The pieces after each `tag`, each cut at the first `close` or "/>".
std::vector<std::string_view> gpx_element_contents(std::string_view text, std::string_view tag,
                                                   std::string_view close) {
  std::vector<std::string_view> out;
  std::size_t at = text.find(tag);
  while (at != std::string_view::npos) {
    const std::size_t start = at + tag.size();
    const std::size_t next = text.find(tag, start);
    std::string_view piece =
        text.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
    // npos is the largest value, so the minimum picks whichever end comes first, and with neither
    // present the piece stays whole. The piece starts right behind the tag name and so still holds
    // the attributes.
    piece = piece.substr(0, std::min(piece.find(close), piece.find("/>")));
    out.push_back(piece);
    at = next;
  }
  return out;
}

// The attribute rule: the first occurrence of the name, "=" right after it.
std::optional<double> gpx_attribute(std::string_view content, std::string_view name) {
  // A name that ends the slice has no following character, so the length test must come before the
  // index.
  const std::size_t at = content.find(name);
  if (at == std::string_view::npos || at + name.size() >= content.size() || content[at + name.size()] != '=')
    return std::nullopt;
  return read_chase_log_field(content.substr(at), name);
}

// The text between the first `open` and the first `close` after it.
std::optional<std::string_view> gpx_between(std::string_view content, std::string_view open,
                                            std::string_view close) {
  const std::size_t a = content.find(open);
  if (a == std::string_view::npos) return std::nullopt;
  // Searching from behind `open` keeps b at or past the start of the inner text, so the length
  // below cannot wrap.
  const std::size_t b = content.find(close, a + open.size());
  if (b == std::string_view::npos) return std::nullopt;
  return content.substr(a + open.size(), b - a - open.size());
}

// A missing time and an unreadable one both give 0, the track's value for unknown.
std::int64_t gpx_time_of(std::string_view content) {
  const auto text = gpx_between(content, "<time>", "</time>");
  if (!text) return 0;
  const auto t = base::parse_rfc3339_strict(*text);
  if (!t) return 0;
  // floor rounds towards the past on both sides of 1970: half a second before the epoch gives -1,
  // where a truncating cast would give 0.
  return std::chrono::floor<std::chrono::seconds>(*t).time_since_epoch().count();
}

struct GpxPlace {
  double lon = 0, lat = 0;
  std::int64_t time = 0;
};

// Both coordinates are required, but a place without a time is still accepted.
std::optional<GpxPlace> gpx_place_of(std::string_view content) {
  const auto lat = gpx_attribute(content, "lat");
  const auto lon = gpx_attribute(content, "lon");
  if (!lat || !lon || !track_position_usable(*lon, *lat)) return std::nullopt;
  return GpxPlace{*lon, *lat, gpx_time_of(content)};
}

}  // namespace

bool track_position_usable(double lon, double lat) {
  return std::isfinite(lon) && std::isfinite(lat) && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0;
}

bool record_chase_point(ChaseTrack& track, double lon, double lat, std::int64_t now_unix) {
  if (!track_position_usable(lon, lat)) return false;
  if (!track.points.empty()) {
    const TrackPoint& newest = track.points.back();
    // A fix is dropped only when it is both near and soon: 10 m after 30 s is skipped, 10 m after
    // 120 s is kept. If the clock has stepped back the difference is negative, which counts as
    // soon.
    if (gpx_haversine_metres(newest.lon, newest.lat, lon, lat) < kGpxChaseMinMetres &&
        gpx_seconds_between(now_unix, newest.time) < kGpxChaseMinSeconds)
      return false;
  }
  // Taken before the append, because the new point itself raises the size. At 20,000 points the
  // append makes 20,001, the oldest 10,000 go, and 10,001 remain with the new one among them.
  const bool full = track.points.size() >= kChaseTrackMaxPoints;
  track.points.push_back({lon, lat, now_unix});
  if (full) {
    const std::size_t removed = track.points.size() / 2;
    track.points.erase(track.points.begin(), track.points.begin() + static_cast<std::ptrdiff_t>(removed));
    // Marks on removed points must go before the shift, as their unsigned index would wrap below
    // zero. With 10,000 removed, a mark on point 12,000 moves to 2,000.
    std::erase_if(track.marks, [&](const TrackMark& m) { return m.point_index < removed; });
    for (auto& m : track.marks) m.point_index -= removed;
  }
  return true;
}

void add_chase_mark(ChaseTrack& track) {
  // On an empty track, size() - 1 would wrap to a huge index.
  if (track.points.empty()) return;
  track.marks.push_back({track.points.size() - 1, fmt::format("Mark {}", track.marks.size() + 1)});
}

std::string gpx_time_text(std::int64_t unix_seconds) {
  using namespace std::chrono;
  // Division rounded down, so that -1 falls on day -1 and -86401 on day -2. Adding 1 before
  // negating keeps the smallest i64 from overflowing.
  const std::int64_t day = unix_seconds >= 0 ? unix_seconds / 86400 : -((-(unix_seconds + 1)) / 86400) - 1;
  // Years 0000..9999 (day 0 is 1970-01-01).
  if (day < -719'528 || day > 2'932'896) return {};
  // Lies in 0..86399 even before 1970: -1 gives 86399, printed as 1969-12-31T23:59:59Z. The range
  // check above also keeps this product from overflowing.
  const std::int64_t sec = unix_seconds - day * 86400;
  const year_month_day ymd{sys_days{days{day}}};
  if (!ymd.ok() || int(ymd.year()) < 0 || int(ymd.year()) > 9999) return {};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", int(ymd.year()), unsigned(ymd.month()),
                     unsigned(ymd.day()), sec / 3600, sec / 60 % 60, sec % 60);
}

std::string chase_track_to_gpx(const ChaseTrack& track) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gpx version=\"1.1\" creator=\"Gustline\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
  for (const auto& m : track.marks) {
    if (m.point_index >= track.points.size()) continue;
    const TrackPoint& p = track.points[m.point_index];
    // Six decimals resolve about 0.1 m of latitude. An unknown time of 0 is written as the start
    // of 1970.
    out += fmt::format("  <wpt lat=\"{:.6f}\" lon=\"{:.6f}\"><time>{}</time><name>{}</name></wpt>\n", p.lat,
                       p.lon, gpx_time_text(p.time), gpx_escape(m.name));
  }
  out += "  <trk><name>Chase</name><trkseg>\n";
  for (const auto& p : track.points)
    out += fmt::format("    <trkpt lat=\"{:.6f}\" lon=\"{:.6f}\"><time>{}</time></trkpt>\n", p.lat, p.lon,
                       gpx_time_text(p.time));
  out += "  </trkseg></trk>\n</gpx>\n";
  return out;
}

ChaseTrack read_gpx(std::string_view text) {
  ChaseTrack track;
  // Points are read first although the writer puts waypoints ahead of them, because each mark
  // needs the finished list to find its index.
  for (const auto content : gpx_element_contents(text, "<trkpt", "</trkpt>"))
    if (const auto place = gpx_place_of(content))
      track.points.push_back({place->lon, place->lat, place->time});
  if (track.points.empty()) return track;
  for (const auto content : gpx_element_contents(text, "<wpt", "</wpt>")) {
    const auto place = gpx_place_of(content);
    const auto name = gpx_between(content, "<name>", "</name>");
    // The waypoint's position only has to be usable; it is not stored, and the mark takes the
    // place of the point chosen by time. Without a time it counts as 0 and lands on the point
    // closest to 1970.
    if (!place || !name) continue;
    std::size_t best = 0;
    std::uint64_t best_gap = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = 0; i < track.points.size(); ++i) {
      const std::int64_t a = track.points[i].time, b = place->time;
      // Unsigned subtraction of the smaller from the larger gives the exact gap for any two i64
      // times, where a signed one could overflow.
      const std::uint64_t gap =
          a > b ? std::uint64_t(a) - std::uint64_t(b) : std::uint64_t(b) - std::uint64_t(a);
      if (gap < best_gap) best_gap = gap, best = i;
    }
    track.marks.push_back({best, gpx_unescape(*name)});
  }
  return track;
}

}  // namespace gustline
