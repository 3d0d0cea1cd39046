// The record of the windows' state made where every unit's state is
// complete: each member of the unit list holds a state of its own.

#include "app/ui/ui_state.hpp"

#include "app/ui/about/about_state.hpp"
#include "app/ui/alert_rules/alert_rules_state.hpp"
#include "app/ui/basemap_popup/basemap_popup_state.hpp"
#include "app/ui/chase_replay/chase_replay_state.hpp"
#include "app/ui/cheat_sheet/cheat_sheet_state.hpp"
#include "app/ui/climatology/climatology_state.hpp"
#include "app/ui/event_library/event_library_state.hpp"
#include "app/ui/feature_details/feature_details_state.hpp"
#include "app/ui/first_run/first_run_state.hpp"
#include "app/ui/help/help_state.hpp"
#include "app/ui/mini_loop/mini_loop_state.hpp"
#include "app/ui/notices/notices_state.hpp"
#include "app/ui/palette_editor/palette_editor_state.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/place_windows/place_windows_state.hpp"
#include "app/ui/placefile_manager/placefile_manager_state.hpp"
#include "app/ui/point_windows/point_windows_state.hpp"
#include "app/ui/radar_tools/radar_tools_state.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"
#include "app/ui/site_dialog/site_dialog_state.hpp"
#include "app/ui/storm_cells/storm_cells_state.hpp"
#include "app/ui/storm_digest/storm_digest_state.hpp"
#include "app/ui/storm_follow/storm_follow_state.hpp"
#include "app/ui/tour/tour_state.hpp"
#include "app/ui/verification/verification_state.hpp"
#include "app/ui/warning_cards/warning_cards_state.hpp"

namespace gustline {

#define GUSTLINE_UI_STATE_MAKE(member, State, slot, Outcome, rows) \
  GUSTLINE_UNIT_IF_SOME(member, , member(std::make_unique<State>()))
UiState::UiState() : drawer() GUSTLINE_WINDOW_UNITS(GUSTLINE_UI_STATE_MAKE) {}
#undef GUSTLINE_UI_STATE_MAKE
UiState::UiState(UiState&&) noexcept = default;
UiState& UiState::operator=(UiState&&) noexcept = default;
UiState::~UiState() = default;

}  // namespace gustline
