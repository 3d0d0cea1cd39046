#include "app/actions/palette_actions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <fmt/core.h>

#include "app/actions/key_actions.hpp"
#include "app/alerts/cell_tracking.hpp"
#include "app/alerts/rules.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/settings/settings_file.hpp"
#include "app/state/app.hpp"
#include "app/state/point_starts.hpp"
#include "app/state/storm_digest_start.hpp"
#include "app/state/verification_start.hpp"
#include "app/state/workspace.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "base/log.hpp"
#include "base/number_text.hpp"
#include "base/rfc3339.hpp"
#include "dezova/features/earth_distance.hpp"

namespace gustline {
namespace {

constexpr std::string_view kPaletteHintPanes =
    "Each pane keeps its own radar, product and tilt \u2014 turn on Link pane cameras to pan them together";

// The cycle of `CycleBasemap`: the plain kinds, then the GOES, Mapbox and
// MapTiler families each in declaration order.
constexpr std::array<BasemapKind, kBasemapKindCount> kPaletteBasemapCycle = [] {
  using B = BasemapKind;
  std::array<B, kBasemapKindCount> out{};
  const B plain[] = {B::dark,
                     B::light,
                     B::satellite,
                     B::none,
                     B::osm,
                     B::opentopo,
                     B::carto_positron,
                     B::carto_dark,
                     B::carto_voyager,
                     B::esri_imagery,
                     B::esri_streets,
                     B::esri_topo,
                     B::usgs_topo,
                     B::usgs_imagery_topo,
                     B::osm_hot,
                     B::cyclosm,
                     B::liberty,
                     B::bright,
                     B::positron,
                     B::midnight,
                     B::hybrid_satellite,
                     B::esri_dark_gray,
                     B::esri_light_gray,
                     B::esri_natgeo,
                     B::esri_ocean,
                     B::automatic,
                     B::custom};
  std::size_t n = 0;
  for (B b : plain) out[n++] = b;
  for (auto i = std::uint8_t(B::goes_east); i <= std::uint8_t(B::goes_west_fire); ++i) out[n++] = B(i);
  for (auto i = std::uint8_t(B::mapbox_streets); i <= std::uint8_t(B::mapbox_nav_night); ++i) out[n++] = B(i);
  for (auto i = std::uint8_t(B::maptiler_streets); i <= std::uint8_t(B::maptiler_dataviz_dark); ++i)
    out[n++] = B(i);
  return out;
}();

bool palette_basemap_usable(BasemapKind kind, const Settings& s) {
  if (is_mapbox_kind(kind)) return !s.mapbox_key.empty();
  if (is_maptiler_kind(kind)) return !s.maptiler_key.empty();
  if (kind == BasemapKind::custom) return custom_tile_template_usable(s.custom_tile_url);
  return true;
}

// Overlays whose switch changes which warnings are in view.
bool palette_overlay_refreshes_warnings(OverlayKind o) {
  using O = OverlayKind;
  return o == O::Fires || o == O::Tropical || o == O::ProbSevere || o == O::Aviation || o == O::Tfr ||
         o == O::Alerts || o == O::Mds;
}

double palette_lon_of(const Pane& p) {
  return p.center_x * 360.0 - 180.0;
}
double palette_lat_of(const Pane& p) {
  return std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * p.center_y))) * 180.0 / std::numbers::pi;
}

constexpr std::array<std::string_view, 15> kPaletteGlossaryTitles = {
    "Hook echo \u2014 the low-level reflectivity signature of a tornadic supercell",
    "TDS \u2014 tornado debris signature",
    "TBSS \u2014 three-body scatter spike (hail spike)",
    "ZDR column",
    "Bright band",
    "BWER \u2014 bounded weak echo region",
    "Bow echo",
    "MARC \u2014 mid-altitude radial convergence",
    "Velocity couplet",
    "Outflow boundary",
    "VIL \u2014 vertically integrated liquid",
    "MESO and TVS badges",
    "SRM \u2014 storm-relative velocity",
    "Dual-pol moments",
    "Hail spike vs hail core",
};

