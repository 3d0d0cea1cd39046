/*
 * Turns the stored state of the point windows into what their drawing code reads in one frame, and
 * samples a radar image for the next-hour nowcast. The view copies flags and small values but
 * points at texts and soundings in the state, so building it is cheap. A closed window leaves its
 * part empty, and the forecast part also needs a pane. The nowcast functions stand apart: the view
 * just copies a nowcast already held in the state.
 */
#include "app/ui/point_windows/point_windows_view.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "app/pane/point_queries.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"
#include "dezova/analysis/sweep_sample.hpp"

namespace gustline {

// Four decimals of a degree are about 11 m of latitude, so smaller moves of the point keep the
// key. Direction and speed are written in full, so a changed motion gives a new key.
std::string nowcast_key_of(std::string_view volume, double lon, double lat, const CellMotion& m) {
  return fmt::format("{}|{:.4f},{:.4f}|{},{}", volume, lon, lat, m.direction_deg, m.speed_kt);
}

std::optional<std::vector<NowcastSample>> sample_nowcast(const dezova::SweepImage& image, double lon, double lat,
                                                         const CellMotion& m) {
  // Written as a negated comparison so that a NaN speed is refused too.
  if (!(m.speed_kt > 1.0f)) return std::nullopt;
  // The echo due later lies upstream, so the walk goes against the motion: direction 240 gives
  // 420, wrapped to 60. fmod keeps the sign, hence the correction below for negative input.
  double heading = std::fmod(static_cast<double>(m.direction_deg) + 180.0, 360.0);
  if (heading < 0) heading += 360.0;
  std::vector<NowcastSample> out;
  out.reserve(61);
  for (int minute = 0; minute <= 60; ++minute) {
    // Knots to km per hour, then the share of the hour: 30 kt at minute 20 gives 18.52 km.
    const double km = static_cast<double>(m.speed_kt) * 1.852 * minute / 60.0;
    const auto at = minute == 0 ? std::array<double, 2>{lon, lat} : destination_point(lon, lat, heading, km);
    const auto sample = dezova::sample_sweep_image(image, at[0], at[1]);
    // Two kinds of nothing are kept apart: an empty entry means the image gave no sample there,
    // minus infinity means it was sampled but holds no usable value.
    if (!sample)
      out.emplace_back(std::nullopt);
    else if (!sample->value || sample->range_folded)
      out.emplace_back(-std::numeric_limits<float>::infinity());
    else
      out.emplace_back(*sample->value);
  }
  return out;
}

PointWindowsView point_windows_view(const AppUi& app, const AppMapState& map, const AppFeeds& feeds,
                                    const AppSettings& settings) {
  const UiState& ui = *app.ui;
  const PointWindowsState& w = ui.point_windows;
  // The index is clamped because it may lie past the end of the pane list; the empty test comes
  // first, as size() - 1 would wrap.
  const Pane* pane = map.panes.empty() ? nullptr : &map.panes.at(std::min(map.active_pane, map.panes.size() - 1));
  const date::time_zone* zone = pane ? site_time_zone(pane->site, settings.settings.time_display) : nullptr;
  PointWindowsView view;
  if (w.discussion_open)
    view.discussion = DiscussionView{w.discussion ? &*w.discussion : nullptr, w.discussion_loading,
                                     w.discussion_error ? &*w.discussion_error : nullptr, zone};
  if (w.tropical_open) {
    TropicalPanelView& t = view.tropical.emplace();
    if (feeds.feeds.tropical) t.storms = feeds.feeds.tropical.answer()->storms;
    t.selected_storm = w.selected_tropical_storm ? &*w.selected_tropical_storm : nullptr;
    t.kind = w.tropical_product_kind == kTropicalDiscussion ? TropicalProductKind::Discussion
                                                            : TropicalProductKind::Advisory;
    t.fetching = w.product_text_loading;
    t.product = w.product_text ? &*w.product_text : nullptr;
    t.error = w.product_text_error ? &*w.product_text_error : nullptr;
  }
  if (w.sounding_open) {
    PointSoundingView& v = view.sounding.emplace();
    v.sounding_fetching = w.model_sounding_loading;
    v.sounding = w.model_sounding ? &*w.model_sounding : nullptr;
    v.sounding_error = w.model_sounding_error ? &*w.model_sounding_error : nullptr;
    v.observed_sounding = w.observed_sounding ? &*w.observed_sounding : nullptr;
    v.observed_station = w.observed_sounding_label;
    v.observed_sounding_error = w.observed_sounding_error ? &*w.observed_sounding_error : nullptr;
    v.show_observed_sounding = w.show_observed_sounding;
    v.sounding_forecast_hour = w.sounding_model_option;
    v.display_zone = zone;
    v.units = settings.settings.velocity_unit;
  }
  if (w.forecast_open && pane) {
    const LonLat point = w.forecast_point.value_or(LonLat{0, 0});
    // Points are stored longitude first while the key takes latitude first, hence the swapped
    // indices.
    const ForecastCellKey key = forecast_cell_key(point[1], point[0]);
    const auto observed = w.observation_cache.find(key);
    const auto gauge = w.gauge_cache.find(key);
    PointForecastView& f = view.forecast.emplace();
    f.lon = point[0];
    f.lat = point[1];
    f.forecast = &w.forecast;
    f.observation = observed != w.observation_cache.end() ? &observed->second.observation : nullptr;
    f.gauge = gauge != w.gauge_cache.end() ? &gauge->second.gauge : nullptr;
    f.zone = zone;
    if (w.nowcast) f.nowcast = *w.nowcast;
    f.now = std::chrono::floor<std::chrono::seconds>(app.frame_times.wall);
    view.forecast_anchor = ui.popover_anchor;
  }
  return view;
}

}  // namespace gustline
