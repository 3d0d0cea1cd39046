#include "app/frame/fetch_starters.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "app/state/app.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

constexpr std::chrono::seconds kFreezingLevelOtherSiteDelay{30};

}  // namespace

std::optional<LayerRequest> freezing_level_request(App& app, Instant now) {
  if (app.active_pane >= app.panes.size()) return std::nullopt;
  const auto& site = app.panes[app.active_pane].site;
  if (!site) return std::nullopt;
  const dezova::RadarSite* found = dezova::find_radar_site(*site);
  if (found == nullptr) return std::nullopt;
  LayerRequest request{layer_request::FreezingLevels{found->lon, found->lat, *site}};
  if (app.freezing_level_requested_at) {
    const auto since = std::chrono::duration_cast<std::chrono::seconds>(now - *app.freezing_level_requested_at);
    const bool held_here = app.feeds.freezing_levels && app.feeds.freezing_levels->site == *site;
    const bool other_due = !held_here && !app.layer_requests.in_flight(layer_slot_of(request)) &&
                           since >= kFreezingLevelOtherSiteDelay;
    if (since.count() < 900 && !other_due) return std::nullopt;
  }
  app.freezing_level_requested_at = now;
  // The answer names the site it was asked for: the active pane may show
  // another one by the time it comes back.
  return request;
}

void refresh_site_freezing_level(App& app, Instant now) {
  if (auto request = freezing_level_request(app, now)) spawn_app_task(app, std::move(*request));
}

bool freezing_level_wanted(const App& app) {
  if (app.active_pane >= app.panes.size()) return false;
  const auto& site = app.panes[app.active_pane].site;
  if (!site) return false;
  const bool columns =
      overlay_on(app.overlays, OverlayKind::ZdrColumns) ||
      std::any_of(app.settings.alert_rules.begin(), app.settings.alert_rules.end(), [](const AlertRule& r) {
        return r.enabled && std::holds_alternative<rule_trigger::ZdrColumn>(r.trigger);
      });
  return columns && !(app.feeds.freezing_levels && app.feeds.freezing_levels->site == *site);
}

void start_model_sounding(App& app) {
  if (!app.sounding_point) return;
  auto tx = app.model_sounding_results.start();
  app.model_sounding_loading = true;
  app.sounding_window_open = true;
  app.model_sounding.reset();
  if (!app.runtime || !app.http_client) return;
  const LonLat point = *app.sounding_point;
  app.runtime->spawn([tx = std::move(tx), client = app.http_client, point, hour = app.sounding_model_option,
                      repaint = app.repaint] {
    run_model_sounding_task(tx, *client, point[0], point[1], hour);
    if (repaint) repaint();
  });
}

void open_tropical_product(App& app, std::string_view key, std::uint8_t kind) {
  const auto* storms = app.feeds.tropical ? &app.feeds.tropical->storms : nullptr;
  const auto it = storms ? std::find_if(storms->begin(), storms->end(),
                                        [key](const dezova::TropicalStorm& s) { return s.id == key; })
                         : std::vector<dezova::TropicalStorm>::const_iterator{};
  if (!storms || it == storms->end()) {
    app.product_text_error = "that storm is no longer being advised on";
    app.product_text.reset();
    return;
  }
  const dezova::TropicalStorm storm = *it;
  const std::string_view label = kind == kTropicalAdvisory ? "Advisory" : "Discussion";
  const std::optional<std::string>& url = kind == kTropicalAdvisory ? storm.advisory_url : storm.discussion_url;
  if (!url) {
    app.product_text_error = fmt::format("no {} published for {}", label, storm.name);
    app.product_text.reset();
    return;
  }
  std::string title = fmt::format("{} {} — {}", storm.classification, storm.name, label);
  if (app.product_text_results) app.product_text_results->close();
  app.product_text_results = base::make_channel<dezova::ProductTextResult>();
  app.product_text_loading = true;
  app.product_text_error.reset();
  if (!app.runtime || !app.http_client) return;
  app.runtime->spawn([tx = app.product_text_results, client = app.http_client, url = *url,
                      title = std::move(title), repaint = app.repaint] {
    dezova::fetch_tropical_product_text(client, url, title, tx);
    if (repaint) repaint();
  });
}

void take_point_answers(App& app) {
  if (auto answer = app.model_sounding_results.poll()) {
    app.model_sounding_loading = false;
    if (auto* sounding = std::get_if<dezova::ModelSounding>(&*answer)) {
      app.model_sounding = std::move(*sounding);
      app.model_sounding_error.reset();
    } else {
      app.model_sounding_error = std::get<std::string>(std::move(*answer));
    }
  }
  if (!app.product_text_results) return;
  if (auto answer = app.product_text_results->try_recv()) {
    app.product_text_results.reset();
    app.product_text_loading = false;
    // A product or an error, never both: a stale product never stands beside
    // an error about another one.
    if (*answer) {
      app.product_text = std::move(answer->value());
      app.product_text_error.reset();
    } else {
      app.product_text.reset();
      app.product_text_error = answer->error();
    }
  }
}

}  // namespace gustline
