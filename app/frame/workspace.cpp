/*
 * Changes how many panes the map shows, turns the present panes, overlays and chrome into a saved
 * Workspace, and puts a saved one back. Saving takes a snapshot, appends it to the settings and
 * asks for a write. Applying first brings the pane count to the saved one, then overwrites each
 * pane, and sets the switches and chrome last. Overlays, grid fields and the drawer are stored as
 * text, so saving and applying must agree on the same names. A workspace holds camera centres as
 * longitude and latitude, a pane as Mercator fractions.
 */
#include "app/frame/workspace.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <fmt/core.h>

#include "app/pane/camera.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/render/grid_draw_order.hpp"
#include "app/render/mercator.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/state/settings_copy.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "app/ui/basemap_popup/basemap_popup_state.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/ui_state.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

using G = GridOverlayKind;

struct WorkspaceDrawerTitle {
  std::string_view title;
  WindowKind window;
};
// Matched by exact text against the title a snapshot took from the drawer stack. A title that
// differs here finds no window, and the applied result then names no drawer.
constexpr std::array<WorkspaceDrawerTitle, 18> kWorkspaceDrawerTitles = {{
    {"Select Radar Site", WindowKind::Site},
    {"Settings", WindowKind::Settings},
    {"Location Markers", WindowKind::Markers},
    {"Placefile Manager", WindowKind::Placefiles},
    {"Color-Table Editor", WindowKind::Palettes},
    {"Event Library", WindowKind::Events},
    {"Chase Replay", WindowKind::ChaseReplay},
    {"Storm Digest", WindowKind::Digest},
    {"Forecast Discussion", WindowKind::Afd},
    {"CAPPI slice", WindowKind::Cappi},
    {"3D Reflectivity", WindowKind::Volume3d},
    {"Storm attributes", WindowKind::StormTable},
    {"Help", WindowKind::Help},
    {"Alert rules", WindowKind::AlertRules},
    {"Warning Verification", WindowKind::Verify},
    {"Tornado climatology", WindowKind::Climatology},
    {"Layer Manager", WindowKind::LayerManager},
    {"About Gustline", WindowKind::About},
}};

// Switches a workspace never saves nor sets: they follow the user.
bool workspace_keeps_switch(OverlayKind o) {
  // LinkCameras is still saved and set, through the workspace's own link_cameras field; this test
  // only keeps it out of the list of overlay names. MiniLoop is left alone in both directions.
  return o == OverlayKind::LinkCameras || o == OverlayKind::MiniLoop;
}

double workspace_lat_of(double center_y) {
  return std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * center_y))) * 180.0 / std::numbers::pi;
}

std::vector<std::string> workspace_keys_where(auto&& on) {
  std::vector<std::string> out;
  for (G k : GRID_DRAW_ORDER)
    if (on(k)) out.emplace_back(grid_overlay_field_key(k));
  return out;
}

// Overwrites the pane's view but leaves its scan, reload flag and grid fields to apply_workspace.
// snap_tilt_limit is the highest tilt index allowed: a saved tilt of 7 with a limit of 4 asks for
// 4.
void workspace_apply_pane(Pane& pane, const PaneSnap& snap, std::uint64_t snap_tilt_limit) {
  pane.site = snap.site;
  pane.product = dezova::moment_or_last(dezova::moment_index(snap.moment));
  choose_pane_tilt(pane, std::min(snap.tilt, snap_tilt_limit));
  pane.srv = snap.srv;
  pane.basemap = basemap_kind_from_key(snap.basemap);
  pane.center_x = mercator_x(snap.lon);
  pane.center_y = mercator_y(snap.lat);
  pane.zoom = snap.zoom;
  // A settings file or a synced copy may hold any number.
  keep_camera_in_range(pane);
  // Cleared first, since a snapshot lists only the thresholds that were on; one left from before
  // would otherwise stay.
  pane.thresholds.fill(std::nullopt);
  pane.threshold_on.fill(false);
  for (const auto& [moment, value] : snap.thresholds) {
    const auto m = static_cast<std::size_t>(moment);
    // A stored moment number past the arrays would write outside them, so its entry is dropped.
    if (m >= kMomentCount) continue;
    pane.thresholds[m] = value;
    pane.threshold_on[m] = true;
  }
  pane.keep_view_once = true;
}

}  // namespace

