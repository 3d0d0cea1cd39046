/*
 * Runs one action of the catalogue: run_palette_action picks a branch by the action's type and
 * changes the active pane, the overlays, the settings or the windows' open flags. Work beyond the
 * app's own records, such as the clipboard, opening an address, the 3D build or a refresh of the
 * visible warnings, goes through the ActionHost. The public helpers before it are complete steps
 * that can be called by themselves. An applied workspace may name a window, which is then opened
 * by running a second action.
 */
#include "app/frame/palette_run.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <fmt/core.h>

#include "app/actions/key_actions.hpp"
#include "app/actions/palette_actions.hpp"
#include "app/alerts/cell_tracking.hpp"
#include "app/alerts/rules.hpp"
#include "app/frame/chrome_phase.hpp"
#include "app/frame/key_run.hpp"
#include "app/frame/menu_rows.hpp"
#include "app/ui/help/help_state.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/radar_tools/radar_tools_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"
#include "app/ui/storm_cells/storm_cells_state.hpp"
#include "app/ui/storm_digest/storm_digest_apply.hpp"
#include "app/ui/verification/verification_apply.hpp"
#include "app/frame/workspace.hpp"
#include "app/notify/toast.hpp"
#include "app/pane/pane_scan.hpp"
#include "app/state/file_pick.hpp"
#include "app/state/settings_copy.hpp"
#include "app/state/app.hpp"
#include "app/ui/point_windows/point_windows_apply.hpp"
#include "app/tasks/archive_tasks.hpp"
#include "app/ui/widgets/panel_front.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/window_flags.hpp"
#include "base/log.hpp"
#include "base/number_text.hpp"
#include "base/rfc3339.hpp"
#include "dezova/features/earth_distance.hpp"

