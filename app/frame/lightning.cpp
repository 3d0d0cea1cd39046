#include "app/frame/lightning.hpp"

#include "app/tasks/task_errors.hpp"
#include "dezova/feeds/lightning/glm.hpp"

namespace gustline {

bool lightning_wanted(const App& app) {
  if (overlay_on(app.overlays, OverlayKind::GlmLightning)) return true;
  for (const auto& rule : app.settings.alert_rules) {
    if (!rule.enabled) continue;
    if (std::holds_alternative<dezova::rule_trigger::GlmFed>(rule.trigger) ||
        std::holds_alternative<dezova::rule_trigger::GlmJump>(rule.trigger))
      return true;
  }
  return false;
}

bool start_lightning_poll(App& app, Instant now) {
  if (!lightning_wanted(app) || !app.runtime || !app.http_client) return false;
  if (app.last_glm_poll && now - *app.last_glm_poll < kLightningPollInterval) return false;
  if (!app.glm_feed) app.glm_feed = std::make_shared<dezova::SharedGlmFeed>();
  // The task clears the flag as its last act: at most one poll at a time.
  if (app.glm_feed->in_flight.exchange(true)) return false;
  app.last_glm_poll = now;
  spawn_task(
      *app.runtime, "Lightning",
      [feed = app.glm_feed, client = app.http_client, repaint = app.repaint,
       west = app.settings.glm_goes_west] { dezova::run_glm_poll_task(*feed, *client, west, repaint); });
  return true;
}

}  // namespace gustline
