#pragma once
// Which open flag a window kind stands for. Every path that opens a window
// by its kind (the catalogue, key bindings, a workspace's drawer page, the
// menus) sets the flag this gives, so a window has one flag and one way in.

#include "app/settings/enums.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace window_flags_detail {

// One table for the record and for a const look at it.
template <class Ui>
inline auto window_flag_of(Ui& ui, WindowKind kind) -> decltype(&ui.help.open) {
  using W = WindowKind;
  switch (kind) {
    case W::Site:
      return nullptr;
    case W::Settings:
      return &ui.settings_window.open;
    case W::Markers:
      return &ui.place_windows.markers_open;
    case W::Placefiles:
      return &ui.placefile_manager.open;
    case W::Palettes:
      return &ui.palette_editor.open;
    case W::Events:
      return &ui.event_library.open;
    case W::ChaseReplay:
      return &ui.chase_replay.open;
    case W::Digest:
      return &ui.digest.open;
    case W::Afd:
      return &ui.point_windows.discussion_open;
    case W::Cappi:
      return &ui.radar_tools.cappi.open;
    case W::Volume3d:
      return &ui.radar_tools.volume3d.open;
    case W::StormTable:
      return &ui.storm_cells_window.open;
    case W::Help:
      return &ui.help.open;
    case W::AlertRules:
      return &ui.alert_rules.open;
    case W::Verify:
      return &ui.verification.open;
    case W::Climatology:
      return &ui.climatology.open;
    case W::LayerManager:
      return &ui.radar_tools.layer_manager.open;
    case W::Setup:
      return &ui.first_run.open;
    case W::Tour:
      return &ui.tour.open;
    case W::About:
      return &ui.about.open;
  }
  return nullptr;
}

}  // namespace window_flags_detail

// The open flag of the window of `kind`; none for the site dialog, which is
// open while its state exists.
inline bool* window_open_flag(UiState& ui, WindowKind kind) { return window_flags_detail::window_flag_of(ui, kind); }

// Whether the window of `kind` is open.
inline bool window_open(const UiState& ui, WindowKind kind) {
  if (kind == WindowKind::Site) return ui.site_dialog.has_value();
  const bool* flag = window_flags_detail::window_flag_of(ui, kind);
  return flag && *flag;
}

}  // namespace gustline