namespace gustline {
namespace {

constexpr std::string_view kPaletteHintPanes =
    "Each pane keeps its own radar, product and tilt \u2014 turn on Link pane cameras to pan them together";

// Overlays whose switch changes which warnings are in view.
bool palette_overlay_refreshes_warnings(OverlayKind o) {
  using O = OverlayKind;
  // After one of these is switched the caller must refresh the warnings, or the list in view still
  // follows the old switch.
  return o == O::Fires || o == O::Tropical || o == O::ProbSevere || o == O::Aviation || o == O::Tfr ||
         o == O::Alerts || o == O::Mds;
}

void palette_open_window(App& app, WindowKind w, ActionHost& host) {
  // May be null for a kind without a flag, which the default branch tests for. The named branches
  // write through it untested, so a kind given such a branch must have a flag.
  bool* const flag = window_open_flag(*app.ui, w);
  switch (w) {
    case WindowKind::Site:
      open_site_dialog(*app.ui);
      return;
    case WindowKind::Help:
      *flag = !*flag;
      // Cleared on opening only. Explain does not come through here, so the search word it sets is
      // kept.
      if (*flag) app.ui->help->query.clear();
      return;
    case WindowKind::Verify:
      open_verification(app, app, app, app);
      return;
    case WindowKind::Afd:
      *flag = true;
      // Asked for on every choice, also when the window is open already.
      start_forecast_discussion_fetch(app, app, app);
      return;
    case WindowKind::StormTable:
      *flag = !*flag;
      // The first opening of a run: most severe first.
      if (*flag && !app.ui->storm_cells_window->sort_initialised) {
        // The sort only: a cell card picked before stays up.
        StormCellWindowState& table = app.ui->storm_cells_window;
        table.sort_descending = true;
        table.sort_initialised = true;
        table.sort_column = StormCellSortColumn::Severity;
      }
      return;
    case WindowKind::Digest:
      *flag = true;
      // Choosing the digest again never closes it, but starts it anew.
      start_storm_digest(app);
      return;
    case WindowKind::AlertRules:
      *flag = !*flag;
      return;
    case WindowKind::About:
    case WindowKind::Settings:
      *flag = true;
      return;
    case WindowKind::Setup:
      restart_first_run(*app.ui);
      return;
    case WindowKind::Tour:
      start_tour(*app.ui);
      return;
    case WindowKind::Volume3d:
      start_volume3d_build(app, host);
      return;
    default:
      // The rest open by their flag alone; what they show starts at their phase.
      if (flag) *flag = true;
      return;
  }
}

// Spreads the active pane's product over four panes, each at a tilt of its own as far as the scan
// has them.
void palette_all_tilts(App& app) {
  const Pane& active = active_pane(app);
  // Product, SRV switch and tilts are copied out before the pane count changes: that can move the
  // panes in memory, after which `active` must not be used.
  const auto product = active.product;
  const bool srv = active.srv;
  std::vector<std::uint64_t> chosen;
  // Without a scan the list stays empty, and no pane has its tilt chosen below.
  if (active.scan) chosen = distinct_tilts(active.scan->tilt_angles);
  set_pane_count(app, app, 4);
  for (std::size_t i = 0; i < app.panes.size(); ++i) {
    app.panes[i].product = product;
    app.panes[i].srv = srv;
    // With three distinct tilts, panes 0 to 2 take one each and pane 3 keeps the tilt it has.
    if (i < chosen.size()) choose_pane_tilt(app.panes[i], chosen[i]);
  }
  overlay_on(app.overlays, OverlayKind::LinkCameras) = true;
  // Forgets what the radar layers were built for, so none passes as up to date with its old
  // product or tilt.
  app.radar_build_keys.clear();
}

void palette_go_live(Pane& p) {
  p.loop_range_on = false;
  p.live = true;
  p.playing = false;
  // The newest frame is the last: ten keys give 9. An empty list is handled apart, as size() - 1
  // would wrap to a huge index.
  p.frame_cursor = p.frame_keys.empty() ? 0 : p.frame_keys.size() - 1;
}

}  // namespace

void reload_active_pane(App& app, ActionHost&) {
  Pane& p = active_pane(app);
  p.reload = true;
  // The request above stands even without a site; everything below needs its name.
  if (!p.site) return;
  // The user's reload is the next try of whatever of the site was failing,
  // and lists the day afresh; what it lists that the pane holds already is
  // not fetched again. A live pane's newest-volume poll follows that
  // listing at once and asks only for a volume newer than the pane holds.
  p.relist_fresh = true;
  p.next_try.reset();
  const std::string site = *p.site;
  // A key counts when the site's name stands anywhere in it, so the waits of other panes on the
  // same site are lifted as well.
  app.radar_backoff.forget_if([&](std::string_view key) { return key.find(site) != std::string_view::npos; });
  if (p.live) p.live_polled_at.reset();
}

void seek_active_pane_to_cached_frame(App& app) {
  Pane& p = active_pane(app);
  // With no frames nothing changes, and a live pane stays live.
  if (p.frame_keys.empty()) return;
  // The search runs from the front, so the loop starts at the first frame that can show without a
  // fetch: of four keys with only the last two cached, the cursor becomes 2. With none cached it
  // is 0.
  const auto cached = std::find_if(p.frame_keys.begin(), p.frame_keys.end(),
                                   [&](const std::string& key) { return app.volume_cache.contains(key); });
  p.frame_cursor = cached == p.frame_keys.end() ? 0 : std::size_t(cached - p.frame_keys.begin());
  // The reverse of palette_go_live: there live goes on and playing off.
  p.live = false;
  p.playing = true;
  p.looping = true;
}

void start_volume3d_build(App& app, ActionHost& host) {
  Volume3dWindowState& v = app.ui->radar_tools->volume3d;
  // Opened before any check, so the window comes up even when there is nothing to build yet.
  v.open = true;
  const Pane& p = active_pane(app);
  if (!p.scan || !p.scan->scan) return;
  std::pair<std::string, std::uint64_t> wanted{p.scan->name, kVolume3dGridSize};
  // The same volume at the same grid size is not built twice, and a running build is left to
  // finish, even if the pane has moved on to another volume.
  if (v.built_for == wanted || v.job) return;
  // Reflectivity is the first moment; a volume without it has nothing to build.
  if (!p.scan->moments[0]) return;
  // Noted as the build starts, not when it ends, so the pair names the volume asked for last.
  v.built_for = std::move(wanted);
  // The channel must exist before the host is called, as the result comes back through it.
  v.job = base::make_channel<Volume3dBuilt>();
  host.start_volume3d_build(p.scan->scan, app.color_tables->tables[0], v.job);
}

void show_hint_once(App& app, std::string_view key, std::string_view text) {
  auto& seen = app.settings.hints_seen;
  if (std::find(seen.begin(), seen.end(), key) != seen.end()) return;
  // The list belongs to the settings and is saved with them, so a hint shown once stays away in
  // later runs too.
  seen.emplace_back(key);
  request_settings_save(app, app);
  push_status_toast(app, std::string(text), ToastKind::Info);
}

void set_active_pane_basemap(App& app, BasemapKind kind) {
  // The pane is set even when the setting already matches, as each pane has a basemap of its own;
  // the return below only spares a needless save.
  active_pane(app).basemap = kind;
  const auto key = basemap_key(kind);
  if (app.settings.basemap == key) return;
  app.settings.basemap = std::string(key);
  request_settings_save(app, app);
}

void run_palette_action(App& app, const PaletteAction& action, ActionHost& host) {
  namespace pa = palette_action;
  // Taken before the branch is known. A branch that changes the number of panes must not use it
  // afterwards, since the panes may have moved.
  Pane& pane = active_pane(app);
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        // The chain has no final else: an action type without a branch compiles and does nothing,
        // so a new type needs its branch here.
        if constexpr (std::is_same_v<A, pa::SetMoment>) {
          pane.product = a.moment;
          // Other moments leave the switch as it was.
          if (a.moment == dezova::Moment::Velocity) pane.srv = a.srv;
        } else if constexpr (std::is_same_v<A, pa::AllTilts>) {
          palette_all_tilts(app);
        } else if constexpr (std::is_same_v<A, pa::ToggleField>) {
          // erase answers how many it removed: 1 means the field was on and is now off, 0 means it
          // was off and is put in.
          if (!pane.fields_on.erase(a.field)) pane.fields_on.insert(a.field);
        } else if constexpr (std::is_same_v<A, pa::ToggleOverlay>) {
          // A value past the last kind is dropped before it is used to look up a switch.
          if (static_cast<std::size_t>(a.overlay) >= kOverlayKindCount) return;
          bool& on = overlay_on(app.overlays, a.overlay);
          on = !on;
          // After the flip, so the refresh sees the new state.
          if (palette_overlay_refreshes_warnings(a.overlay)) host.refresh_visible_warnings();
        } else if constexpr (std::is_same_v<A, pa::SetContours>) {
          app.contour_field = a.field;
        } else if constexpr (std::is_same_v<A, pa::Tool>) {
          // Choosing the tool already in hand puts it down and goes back to Interrogate.
          set_map_tool(app, app.tool == a.tool ? MapTool::Interrogate : a.tool);
        } else if constexpr (std::is_same_v<A, pa::OpenWindow>) {
          if (static_cast<std::size_t>(a.window) < EnumNames<WindowKind>::names.size())
            palette_open_window(app, a.window, host);
        } else if constexpr (std::is_same_v<A, pa::SetPanes>) {
          set_pane_count(app, app, a.panes);
          // Goes by the count asked for; the hint itself comes up only the first time.
          if (a.panes >= 2) show_hint_once(app, "panes", kPaletteHintPanes);
        } else if constexpr (std::is_same_v<A, pa::CycleBasemap>) {
          set_active_pane_basemap(app, next_usable_basemap(pane.basemap, app.settings));
        } else if constexpr (std::is_same_v<A, pa::ToggleMute>) {
          // Runs the key binding's own action, so the key and the palette mute in the same way.
          handle_frame_shortcuts(app, binding_action::ToggleMute{}, host);
        } else if constexpr (std::is_same_v<A, pa::TogglePanel>) {
          // Run from the search that opened the panel, the toggle acts on the
          // screen the user saw before: there the panel was not in front.
          if (panel_in_front(*app.ui) && !app.ui->panel->opened_for_search)
            app.ui->panel->open = false;
          else
            bring_panel_to_front(*app.ui);
          // Cleared on both paths: the exception holds for one toggle, and the next one closes a
          // panel in front as usual.
          app.ui->panel->opened_for_search = false;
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
          // Good news, in the success colour: never among the warnings' banners.
          push_toast(app.toasts, "Link copied: " + link, ToastKind::Success, app.frame_times.now);
          // The link is moved away here, so the toast that quotes it has to come first.
          host.copy_text(std::move(link));
        } else if constexpr (std::is_same_v<A, pa::Explain>) {
          // Set rather than toggled, so a Help page already open stays and goes to the new word.
          app.ui->help->open = true;
          app.ui->help->query = glossary_search_word(a.item);
        } else if constexpr (std::is_same_v<A, pa::SaveWorkspace>) {
          save_current_workspace(app, app, app, app);
        } else if constexpr (std::is_same_v<A, pa::ApplyWorkspace>) {
          const auto applied = apply_workspace(app, app, app, a.index);
          // A workspace that could not be applied opens no window and refreshes nothing.
          if (!applied) return;
          // Takes the same path as a window chosen by hand, once the workspace is in place.
          if (applied->drawer) run_palette_action(app, pa::OpenWindow{*applied->drawer}, host);
          host.refresh_visible_warnings();
        } else if constexpr (std::is_same_v<A, pa::ConnectGps>) {
          apply_gps_row_action(app, GpsRowAction::Connect);
        } else if constexpr (std::is_same_v<A, pa::ExportSettings>) {
          export_settings_bundle(app);
        } else if constexpr (std::is_same_v<A, pa::ImportSettings>) {
          request_file_pick(app, PickKind::SettingsBundle, "");
        }
      },
      action);
}

}  // namespace gustline
