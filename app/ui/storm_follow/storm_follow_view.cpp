/*
 * Works out what the follow badge and the chase card show, reading the record without writing it.
 * storm_follow_view ages the hint, picks the badge and, outside streamer mode, runs
 * chase_hud_step, which chooses a target cell, measures it from the fix and decides whether a
 * sentence is due. The new spoken time and miles are only handed back; unless the caller stores
 * them, the sentence falls due again on the next call. Distances stay in kilometres until they are
 * shown, spoken or compared with the danger limit.
 */
#include "app/ui/storm_follow/storm_follow_view.hpp"

#include <chrono>
#include <cmath>

#include <fmt/core.h>

#include "app/actions/palette_actions.hpp"
#include "app/alerts/home_status.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/storm_follow/storm_follow_state.hpp"
#include "app/ui/widgets/popover.hpp"
#include "app/alerts/cell_tracking.hpp"
#include "app/ui/widgets/storm_cell_pick.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"
#include "base/numeric.hpp"
#include "dezova/features/earth_distance.hpp"

namespace gustline {
namespace {

constexpr double kStormMilesPerKm = 0.621371;
constexpr auto kFollowHintFor = std::chrono::seconds(5);
constexpr auto kChaseSpeakEvery = std::chrono::seconds(60);

// fmod keeps the sign of its input, so 360 is added and the remainder taken again: -90 gives 270,
// 725 gives 5.
double storm_follow_mod360(double v) { return std::fmod(std::fmod(v, 360.0) + 360.0, 360.0); }

}  // namespace

// Initial great-circle bearing, clockwise from north, with longitude before latitude. From (0, 0)
// to (1, 0) y is positive and x is 0, so the result is 90, east.
double bearing_to_deg(double from_lon, double from_lat, double to_lon, double to_lat) {
  const double p1 = from_lat * base::kRadPerDeg, p2 = to_lat * base::kRadPerDeg;
  const double dl = (to_lon - from_lon) * base::kRadPerDeg;
  const double y = std::cos(p2) * std::sin(dl);
  const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
  return storm_follow_mod360(std::atan2(y, x) / base::kRadPerDeg + 360.0);
}

// The way out runs at right angles to the cell's motion, on the side where the user already is.
// With motion 90 and the user at bearing 180 from the cell, diff is 90 and the heading 180; at
// bearing 0, diff is -90 and the heading 0. A user straight ahead is sent to the right.
double escape_heading_deg(double bearing_cell_to_user, double motion_deg) {
  double diff = std::fmod(bearing_cell_to_user - motion_deg, 360.0);
  // Folds the difference so that its sign gives the side: bearing 10 against motion 350 is -340,
  // which becomes 20, to the right.
  if (diff <= -180.0) diff += 360.0;
  if (diff > 180.0) diff -= 360.0;
  return storm_follow_mod360((diff >= 0 ? motion_deg + 90.0 : motion_deg - 90.0) + 360.0);
}

std::string format_chase_position_sentence(std::string_view name, float bearing_deg, double distance_km,
                                           bool motion_present, float motion_deg) {
  // Rounded just as chase_hud_step rounds the count it remembers, so both agree: 19.3 km is 11.99
  // miles, spoken as 12.
  const auto miles = base::sat_cast<std::int32_t>(std::round(distance_km * kStormMilesPerKm));
  std::string out = fmt::format("{} is {} miles to your {}", name, miles, compass_point_words(bearing_deg));
  if (motion_present) out += fmt::format(", moving {}", compass_point_words(motion_deg));
  out += ".";
  return out;
}

ChaseHudStep chase_hud_step(const AppUi& app, const AppMapState& map, const AppSettings& settings,
                            const AppFeeds& feeds, Instant now, ImU32 accent) {
  ChaseHudStep step;
  if (!map.chase_mode || !map.gps_fix) return step;
  const double ulon = map.gps_fix->longitude, ulat = map.gps_fix->latitude;
  std::optional<StormCell> target;
  if (feeds.feeds.cells.tracked) {
    target = feeds.feeds.cells.tracked->cell;
  } else {
    // With no followed cell, the nearest one is looked for when there is no active pane or the
    // pane passes the live check; otherwise there is no target.
    const Pane* pane = storm_cells_active_pane(map);
    if (!pane || storm_cells_live_on(*pane))
      if (const StormCell* c = find_cell_within_km(feeds.feeds.cells.cells, ulon, ulat, 300.0)) target = *c;
  }
  if (!target || !storm_cell_finite(*target)) return step;
  const StormCell& cell = *target;
  ChaseHudInput hud;
  hud.cell_id = cell.id;
  hud.normal_colour = accent;
  hud.lon = ulon;
  hud.lat = ulat;
  hud.distance_km = dezova::great_circle_km(ulon, ulat, cell.lon, cell.lat);
  hud.bearing_deg = bearing_to_deg(ulon, ulat, cell.lon, cell.lat);
  // The sentence names a motion only when direction and speed are both given, while the card uses
  // 0 for whichever is missing or not finite.
  const bool motion = cell.movement_deg && cell.movement_kt;
  hud.motion_deg = cell.movement_deg && std::isfinite(*cell.movement_deg) ? *cell.movement_deg : 0.0;
  hud.speed_kt = cell.movement_kt && std::isfinite(*cell.movement_kt) ? *cell.movement_kt : 0.0;
  // closest_pass takes latitude before longitude, the reverse of the distance and bearing calls
  // around it.
  const ClosestPass pass = closest_pass(cell.lat, cell.lon, hud.motion_deg, hud.speed_kt, ulat, ulon);
  hud.closest_km = pass.km;
  hud.closest_minutes = pass.minute;
  hud.escape_deg = escape_heading_deg(bearing_to_deg(cell.lon, cell.lat, ulon, ulat), hud.motion_deg);
  // Both limits must hold: a pass at 8 km is 4.97 miles and counts if it is under 20 minutes away,
  // one at 8.1 km is 5.03 and does not.
  hud.danger = pass.km * kStormMilesPerKm < 5.0 && pass.minute < 20;
  if (settings.settings.speak_position && !settings.settings.mute_alerts) {
    const auto miles = base::sat_cast<std::int32_t>(std::round(hud.distance_km * kStormMilesPerKm));
    const auto& spoken = app.ui->storm_follow->chase_spoken_at;
    // The first sentence is due at once. After 12 miles spoken at 0 s, a count of 11 at 30 s
    // waits, and is spoken from 60 s on if it still differs from 12.
    if (!spoken || (miles != spoken->second && now - spoken->first >= kChaseSpeakEvery)) {
      step.spoken = std::pair{now, miles};
      const std::string name = cell.id.empty() ? cell.storm_id : "Cell " + cell.id;
      step.sentence = format_chase_position_sentence(name, static_cast<float>(hud.bearing_deg), hud.distance_km,
                                                     motion, static_cast<float>(hud.motion_deg));
    }
  }
  step.hud = std::move(hud);
  return step;
}

ChaseHudCardView chase_hud_card_view(const ChaseHudInput& in) {
  ChaseHudCardView v;
  v.title = in.cell_id.empty() ? std::string("Storm") : "Storm " + in.cell_id;
  v.rows.emplace_back("Now", fmt::format("{:.1f} mi {} ({:.0f}°)", in.distance_km * kStormMilesPerKm,
                                         compass_octant(in.bearing_deg), in.bearing_deg));
  // At 1 kt or less, which includes a speed that was missing, the closest pass and escape rows are
  // left out.
  if (in.speed_kt > 1) {
    v.rows.emplace_back("Closest",
                        fmt::format("{:.1f} mi in {:.0f} min", in.closest_km * kStormMilesPerKm, in.closest_minutes));
    v.rows.emplace_back("Escape", fmt::format("{} ({:.0f}°)", compass_octant(in.escape_deg), in.escape_deg));
    v.rows.emplace_back("Motion", fmt::format("{} at {:.0f} kt", compass_octant(in.motion_deg), in.speed_kt));
  } else {
    v.rows.emplace_back("Motion", "stationary");
  }
  v.rows.emplace_back("Radar", std::string(nearest_nexrad_site(in.lat, in.lon)));
  return v;
}

std::string follow_badge_text(std::string_view cell_id) { return fmt::format("⌖ Following {}  ✕", cell_id); }

ImVec2 follow_badge_corner(const PaneRect& work, ImVec2 size, const std::optional<PaneRect>& card) {
  constexpr float kGap = 8;
  const ImVec2 home{work.max_x - 14, work.min_y + 352};
  if (!card) return home;
  const auto meets = [&](ImVec2 corner) {
    // The corner is the badge's top right, so the badge spans corner.x - size.x to corner.x. The
    // comparisons are strict, so a badge exactly kGap away does not meet the card.
    return corner.x - size.x < card->max_x + kGap && card->min_x - kGap < corner.x &&
           corner.y < card->max_y + kGap && card->min_y - kGap < corner.y + size.y;
  };
  if (!meets(home)) return home;
  const ImVec2 places[] = {{home.x, card->max_y + kGap}, {home.x, card->min_y - kGap - size.y},
                           {card->min_x - kGap, home.y}};
  // The first place that holds the whole badge inside the work area and clears the card wins; if
  // none does, the badge stays at home and overlaps it.
  for (const ImVec2& p : places)
    if (p.y >= work.min_y && p.y + size.y <= work.max_y && p.x - size.x >= work.min_x && !meets(p)) return p;
  return home;
}

StormFollowView storm_follow_view(const AppUi& app, const AppMapState& map, const AppSettings& settings,
                                  const AppFeeds& feeds, Instant now, ImU32 accent) {
  StormFollowView v;
  const auto& hint = app.ui->storm_follow->transient_hint;
  // At exactly 5 s the hint is expired, so the two flags are never both true.
  v.hint_expired = hint && now - hint->second >= kFollowHintFor;
  v.hint_shown = hint && !v.hint_expired;
  const auto& tracked = feeds.feeds.cells.tracked;
  // A followed cell takes the badge from a standing hint, which goes on ageing meanwhile.
  if (tracked)
    v.badge = FollowBadgeView{true, follow_badge_text(tracked->cell.id)};
  else if (v.hint_shown)
    v.badge = FollowBadgeView{false, hint->first};
  if (const auto& card = storm_cell_card(*app.ui); card && v.badge)
    v.card_title = storm_cell_popover_title(card->id);
  if (!app.ui->streamer_mode) v.chase = chase_hud_step(app, map, settings, feeds, now, accent);
  return v;
}

}  // namespace gustline
