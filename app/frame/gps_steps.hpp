#pragma once
// The frame's GPS steps: the newest gpsd fix taken into the record and the
// chase log, then in chase mode the active pane pointed at the radar nearest
// the fix and, while driving, the radar ahead warmed in the volume cache.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/instant.hpp"
#include "app/share/gpx.hpp"

namespace gustline {

struct AppMapState;
struct AppServices;
struct AppSettings;

// Takes the newest fix from the reader (a fix off the globe is dropped) and,
// with the chase log on, records it at `now_unix`; then marks the position
// stale or not from the reader's link and the fix's age.
void gps_fix_intake(AppMapState& map, AppSettings& settings, std::int64_t now_unix);

// The speed below which no radar ahead is warmed.
inline constexpr double kChasePrewarmKnots = 15.0;
inline constexpr std::chrono::seconds kChasePrewarmRepeat{120};

// The radar nearest six minutes ahead along the track's last leg, when the
// leg is at least kChasePrewarmKnots and that radar is not `shown_site`
// (ASCII case ignored); none otherwise.
std::optional<std::string> chase_lookahead_site(const ChaseTrack& track, std::string_view shown_site);

// In chase mode, each new fix points the active pane at its nearest radar;
// with the chase log on a radar ahead is warmed, one site at most every
// 120 s. Chase mode off forgets the followed fix.
void gps_follow_step(AppMapState& map, AppSettings& settings, AppServices& services, Instant now);

}  // namespace gustline