// Holds the count within 1 to 4, so 0 gives one pane and 9 gives four. Extra panes go from the
// end; new ones start from the active pane's site, camera, tilt and time. map.panes must not be
// empty, as at() would throw.
void set_pane_count(AppMapState& map, AppSettings& settings, std::uint64_t n) {
  const std::size_t count = std::clamp<std::uint64_t>(n, 1, 4);
  // A copy, not a reference: the resize may drop the active pane, and push_back may move the
  // vector's storage while the model is still read.
  const Pane model = map.panes.at(std::min(map.active_pane, map.panes.size() - 1));
  if (map.panes.size() > count) map.panes.resize(count);
  std::optional<base::SysTime> seek;
  // The cursor may stand on a pending slot past the loaded frames.
  if (!model.live && model.frame_cursor < model.frame_keys.size())
    seek = parse_compact_timestamp(model.frame_keys[model.frame_cursor]);
  while (map.panes.size() < count) {
    Pane p = new_pane(model.site, model.center_x, model.center_y, model.zoom);
    p.basemap = model.basemap;
    choose_pane_tilt(p, model.tilt);
    p.selected_day = model.selected_day;
    p.smooth = settings.settings.smooth_radar;
    // The size before the push is the new pane's index, so a second pane starts on entry 1 of
    // kAllMoments, wrapping past the end.
    p.product = dezova::kAllMoments[map.panes.size() % kMomentCount];
    if (seek) {
      p.live = false;
      p.selected_time = seek;
      p.selected_day = std::chrono::floor<std::chrono::days>(*seek);
    }
    // The model's volume and frames at once, each pane with its own sweep
    // images; the pane's own tasks then list and poll as any pane does.
    if (model.scan && model.scan->scan) {
      p.scan =
          std::make_shared<PaneScan>(make_pane_scan(model.scan->scan, model.scan->site, p.data_generation));
      p.scan->name = model.scan->name;
      p.scan->time = model.scan->time;
      p.frame_keys = model.frame_keys;
      p.frame_cursor = model.frame_cursor;
      p.frame_list_for = model.frame_list_for;
      p.shown_archive_key = model.shown_archive_key;
      p.live_polled_at = model.live_polled_at;
      p.available_moments = model.available_moments;
      // Adds what this volume carries to what the model already knew, so a moment seen before
      // stays available.
      for (std::size_t m = 0; m < kMomentCount; ++m) p.available_moments[m] |= p.scan->moments[m];
      // A moment the volume does not carry: the first one it does.
      if (!p.available_moments[dezova::moment_index(p.product)]) {
        const auto& seen = p.available_moments;
        const auto first = std::find(seen.begin(), seen.end(), true);
        if (first != seen.end()) p.product = dezova::kAllMoments[std::size_t(first - seen.begin())];
      }
    } else {
      p.reload = true;
    }
    map.panes.push_back(std::move(p));
  }
  map.active_pane = std::min(map.active_pane, map.panes.size() - 1);
  map.radar_build_keys.clear();
  map.view_labels.clear();
  map.place_labels.clear();
}

std::vector<std::string> grid_overlay_keys_on_pane(const Pane& pane) {
  return workspace_keys_where([&](G k) { return pane.fields_on.contains(k); });
}

std::vector<std::string> grid_overlay_keys_on_any_pane(const std::vector<Pane>& panes) {
  return workspace_keys_where([&](G k) {
    return std::any_of(panes.begin(), panes.end(), [&](const Pane& p) { return p.fields_on.contains(k); });
  });
}

Workspace snapshot_workspace(const AppUi& app, const AppMapState& map, const AppSettings& settings) {
  Workspace w;
  w.name = fmt::format("Workspace {}", settings.settings.workspaces.size() + 1);
  for (const Pane& p : map.panes) {
    PaneSnap s;
    s.site = p.site;
    s.moment = p.product;
    s.tilt = p.tilt;
    s.srv = p.srv;
    s.basemap = std::string(basemap_key(p.basemap));
    // Centre x runs from 0 at 180 west to 1 at 180 east: 0.25 gives -90.
    s.lon = p.center_x * 360.0 - 180.0;
    s.lat = workspace_lat_of(p.center_y);
    s.zoom = p.zoom;
    s.fields_on = grid_overlay_keys_on_pane(p);
    for (std::size_t m = 0; m < kMomentCount; ++m)
      if (p.threshold_on[m] && p.thresholds[m])
        s.thresholds.emplace_back(dezova::kAllMoments[m], *p.thresholds[m]);
    w.panes.push_back(std::move(s));
  }
  w.active = map.active_pane;
  w.link_cameras = overlay_on(map.overlays, OverlayKind::LinkCameras);
  for (std::size_t i = 0; i < kOverlayKindCount; ++i) {
    const auto o = static_cast<OverlayKind>(i);
    if (!workspace_keeps_switch(o) && map.overlays[i]) w.overlays_on.emplace_back(kOverlayKindNames[i]);
  }
  w.adopt_site = false;
  w.fields_on = grid_overlay_keys_on_any_pane(map.panes);
  Chrome c;
  c.panel_open = app.ui->panel->open;
  c.alerts_tab = overlay_on(map.overlays, OverlayKind::AlertPanel);
  c.basemap_open = app.ui->basemap_popup->open;
  if (!app.ui->drawer.stack.empty()) c.drawer = app.ui->drawer.stack.back();
  w.chrome = c;
  return w;
}