void palette_open_window(App& app, WindowKind w, ActionHost& host) {
  auto& flag = app.tool_windows[static_cast<std::size_t>(w)];
  switch (w) {
    case WindowKind::Site:
      if (!app.site_dialog) app.site_dialog = SiteDialogState{};
      return;
    case WindowKind::Help:
      app.help_open = !app.help_open;
      if (app.help_open) app.help_query.clear();
      return;
    case WindowKind::Verify:
      // An empty form takes the pane's day; a filled one with no result yet is scored at once.
      flag = true;
      fill_verification_form(app);
      if (!app.verification_report && !app.verification_rx && !app.verification.office.empty())
        start_verification_fetch(app);
      return;
    case WindowKind::Afd:
      flag = true;
      start_forecast_discussion_fetch(app);
      return;
    case WindowKind::StormTable:
      flag = !flag;
      // The first opening of a run: most severe first.
      if (flag && !app.storm_cells_window.sort_initialised)
        app.storm_cells_window = {.sort_descending = true, .sort_initialised = true,
                                  .sort_column = StormCellSortColumn::Severity};
      return;
    case WindowKind::Digest:
      flag = true;
      start_storm_digest(app);
      return;
    case WindowKind::AlertRules:
      flag = !flag;
      return;
    case WindowKind::Placefiles:
      app.placefile_manager.open = true;
      flag = true;
      return;
    case WindowKind::About:
      app.about_open = true;
      return;
    case WindowKind::Settings:
      app.settings_window.open = true;
      return;
    case WindowKind::Setup:
      restart_first_run(app.first_run);
      return;
    case WindowKind::Tour:
      start_tour(app.tour);
      return;
    case WindowKind::Volume3d:
      start_volume3d_build(app, host);
      return;
    default:
      // The windows' own starts (digest, discussion, climatology, release
      // check) come with their windows; until then the flag opens.
      flag = true;
      return;
  }
}

void palette_all_tilts(App& app) {
  const Pane& active = active_pane(app);
  const auto product = active.product;
  const bool srv = active.srv;
  std::vector<std::uint64_t> chosen;
  if (active.scan) chosen = distinct_tilts(active.scan->tilt_angles);
  set_pane_count(app, 4);
  for (std::size_t i = 0; i < app.panes.size(); ++i) {
    app.panes[i].product = product;
    app.panes[i].srv = srv;
    if (i < chosen.size()) app.panes[i].tilt = chosen[i];
  }
  overlay_on(app.overlays, OverlayKind::LinkCameras) = true;
  app.radar_build_keys.clear();
}

void palette_go_live(Pane& p) {
  p.loop_range_on = false;
  p.live = true;
  p.playing = false;
  p.frame_cursor = p.frame_keys.empty() ? 0 : p.frame_keys.size() - 1;
}

}  // namespace

bool custom_tile_template_usable(std::string_view url) {
  return url.size() >= 8 && url.starts_with("https://") && url.find("{z}") != std::string_view::npos &&
         url.find("{x}") != std::string_view::npos && url.find("{y}") != std::string_view::npos;
}

BasemapKind next_usable_basemap(BasemapKind current, const Settings& settings) {
  const auto* at = std::find(kPaletteBasemapCycle.begin(), kPaletteBasemapCycle.end(), current);
  std::size_t i = at == kPaletteBasemapCycle.end() ? 0 : std::size_t(at - kPaletteBasemapCycle.begin());
  for (std::size_t step = 0; step < kPaletteBasemapCycle.size(); ++step) {
    i = (i + 1) % kPaletteBasemapCycle.size();
    if (palette_basemap_usable(kPaletteBasemapCycle[i], settings)) return kPaletteBasemapCycle[i];
  }
  return current;
}

std::vector<std::uint64_t> distinct_tilts(std::span<const float> angles) {
  std::vector<std::uint64_t> chosen;
  for (std::size_t i = 0; i < angles.size() && chosen.size() < 4; ++i) {
    const bool near = std::any_of(chosen.begin(), chosen.end(),
                                  [&](std::uint64_t c) { return std::fabs(angles[c] - angles[i]) < 0.1f; });
    if (!near) chosen.push_back(i);
  }
  return chosen;
}

void reload_active_pane(App& app, ActionHost& host) {
  const std::size_t index = app.active_pane;
  Pane& p = active_pane(app);
  p.reload = true;
  if (!p.site || !p.live) return;
  p.loading = true;
  host.start_newest_volume(index, *p.site, std::nullopt);
}

