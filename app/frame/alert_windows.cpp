/*
 * Draws the warning, rule, place and climatology windows, and carries out what the user did in the
 * place windows. A draw function builds a view from the app's state, passes it to the body that
 * shows it and returns the body's answer; where the result is optional, it is empty while there is
 * nothing to show. Edits to markers and zones are made in the two apply functions, which are to
 * run once drawing is over. They work with plain indices into the settings' lists, so each index
 * is checked against the list before it is used.
 */
#include "app/frame/alert_windows.hpp"

#include "app/frame/action_host.hpp"
#include "app/frame/camera_links.hpp"
#include "app/frame/menu_rows.hpp"
#include "app/frame/panel_phase.hpp"
#include "app/pane/time_labels.hpp"
#include "app/platform/folders.hpp"
#include "app/state/app.hpp"
#include "app/state/deep_links.hpp"
#include "app/ui/drawer/drawer_page.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/window_flags.hpp"
#include "base/clock.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {
namespace {

// The pointer is dereferenced unchecked, so only a kind that has an open flag may be passed.
bool& alert_windows_flag(App& app, WindowKind kind) { return *window_open_flag(*app.ui, kind); }

}  // namespace

std::optional<VerificationOutcome> draw_verification_window(App& app) {
  bool& open = app.ui->verification.open;
  if (!open) return std::nullopt;
  // Without panes there is no zone to give the view model. Otherwise the active index is held to
  // the last pane: index 3 with two panes reads pane 1.
  const auto* zone = app.panes.empty()
                         ? nullptr
                         : site_time_zone(app.panes.at(std::min(app.active_pane, app.panes.size() - 1)).site,
                                          app.settings.time_display);
  // The body gets the report by pointer, null while there is none; it points into the app's own
  // record, so it is good for this draw only.
  return show_drawer_page(app.ui->drawer, kVerificationTitle, open, 0, kVerificationWidth, [&] {
    return draw_verification_body(verification_view_model(app.ui->verification, app.verification_report, zone),
                                  app.ui->verification, app.verification_report ? &*app.verification_report : nullptr);
  });
}

std::optional<ActiveWarningsOutcome> draw_active_warnings_window(App& app) {
  auto& ui = *app.ui;
  if (!ui.active_warnings_open) return std::nullopt;
  const auto now = std::chrono::time_point_cast<std::chrono::system_clock::duration>(app.frame_times.wall);
  return show_popover_page(ui.popovers, "warnings", kActiveWarningsTitle, 460, 560, ui.active_warnings_open, [&] {
    return draw_active_warnings_body(active_warnings_view_model(ui.active_warnings_view, now));
  });
}

std::optional<AlertRulesOutcome> draw_alert_rules_window(App& app) {
  bool& open = alert_windows_flag(app, WindowKind::AlertRules);
  if (!open) return std::nullopt;
  std::optional<BacktestView> progress;
  // Empty until a backtest has been started; afterwards a view is taken anew for each draw of the
  // record that the task shares.
  if (app.backtest_status) progress = app.backtest_status->view();
  const auto today = std::chrono::floor<std::chrono::days>(app.frame_times.wall);
  // The header's gear flips the drawer's quick settings, which the panel shows.
  return show_drawer_page(app.ui->drawer, kAlertRulesTitle, open, 1, kAlertRulesWidth, [&] {
    return show_alert_rules_panel(alert_rules_panel_view(app.settings, app.ui->alert_rules.backtest_day, progress,
                                                         today, app.ui->drawer.quick_settings));
  });
}

std::optional<ZoneNameCardOutcome> draw_zone_name_card(const App& app) {
  const auto view = zone_name_card_view(app);
  if (!view) return std::nullopt;
  return show_zone_name_card_window(*view);
}

void apply_marker_popover_outcome(App& app, std::size_t index, const MarkerPopoverOutcome& outcome,
                                  bool still_open, ActionHost& host) {
  auto& markers = app.settings.markers;
  // The marker may have gone since the popover was drawn, and then the whole answer is dropped.
  if (index >= markers.size()) return;
  // The rename comes first, so a Watch in the same answer opens the link under the new name.
  if (outcome.name) markers[index].name = *outcome.name;
  if (outcome.watch) {
    // A direct stream plays in the video window; other web links leave for the opener.
    open_camera_link(app, host, markers[index].name, std::string(dezova::trim_whitespace(markers[index].video_url)));
  }
  if (outcome.show_all) app.ui->location_markers.open = true;
  // Removal comes last because the steps above still read markers[index]. Afterwards that index
  // would name the next marker, so the selection is cleared with it.
  if (outcome.remove) {
    markers.erase(markers.begin() + static_cast<std::ptrdiff_t>(index));
    app.selected_marker.reset();
  } else if (!still_open) {
    app.selected_marker.reset();
  }
}

PlaceWindowsOutcome draw_place_windows(App& app) {
  return draw_place_windows_body(*app.ui, place_windows_view(app, app, app));
}

void apply_place_windows_outcome(App& app, const PlaceWindowsOutcome& out, ActionHost& host) {
  // An index the markers or zones no longer hold (an edit elsewhere) closes its popover.
  if (app.selected_marker && *app.selected_marker >= app.settings.markers.size()) app.selected_marker.reset();
  if (app.selected_zone && *app.selected_zone >= app.settings.alert_polygons.size()) app.selected_zone.reset();
  // The zone first: a marker's Watch or Remove does not move the zones.
  if (out.zone && *out.zone < app.settings.alert_polygons.size()) {
    auto& zones = app.settings.alert_polygons;
    const std::size_t z = *out.zone;
    if (out.zone_popover && out.zone_popover->name) zones[z].name = *out.zone_popover->name;
    if (out.zone_popover && out.zone_popover->remove) {
      zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(z));
      app.selected_zone.reset();
    } else if (!out.zone_open) {
      app.selected_zone.reset();
    }
  }
  if (out.marker) apply_marker_popover_outcome(app, *out.marker, out.marker_popover, out.marker_open, host);
  // The popovers are dealt with by now; the rest needs an answer from the list.
  if (!out.list) return;
  const MarkerListOutcome& list = *out.list;
  auto& search = app.place_search;
  if (list.address.address) search.marker_address = *list.address.address;
  // One marker search runs at a time: a request made during another is dropped, though the typed
  // address above is kept.
  if (list.address.request && !search.marker_search_busy) {
    search.marker_search_busy = true;
    search.marker_status = "Searching\xE2\x80\xA6";
    start_place_search(app, *list.address.request, PlaceSearchOrigin::Markers);
  }
  // The icon dialog runs off the frame; its pick arrives in the slot.
  if (list.browse_icon) request_file_pick(app, PickKind::MarkerIcon, std::to_string(*list.browse_icon));
  // An id is made only when the list asked for a blank marker.
  apply_marker_list_outcome(app.settings.markers, list, list.add_blank ? new_short_id() : std::string());
  // Erasing moves later markers down by one: with marker 1 gone, the old marker 3 is marker 2, so
  // the selection has to be worked out again.
  if (list.removal) app.selected_marker = marker_index_after_removal(app.selected_marker, *list.removal);
}

std::optional<ClimatologyOutcome> draw_climatology_window(App& app) {
  if (!app.ui->climatology.open) return std::nullopt;
  return show_climatology_window(app.ui->drawer, app.ui->climatology, climatology_view(app));
}

}  // namespace gustline
