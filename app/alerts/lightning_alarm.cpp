/*
 * Checks a lightning grid against the saved places and raises an alarm for each place with a
 * strong enough value nearby. The search looks only at a small window of cells around the place
 * and measures the true distance to each candidate. The cooldown map is the memory between grids:
 * it must persist across calls, or every grid would alarm again.
 */
#include "app/alerts/lightning_alarm.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/numeric.hpp"
#include "dezova/features/earth_distance.hpp"

namespace gustline {

namespace {

using namespace std::chrono_literals;
constexpr double kAlarmDiameterKm = 12742.0;
constexpr auto kCooldown = 600s;

// Window indices stay in a range an index can hold, whatever the grid's
// spacing or the place's position (a degenerate grid gives huge quotients).
long long saturate(double v) {
  // Clamping lets NaN through, and casting NaN to an integer is undefined.
  if (std::isnan(v)) return 0;
  constexpr double kLimit = 1e15;
  return static_cast<long long>(std::clamp(v, -kLimit, kLimit));
}

}  // namespace

std::optional<float> largest_lightning_near(const CellGrid& g, double lon, double lat) {
  if (g.nx == 0 || g.ny == 0 || g.values.size() < g.nx * g.ny || !std::isfinite(lon) || !std::isfinite(lat))
    return std::nullopt;
  const double dlat = (g.north - g.south) / static_cast<double>(g.ny);
  const double dlon = (g.east - g.west) / static_cast<double>(g.nx);
  const long long r0 = saturate(std::round((g.north - lat) / dlat));
  // The constant is 15 km / 111 km per degree. With 0.01 degree rows, 13.51 rounds up to 14 rows
  // each way.
  const long long h = saturate(std::ceil(0.13513513513513514 / std::abs(dlat)));
  const long long c0 = saturate(std::round((lon - g.west) / dlon));
  // A degree of longitude shrinks towards the poles, so the window widens; the 0.05 floor keeps
  // the divisor away from zero.
  const long long w = saturate(
      std::ceil(kLightningRadiusKm / (std::max(std::abs(std::cos(lat * base::kRadPerDeg)), 0.05) * 111.0) /
                std::abs(dlon)));
  const long long ny = static_cast<long long>(g.ny), nx = static_cast<long long>(g.nx);
  // One spare cell on each side covers the rounding to a cell. A place far off the grid gives an
  // empty range.
  const long long rlo = std::max(r0 - h - 1, 0LL), rhi = std::min(ny - 1, r0 + h + 1);
  const long long clo = std::max(c0 - w - 1, 0LL), chi = std::min(nx - 1, c0 + w + 1);
  float best = -std::numeric_limits<float>::infinity();
  for (long long r = rlo; r <= rhi; ++r)
    for (long long c = clo; c <= chi; ++c) {
      const float v = g.values[static_cast<std::size_t>(r * nx + c)];
      // The cheap value test comes first, so the distance is computed only for cells that could
      // win.
      if (std::isnan(v) || !(v > best)) continue;
      const double clat = g.north - (static_cast<double>(r) + 0.5) * dlat;
      const double clon = g.west + (static_cast<double>(c) + 0.5) * dlon;
      if (dezova::great_circle_km(lon, lat, clon, clat, kAlarmDiameterKm) <= kLightningRadiusKm) best = v;
    }
  if (!std::isfinite(best)) return std::nullopt;
  return best;
}

void run_lightning_alarm(LightningAlarmContext& ctx, const CellGrid& grid) {
  const auto& s = ctx.settings;
  if (!s.lightning_alarm || s.markers.empty()) return;
  bool raised = false;
  for (const auto& place : snapshot_saved_places(s, ctx.gps)) {
    const auto value = largest_lightning_near(grid, place.lon, place.lat);
    if (!value || *value < kLightningThreshold) continue;
    auto& last = ctx.cooldowns.last;
    // A last alarm later than now also counts as cooling down. After 599 s the place is still
    // skipped, at 600 s it alarms again.
    if (auto it = last.find(place.id);
        it != last.end() && (it->second > ctx.now || ctx.now - it->second < kCooldown))
      continue;
    // Only a new place needs room; a limit of 0 means no bound.
    if (!last.contains(place.id) && ctx.cooldowns.limit > 0 && last.size() >= ctx.cooldowns.limit)
      last.erase(std::ranges::min_element(last, {}, [](const auto& kv) { return kv.second; }));
    last[place.id] = ctx.now;
    const std::string title = "⚡ Lightning near " + place.name;
    if (ctx.notify) ctx.notify(title, "Cloud-to-ground strikes within 15 km of " + place.name, false);
    upsert_recent_alert(ctx.state, title, "within 15 km", ctx.wall_now);
    raised = true;
  }
  // Quiet hours and muting hold back only the sound; the notification and the list entry are
  // already made.
  if (raised && s.alert_sound && !s.mute_alerts && !in_quiet_hours(s, ctx.local_hour) && ctx.play_sound)
    ctx.play_sound(s.lightning_sound, s.alert_volume);
}

}  // namespace gustline
