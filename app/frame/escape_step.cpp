/*
 * Turns an Escape press into closing one thing, picked by a fixed front-to-back order of checks on
 * the UI state. The step runs once a frame: it finds the target, closes it, then records whether a
 * toolkit list is open for the next frame's decision. Some targets close by clearing their state
 * here, others by a flag that their owner picks up.
 */
#include "app/frame/escape_step.hpp"

#include <algorithm>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/actions/key_actions.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/basemap_popup/basemap_popup_state.hpp"
#include "app/ui/chase_replay/chase_replay_state.hpp"
#include "app/ui/cheat_sheet/cheat_sheet_state.hpp"
#include "app/ui/event_library/event_library_state.hpp"
#include "app/ui/feature_details/feature_details_state.hpp"
#include "app/ui/first_run/first_run_state.hpp"
#include "app/ui/panel/panel_state.hpp"
#include "app/ui/point_windows/point_windows_state.hpp"
#include "app/ui/site_dialog/site_dialog_state.hpp"
#include "app/ui/tour/tour_state.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

// The first match wins, so the order of these checks is the front-to-back order; a new window has
// to be placed by what it covers.
EscapeTarget escape_target(const AppUi& app, const AppMapState& map, std::uint64_t frame_nr) {
  using T = EscapeTarget;
  // This is the note from the end of the previous frame, since the toolkit may already have closed
  // the list by now.
  if (app.ui->list_open) return T::List;
  if (app.ui->cheat_sheet->open) return T::CheatSheet;
  // With the welcome window also open the tour is passed over: one press yields Welcome further
  // down, and the next one, with that window closed, yields Tour.
  if (app.ui->tour->open && !app.ui->first_run->open) return T::Tour;
  // The popovers' and the drawer's books hold what was asked this frame; an
  // older frame's entries are stale once their owners stopped calling.
  if (app.ui->popovers.frame_nr == frame_nr && !app.ui->popovers.entries.empty()) return T::Popover;
  if (app.ui->point_windows->forecast_open) return T::Forecast;
  if (app.ui->feature_details->card) return T::FeatureDetails;
  if (app.ui->basemap_popup->open) return T::BasemapPicker;
  if (app.ui->first_run->open) return T::Welcome;
  if (app.ui->site_dialog) return T::SiteDialog;
  if (app.ui->event_library->open) return T::EventLibrary;
  if (app.ui->chase_replay->open) return T::ChaseReplay;
  // Interrogate is the resting tool, so it never uses up a press.
  if (map.tool != MapTool::Interrogate) return T::MapTool;
  // A stack stamped 41 is ignored when asked about frame 42, and the press falls through to the
  // panel.
  if (app.ui->drawer.frame_nr == frame_nr && !app.ui->drawer.stack.empty()) return T::DrawerPage;
  if (app.ui->panel->open) return T::Panel;
  return T::Nothing;
}

void close_escape_target(AppUi& app, EscapeTarget target) {
  switch (target) {
    case EscapeTarget::Tour:
      // As its Skip.
      app.ui->tour->open = false;
      break;
    case EscapeTarget::FeatureDetails:
      // The card's presence is its open state, so resetting it is the whole close.
      app.ui->feature_details->card.reset();
      break;
    case EscapeTarget::EventLibrary:
      app.ui->event_library->open = false;
      break;
    case EscapeTarget::ChaseReplay:
      app.ui->chase_replay->open = false;
      break;
    case EscapeTarget::Popover:
      app.ui->popovers.close_front = true;
      break;
    case EscapeTarget::Forecast:
      app.ui->point_windows->forecast_open = false;
      break;
    case EscapeTarget::BasemapPicker:
      app.ui->basemap_popup->open = false;
      break;
    case EscapeTarget::Welcome:
      // As its own close button: the guide counts as done.
      app.ui->first_run->open = false;
      app.ui->first_run->fix.reset();
      break;
    case EscapeTarget::SiteDialog:
      app.ui->site_dialog.reset();
      break;
    case EscapeTarget::DrawerPage:
      app.ui->drawer.close_top = true;
      break;
    case EscapeTarget::Panel:
      app.ui->panel->open = false;
      break;
    case EscapeTarget::Nothing:
    case EscapeTarget::List:
    case EscapeTarget::CheatSheet:
    case EscapeTarget::MapTool:
      break;
  }
}

// Two Escape presses in the same frame still close one thing, as they are only tested for
// presence.
EscapeTarget escape_step(AppUi& app, const AppMapState& map, std::span<const KeyPress> presses,
                         std::uint64_t frame_nr) {
  EscapeTarget target = EscapeTarget::Nothing;
  if (std::ranges::any_of(presses, [](const KeyPress& p) { return p.key == LogicalKey::Escape; })) {
    target = escape_target(app, map, frame_nr);
    close_escape_target(app, target);
  }
  // Must follow the target lookup, which needs the old value, and must run on frames without
  // Escape too, or the note would go stale.
  app.ui->list_open = toolkit_list_open();
  return target;
}

bool toolkit_list_open() {
  const ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g) return false;
  // A popup asked for this frame has no window until it is begun: open all the same.
  return std::ranges::any_of(g->OpenPopupStack, [](const ImGuiPopupData& p) {
    // The null test comes first because the flags can't be read without a window.
    return !p.Window || !(p.Window->Flags & ImGuiWindowFlags_Modal);
  });
}

}  // namespace gustline