void seek_active_pane_to_cached_frame(App& app) {
  Pane& p = active_pane(app);
  if (p.frame_keys.empty()) return;
  const auto cached = std::find_if(p.frame_keys.begin(), p.frame_keys.end(),
                                   [&](const std::string& key) { return app.volume_cache.contains(key); });
  p.frame_cursor = cached == p.frame_keys.end() ? 0 : std::size_t(cached - p.frame_keys.begin());
  p.live = false;
  p.playing = true;
  p.looping = true;
}

void start_volume3d_build(App& app, ActionHost& host) {
  app.tool_windows[static_cast<std::size_t>(WindowKind::Volume3d)] = true;
  const Pane& p = active_pane(app);
  if (!p.scan || !p.scan->scan) return;
  std::pair<std::string, std::uint64_t> wanted{p.scan->name, kVolume3dGridSize};
  if (app.volume3d_built_for == wanted || app.volume3d_job) return;
  // Reflectivity is the first moment; a volume without it has nothing to build.
  if (!p.scan->moments[0]) return;
  app.volume3d_built_for = std::move(wanted);
  app.volume3d_job = base::make_channel<Volume3dBuilt>();
  host.start_volume3d_build(p.scan->scan, app.color_tables.tables[0], app.volume3d_job);
}

void show_hint_once(App& app, std::string_view key, std::string_view text) {
  auto& seen = app.settings.hints_seen;
  if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
  seen.emplace_back(key);
  if (auto st = try_save_settings(app.settings); !st)
    base::log_warn("gustline::app", "saving settings: {}", st.error());
  push_status_toast(app, std::string(text), ToastKind::Info);
}

void set_active_pane_basemap(App& app, BasemapKind kind) {
  active_pane(app).basemap = kind;
  const auto key = basemap_key(kind);
  if (app.settings.basemap == key) return;
  app.settings.basemap = std::string(key);
  if (auto st = try_save_settings(app.settings); !st)
    base::log_warn("gustline::app", "saving settings: {}", st.error());
}

std::string outside_map_address(const App& app) {
  const Pane& p = app.panes.at(app.active_pane);
  const double lat = palette_lat_of(p), lon = palette_lon_of(p);
  const double z = std::isfinite(p.zoom) ? std::clamp(std::round(p.zoom), 3.0, 18.0) : 3.0;
  std::string_view layer = "wind";
  if (!overlay_on(app.overlays, OverlayKind::Wind)) {
    const bool cape = std::any_of(app.panes.begin(), app.panes.end(),
                                  [](const Pane& q) { return q.fields_on.contains(GridOverlayKind::Cape); });
    if (cape)
      layer = "cape";
    else if (basemap_key(p.basemap).starts_with("goes"))
      layer = "satellite";
    else if (p.radar_on)
      layer = p.scan ? "radar" : "wind";
  }
  return fmt::format("{}?{},{},{},{}", kOutsideMapBase, layer, base::fixed_number(lat, 3),
                     base::fixed_number(lon, 3), int(z));
}

std::string view_link(const Pane& p) {
  std::string link = fmt::format("gustline://goto/{},{},{},{}", p.site.value_or(""),
                                 base::fixed_number(palette_lon_of(p), 4),
                                 base::fixed_number(palette_lat_of(p), 4), base::fixed_number(p.zoom, 1));
  // The cursor may stand on a pending slot past the loaded frames.
  if (!p.live && p.frame_cursor < p.frame_keys.size()) {
    if (auto t = parse_compact_timestamp(p.frame_keys[p.frame_cursor])) {
      auto text = base::format_rfc3339_precise(*t);
      if (text.ends_with('Z')) text.replace(text.size() - 1, 1, "+00:00");
      link += "," + text;
    }
  }
  if (p.product > 0 && p.product < kPaneProducts) link += fmt::format(",{}", kPaneMomentLabels[p.product]);
  if (p.tilt != 0) link += fmt::format(",{}", p.tilt);
  if (p.product < kPaneProducts && p.threshold_on[p.product] && p.thresholds[p.product])
    link += ",thr:" + base::plain_number(*p.thresholds[p.product]);
  return link;
}

std::span<const std::string_view> glossary_titles() {
  return kPaletteGlossaryTitles;
}

