#pragma once
// The frame's satellite lightning polls: while lightning is wanted (the
// lightning display is on, or an enabled alert rule reacts to flash density
// or its jumps), one background poll at a time, at least 20 s apart, merging
// into the application's shared feed.

#include <chrono>
#include <string_view>

#include "app/platform/instant.hpp"
#include "app/settings/records.hpp"
#include "base/clock.hpp"
#include "dezova/features/rule_trigger.hpp"
#include "dezova/products/model_grid.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;
struct AppServices;
struct AppSettings;

inline constexpr auto kLightningPollInterval = std::chrono::seconds(20);
// The polls' row in the feed freshness table: the flash-density layer's
// freshness and the pill's list read it as every other feed's.
inline constexpr std::string_view kLightningFeedSlot = "lightning/glm";

// Flash density is wanted: a pane shows it, or an enabled alert rule reacts
// to it or to its jumps.
bool lightning_density_wanted(const AppMapState& map, const AppSettings& settings);
// The dots layer is on, or the density is wanted.
bool lightning_wanted(const AppMapState& map, const AppSettings& settings);

// Notes each poll that ended in the freshness table (answered, or failed
// with its reason), then starts a poll when lightning is wanted, none is in
// flight and the last start is at least kLightningPollInterval ago. True
// when it started one.
bool start_lightning_poll(AppMapState& map, AppSettings& settings, AppFeeds& feeds, AppServices& services,
                          Instant now);

// Runs the user's enabled rules with `trigger` (flash density or its jump)
// over the grid's cells: per rule the strongest qualifying cell inside its
// place is recorded as a detection and, when its conditions hold, fires it.
void evaluate_alert_rules_frame(AppMapState& map, AppSettings& settings, AppFeeds& feeds,
                                AppServices& services, const RuleTrigger& trigger,
                                const dezova::ModelGrid& grid);

// At most once a minute while the density is wanted: bins the flashes of the
// last `glm_fed_window_min` minutes into `glm_fed_cell_deg` cells, runs the
// density rules, the jump rules over the rise since the previous grid, and,
// when a pane shows the density, hands the grid to the display over the layer
// channel. `wall_now` dates the window. True when it built a grid.
bool lightning_density_step(AppMapState& map, AppSettings& settings, AppFeeds& feeds, AppServices& services,
                            Instant now, base::SysTime wall_now);

}  // namespace gustline
