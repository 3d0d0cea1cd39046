/*
 * Decides whether satellite flashes are needed, polls for them in the background and bins them
 * into a density grid for alert rules and the map. start_lightning_poll launches the task that
 * fills the shared feed; lightning_density_step later reads that feed's flashes under its mutex.
 * Both return early while nothing wants the data, and both keep their last start times in
 * AppFeeds, so their spacing carries over from frame to frame.
 */
#include "app/frame/lightning.hpp"

#include "app/frame/fetch_starts/grid_fetches.hpp"
#include "app/frame/fetch_starts/start_rules.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/tasks/task_errors.hpp"
#include "dezova/feeds/lightning/glm.hpp"

namespace gustline {
namespace {

// The casts would turn a negative nx or ny into a huge size; evaluate_alert_rules_frame turns such
// grids away before calling this.
CellGrid lightning_cell_grid(const dezova::ModelGrid& g) {
  return CellGrid{static_cast<std::size_t>(g.nx), static_cast<std::size_t>(g.ny), g.west, g.east, g.north, g.south,
                  g.values};
}

}  // namespace

bool lightning_density_wanted(const AppMapState& map, const AppSettings& settings) {
  if (grid_kind_shown(map, GridOverlayKind::GlmFed)) return true;
  for (const auto& rule : settings.settings.alert_rules) {
    if (!rule.enabled) continue;
    if (std::holds_alternative<dezova::rule_trigger::GlmFed>(rule.trigger) ||
        std::holds_alternative<dezova::rule_trigger::GlmJump>(rule.trigger))
      return true;
  }
  return false;
}

bool lightning_wanted(const AppMapState& map, const AppSettings& settings) {
  return overlay_on(map.overlays, OverlayKind::GlmLightning) || lightning_density_wanted(map, settings);
}

bool start_lightning_poll(AppMapState& map, AppSettings& settings, AppFeeds& feeds, AppServices& services,
                          Instant now) {
  // Runs before the wanted check, so a poll that ends after lightning was switched off still gets
  // its result noted.
  if (feeds.glm_feed && services.clock) {
    // Two levels: outer empty means no poll ended since the last look, inner empty means it ended
    // without a failure, and an inner string is the failure's reason.
    std::optional<std::optional<std::string>> ended;
    {
      std::lock_guard lock(feeds.glm_feed->mutex);
      // Polls are counted, not queued: with 3 noted and 5 ended, one note is made from the latest
      // last_failure.
      if (feeds.glm_feed->polls_ended != feeds.glm_polls_noted) {
        feeds.glm_polls_noted = feeds.glm_feed->polls_ended;
        // Copied out so that the freshness table is updated after the mutex is released.
        ended = feeds.glm_feed->last_failure;
      }
    }
    const LayerSlot slot(kLightningFeedSlot);
    if (ended && *ended)
      feeds.freshness.failed(slot, std::move(**ended), services.clock->now());
    else if (ended)
      feeds.freshness.answered(slot, services.clock->now());
  }
  if (!lightning_wanted(map, settings) || !services.runtime || !services.http_client) return false;
  // Measured from start to start: after a start at 0 s, a call at 19 s returns here and one at 20
  // s goes on.
  if (feeds.last_glm_poll && now - *feeds.last_glm_poll < kLightningPollInterval) return false;
  if (!feeds.glm_feed) feeds.glm_feed = std::make_shared<dezova::SharedGlmFeed>();
  // The task clears the flag as its last act: at most one poll at a time.
  if (feeds.glm_feed->in_flight.exchange(true)) return false;
  // Stamped only once the in-flight flag is won, so a refused attempt doesn't delay the next one.
  feeds.last_glm_poll = now;
  if (services.clock) feeds.freshness.started(LayerSlot(kLightningFeedSlot), "Lightning", services.clock->now());
  // The task shares ownership of the feed and takes the satellite choice by value; a changed
  // setting applies from the next poll.
  spawn_task(
      *services.runtime, "Lightning",
      [feed = feeds.glm_feed, client = services.http_client, repaint = services.repaint,
       west = settings.settings.glm_goes_west] { dezova::run_glm_poll_task(*feed, *client, west, repaint); });
  return true;
}

}  // namespace gustline

namespace gustline {

void evaluate_alert_rules_frame(AppMapState& map, AppSettings& settings, AppFeeds& feeds,
                                AppServices& services, const RuleTrigger& trigger,
                                const dezova::ModelGrid& grid) {
  if (grid.nx <= 0 || grid.ny <= 0) return;
  FeedStores& f = feeds.feeds;
  // Needs services.clock to be set: it is dereferenced here without a check.
  RuleContext ctx{settings.settings,
                  f.rules,
                  *services.clock,
                  {},
                  bound_notify(f.outputs, settings.settings),
                  f.outputs.play_sound,
                  map.chase_position};
  evaluate_detection_rules(ctx, trigger, grid_detections(lightning_cell_grid(grid)));
}

bool lightning_density_step(AppMapState& map, AppSettings& settings, AppFeeds& feeds, AppServices& services,
                            Instant now, base::SysTime wall_now) {
  if (!lightning_density_wanted(map, settings)) return false;
  FetchStarts& s = feeds.fetch_starts;
  if (!interval_passed(s.glm_grid_at, now, std::chrono::seconds(60))) return false;
  // The minute starts with a poll that has landed: a density switched on
  // before the feed's first answer would otherwise show nothing for a minute.
  if (!feeds.glm_feed || feeds.glm_feed->in_flight.load()) return false;
  // Stamped before the build, so a failed or empty build also waits for the next interval.
  s.glm_grid_at = now;
  s.grid_started_at[GridOverlayKind::GlmFed] = now;
  const auto& tuning = settings.settings.detectors;
  // Declared outside the lock's scope so that rules and resampling run without holding up the poll
  // task; it starts as a success with no grid.
  base::Result<std::optional<dezova::ModelGrid>> built = std::optional<dezova::ModelGrid>{};
  {
    std::lock_guard lock(feeds.glm_feed->mutex);
    built = dezova::grid_glm_flash_density(feeds.glm_feed->feed.flashes, tuning.glm_fed_cell_deg,
                                           dezova::glm_window_minutes(tuning.glm_fed_window_min),
                                           std::chrono::time_point_cast<std::chrono::milliseconds>(wall_now));
  }
  if (!built) {
    log_task_failure("Lightning density", built.error());
    return false;
  }
  if (!*built) return false;
  const dezova::ModelGrid& grid = **built;
  evaluate_alert_rules_frame(map, settings, feeds, services, rule_trigger::GlmFed{}, grid);
  // The first grid has nothing to compare with and only becomes the baseline.
  if (s.glm_prev_grid)
    if (const auto jump = dezova::glm_jump_grid(*s.glm_prev_grid, grid))
      evaluate_alert_rules_frame(map, settings, feeds, services, rule_trigger::GlmJump{}, *jump);
  // Must follow the jump comparison, or the grid would be compared with itself.
  s.glm_prev_grid = grid;
  // Only the display's copy is resampled to the texture limit; the rules above saw the full grid.
  if (grid_kind_shown(map, GridOverlayKind::GlmFed)) {
    auto shown = dezova::resample_mrms_grid_parallel(grid, effective_grid_limit(map.max_texture_side));
    (void)feeds.layer_results->send(LayerAnswer(
        layer_payload::Grid{std::move(shown), static_cast<std::uint8_t>(GridOverlayKind::GlmFed)}));
  }
  return true;
}

}  // namespace gustline
