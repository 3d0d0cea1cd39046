/*
 * Turns what the place windows answered into changes of the saved markers, the watch zones and the
 * selection that keeps a popover open. It has to run after drawing, because its erases and appends
 * move elements the views point at. The popovers' indices were taken while drawing, so they are
 * compared with the current list size before use.
 */
#include "app/ui/place_windows/place_windows_apply.hpp"

#include "app/platform/folders.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/actions/camera_links.hpp"
#include "app/state/file_pick.hpp"
#include "app/ui/ui_state.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {

void apply_zone_name_card_outcome(AppUi& ui, AppSettings& settings, const ZoneNameCardOutcome& outcome) {
  auto& pending = ui.ui->place_windows->pending_zone;
  if (!pending) return;
  // Stored before Save is looked at, so a last keystroke and Save in the same frame append the
  // zone under the new name.
  if (outcome.name) pending->name = *outcome.name;
  // Save wins when both buttons are reported in one frame.
  if (outcome.save) {
    settings.settings.alert_polygons.push_back(AlertPolygon{pending->name, pending->vertices});
    pending.reset();
  } else if (outcome.cancel) {
    pending.reset();
  }
}

void apply_marker_popover_outcome(AppUi& ui, AppSettings& settings, std::size_t index,
                                  const MarkerPopoverOutcome& outcome, bool still_open, ActionHost& host) {
  auto& markers = settings.settings.markers;
  PlaceWindowsState& state = ui.ui->place_windows;
  if (index >= markers.size()) return;
  if (outcome.name) markers[index].name = *outcome.name;
  if (outcome.watch) {
    // A direct stream plays in the video window; other web links leave for the opener.
    open_camera_link(ui, host, markers[index].name, std::string(dezova::trim_whitespace(markers[index].video_url)));
  }
  if (outcome.show_all) state.markers_open = true;
  // Comes last because Watch above still reads the marker. The selection is cleared too: with
  // three markers, erasing index 1 moves the old marker 2 there, and the popover would reopen on
  // it.
  if (outcome.remove) {
    markers.erase(markers.begin() + static_cast<std::ptrdiff_t>(index));
    state.selected_marker.reset();
  } else if (!still_open) {
    state.selected_marker.reset();
  }
}

void apply_place_windows_outcome(AppUi& ui, AppSettings& app, AppServices& services,
                                 const PlaceWindowsOutcome& out, ActionHost& host) {
  PlaceWindowsState& state = ui.ui->place_windows;
  auto& settings = app.settings;
  // An index the markers or zones no longer hold (an edit elsewhere) closes its popover.
  if (state.selected_marker && *state.selected_marker >= settings.markers.size()) state.selected_marker.reset();
  if (state.selected_zone && *state.selected_zone >= settings.alert_polygons.size()) state.selected_zone.reset();
  // The zone first: a marker's Watch or Remove does not move the zones.
  if (out.zone && *out.zone < settings.alert_polygons.size()) {
    auto& zones = settings.alert_polygons;
    const std::size_t z = *out.zone;
    if (out.zone_popover && out.zone_popover->name) zones[z].name = *out.zone_popover->name;
    // A new name is written first, while the index still means the same zone.
    if (out.zone_popover && out.zone_popover->remove) {
      zones.erase(zones.begin() + static_cast<std::ptrdiff_t>(z));
      state.selected_zone.reset();
    } else if (!out.zone_open) {
      state.selected_zone.reset();
    }
  }
  if (out.marker) apply_marker_popover_outcome(ui, app, *out.marker, out.marker_popover, out.marker_open, host);
  if (!out.list) return;
  const MarkerListOutcome& list = *out.list;
  auto& search = ui.place_search;
  if (list.address.address) search.marker_address = *list.address.address;
  // A request that comes while another search runs is dropped. The busy flag is set before the
  // start, and the view reads it to show the search as running.
  if (list.address.request && !search.marker_search_busy) {
    search.marker_search_busy = true;
    search.marker_status = "Searching\xE2\x80\xA6";
    start_place_search(search, services, *list.address.request, PlaceSearchOrigin::Markers);
  }
  // The icon dialog runs off the frame; its pick arrives in the slot.
  if (list.browse_icon) request_file_pick(services, PickKind::MarkerIcon, std::to_string(*list.browse_icon));
  apply_marker_list_outcome(settings.markers, list, list.add_blank ? new_short_id() : std::string());
  // Must follow the list's removal: the selection still counts by the old rows, so a selected
  // marker 3 becomes 2 once row 1 is gone.
  if (list.removal) state.selected_marker = marker_index_after_removal(state.selected_marker, *list.removal);
}

}  // namespace gustline