void save_current_workspace(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services) {
  Workspace w = snapshot_workspace(app, map, settings);
  // Taken before w is moved into the list, as both toasts need it.
  const std::string name = w.name;
  settings.settings.workspaces.push_back(std::move(w));
  // Said once the write answers; a write that fails is also shown by the
  // settings notice, and tried again.
  request_settings_save_with_toast(app, settings, services,
                                   fmt::format("Saved \u2014 rename \"{}\" in Settings", name),
                                   fmt::format("Could not save \"{}\"", name));
}

std::optional<WindowKind> drawer_window_of_title(std::string_view title) {
  for (const auto& t : kWorkspaceDrawerTitles)
    if (t.title == title) return t.window;
  return std::nullopt;
}

// Gives nothing only when the index is past the list. A workspace without panes changes no map
// state but still shows the toast and returns a value. The drawer is not opened here; its window
// is handed back in the result.
std::optional<WorkspaceApplied> apply_workspace(AppUi& app, AppMapState& map, AppSettings& settings,
                                                std::uint64_t index) {
  if (index >= settings.settings.workspaces.size()) return std::nullopt;
  const Workspace w = settings.settings.workspaces[index];
  WorkspaceApplied out;
  if (!w.panes.empty()) {
    std::optional<std::string> adopted;
    const bool adopt = w.adopt_site;
    // Read before the panes change: set_pane_count may drop the active pane, and the loop
    // overwrites each site.
    if (adopt) adopted = active_pane(map).site;
    set_pane_count(map, settings, w.panes.size());
    // The saved list may be longer than set_pane_count allows: six saved panes fill four and the
    // rest are ignored.
    const std::size_t n = std::min(w.panes.size(), map.panes.size());
    for (std::size_t k = 0; k < n; ++k) {
      Pane& pane = map.panes[k];
      const PaneSnap& snap = w.panes[k];
      const std::optional<std::string> site = !snap.site && adopted ? adopted : snap.site;
      // The tilt is held to the scan the pane keeps; a pane that changes
      // site gets its tilt held when the new volume lands.
      const bool keeps_scan = site && pane.scan && pane.scan->site == *site && pane.scan->tilt_count > 0;
      // With five tilts in the kept scan the limit is 4, so a saved 7 becomes 4. Without such a
      // scan the limit is the saved tilt itself, which changes nothing.
      const std::uint64_t limit = keeps_scan ? pane.scan->tilt_count - 1 : snap.tilt;
      // Compared before workspace_apply_pane overwrites pane.site; after it the old site is gone.
      const bool site_changed = pane.site != site;
      workspace_apply_pane(pane, snap, limit);
      // workspace_apply_pane has just written the empty site and set keep_view_once, so both are
      // replaced only after it.
      if (!snap.site && adopted) {
        pane.site = adopted;
        pane.keep_view_once = false;
      }
      if (site_changed) {
        ++pane.data_generation;
        pane.reload = true;
      }
      pane.fields_on.clear();
      for (const auto& key : snap.fields_on.empty() ? w.fields_on : snap.fields_on)
        if (auto kind = grid_overlay_from_field_key(key)) pane.fields_on.insert(*kind);
    }
    // A saved index past the panes falls to the last one: 3 with two panes gives 1.
    map.active_pane = std::min<std::uint64_t>(w.active, map.panes.size() - 1);
    overlay_on(map.overlays, OverlayKind::LinkCameras) = w.link_cameras;
    for (std::size_t i = 0; i < kOverlayKindCount; ++i) {
      const auto o = static_cast<OverlayKind>(i);
      if (workspace_keeps_switch(o)) continue;
      map.overlays[i] =
          std::find(w.overlays_on.begin(), w.overlays_on.end(), kOverlayKindNames[i]) != w.overlays_on.end();
    }
    if (w.chrome) {
      app.ui->panel->open = w.chrome->panel_open;
      // Comes after the overlay loop, which has also written AlertPanel from the saved names, so
      // the chrome's value wins.
      overlay_on(map.overlays, OverlayKind::AlertPanel) = w.chrome->alerts_tab;
      app.ui->basemap_popup->open = w.chrome->basemap_open;
      if (w.chrome->drawer) out.drawer = drawer_window_of_title(*w.chrome->drawer);
    }
    // Cleared again after set_pane_count did so, because the panes have been rewritten since.
    map.radar_build_keys.clear();
    map.view_labels.clear();
    map.place_labels.clear();
  }
  push_status_toast(app, "Workspace: " + w.name, ToastKind::Info);
  return out;
}

}  // namespace gustline
