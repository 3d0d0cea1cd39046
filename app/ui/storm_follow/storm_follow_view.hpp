#pragma once
// What the follow badge and the chase card show, worked out without a
// window: the badge's text while a cell is followed (or the short hint), and
// in chase mode with a position fix the target cell's distance, bearing,
// closest pass and way out, with the sentence due to be spoken.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/pane/camera.hpp"
#include "app/platform/instant.hpp"
#include "app/state/app_parts.hpp"

namespace gustline {

// Chase numbers.
double bearing_to_deg(double from_lon, double from_lat, double to_lon, double to_lat);
double escape_heading_deg(double bearing_cell_to_user, double motion_deg);
// "Cell K3 is 12 miles to your northeast, moving east northeast."
std::string format_chase_position_sentence(std::string_view name, float bearing_deg, double distance_km,
                                           bool motion_present, float motion_deg);

// The chase card's inputs.
struct ChaseHudInput {
  std::string cell_id;
  bool danger = false;
  ImU32 danger_colour = IM_COL32(230, 70, 70, 255);
  ImU32 normal_colour = IM_COL32(90, 160, 255, 255);
  double distance_km = 0, bearing_deg = 0, speed_kt = 0;
  double closest_km = 0, closest_minutes = 0, escape_deg = 0, motion_deg = 0;
  double lon = 0, lat = 0;  // the user
};
struct ChaseHudCardView {
  std::string title;
  std::vector<std::pair<std::string, std::string>> rows;  // label, value
};
ChaseHudCardView chase_hud_card_view(const ChaseHudInput& in);

struct ChaseHudStep {
  std::optional<ChaseHudInput> hud;                        // none: no card
  std::optional<std::string> sentence;                     // to speak now
  std::optional<std::pair<Instant, std::int32_t>> spoken;  // with a sentence: when, and its whole miles
};
// The target cell (the followed one, else the nearest within 300 km of the
// fix), its numbers and the sentence due: a new count of whole miles, 60 s
// after the last one spoken at the earliest, unless alerts are muted.
ChaseHudStep chase_hud_step(const AppUi& app, const AppMapState& map, const AppSettings& settings,
                            const AppFeeds& feeds, Instant now, ImU32 accent);

// "⌖ Following K3  ✕".
std::string follow_badge_text(std::string_view cell_id);

struct FollowBadgeView {
  bool following = false;  // a button that stops the follow; else the hint as text
  std::string text;
};
// The badge's top-right corner in the `work` area (the viewport's): 14
// points in from its right edge and 352 down; when a badge of `size` there
// would meet the storm `card`, below the card, else above it, else left of
// it, so the badge never sits on the card's border.
ImVec2 follow_badge_corner(const PaneRect& work, ImVec2 size, const std::optional<PaneRect>& card);

struct StormFollowView {
  std::optional<FollowBadgeView> badge;  // none: nothing followed and no hint
  std::string card_title;                // the storm card's window while one is open: kept clear of
  bool hint_expired = false;             // the hint is 5 s old or more
  bool hint_shown = false;               // a hint stands (the next frame comes within 0.5 s)
  ChaseHudStep chase;                    // none of it in streamer mode
};
StormFollowView storm_follow_view(const AppUi& app, const AppMapState& map, const AppSettings& settings,
                                  const AppFeeds& feeds, Instant now, ImU32 accent);

}  // namespace gustline