std::string glossary_search_word(std::uint64_t n) {
  if (n >= kPaletteGlossaryTitles.size()) return {};
  const std::string_view title = kPaletteGlossaryTitles[n];
  const auto end = std::min(title.find(' '), title.find("\u2014"));
  return std::string(title.substr(0, end));
}

ClosestPass closest_pass(double storm_lat, double storm_lon, double heading_deg, double speed_kt,
                         double point_lat, double point_lon) {
  ClosestPass best{dezova::great_circle_km(storm_lon, storm_lat, point_lon, point_lat), 0};
  if (!(speed_kt > 1.0)) return best;
  for (int m = 1; m <= 120; ++m) {
    const auto at = destination_point(storm_lon, storm_lat, heading_deg, speed_kt * 1.852 / 60.0 * m);
    const double d = dezova::great_circle_km(at[0], at[1], point_lon, point_lat);
    if (d < best.km) best = {d, m};
  }
  return best;
}

void run_palette_action(App& app, const PaletteAction& action, ActionHost& host) {
  namespace pa = palette_action;
  Pane& pane = active_pane(app);
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, pa::SetMoment>) {
          pane.product = std::uint8_t(a.moment);
          if (a.moment == dezova::Moment::Velocity) pane.srv = a.srv;
        } else if constexpr (std::is_same_v<A, pa::AllTilts>) {
          palette_all_tilts(app);
        } else if constexpr (std::is_same_v<A, pa::ToggleField>) {
          if (!pane.fields_on.erase(a.field)) pane.fields_on.insert(a.field);
        } else if constexpr (std::is_same_v<A, pa::ToggleOverlay>) {
          if (static_cast<std::size_t>(a.overlay) >= kOverlayKindCount) return;
          bool& on = overlay_on(app.overlays, a.overlay);
          on = !on;
          if (palette_overlay_refreshes_warnings(a.overlay)) host.refresh_visible_warnings();
        } else if constexpr (std::is_same_v<A, pa::SetContours>) {
          app.contour_field = a.field;
        } else if constexpr (std::is_same_v<A, pa::Tool>) {
          app.tool = app.tool == a.tool ? MapTool::Interrogate : a.tool;
        } else if constexpr (std::is_same_v<A, pa::OpenWindow>) {
          if (static_cast<std::size_t>(a.window) < kToolWindowCount) palette_open_window(app, a.window, host);
        } else if constexpr (std::is_same_v<A, pa::SetPanes>) {
          set_pane_count(app, a.panes);
          if (a.panes >= 2) show_hint_once(app, "panes", kPaletteHintPanes);
        } else if constexpr (std::is_same_v<A, pa::CycleBasemap>) {
          set_active_pane_basemap(app, next_usable_basemap(pane.basemap, app.settings));
        } else if constexpr (std::is_same_v<A, pa::ToggleMute>) {
          handle_frame_shortcuts(app, binding_action::ToggleMute{}, host);
        } else if constexpr (std::is_same_v<A, pa::TogglePanel>) {
          app.panel_open = !app.panel_open;
        } else if constexpr (std::is_same_v<A, pa::Reload>) {
          reload_active_pane(app, host);
        } else if constexpr (std::is_same_v<A, pa::InstantReplay>) {
          seek_active_pane_to_cached_frame(app);
        } else if constexpr (std::is_same_v<A, pa::GoLive>) {
          palette_go_live(pane);
        } else if constexpr (std::is_same_v<A, pa::OpenInWindy>) {
          host.open_address(outside_map_address(app));
        } else if constexpr (std::is_same_v<A, pa::CopyViewLink>) {
          auto link = view_link(pane);
          upsert_recent_alert(app.feeds.rules, "Link copied", link, base::clock().now());
          host.copy_text(std::move(link));
        } else if constexpr (std::is_same_v<A, pa::Explain>) {
          app.help_open = true;
          app.help_query = glossary_search_word(a.item);
        } else if constexpr (std::is_same_v<A, pa::SaveWorkspace>) {
          save_current_workspace(app);
        } else if constexpr (std::is_same_v<A, pa::ApplyWorkspace>) {
          const auto applied = apply_workspace(app, a.index);
          if (!applied) return;
          if (applied->drawer) run_palette_action(app, pa::OpenWindow{*applied->drawer}, host);
          host.refresh_visible_warnings();
        }
      },
      action);
}

}  // namespace gustline
