/*
 * Draws the time controls every frame and the Event Library and Chase Replay windows while their
 * open flags are set, then applies what the user did in a separate step. time_windows_phase only
 * collects outcomes, leaving an optional empty when its window was closed or its body not shown;
 * apply_time_window_outcomes takes that result and changes the app.
 */
#include "app/frame/time_windows.hpp"

#include <algorithm>

#include <imgui.h>

#include "app/frame/captures.hpp"
#include "app/state/app.hpp"
#include "app/ui/chase_replay/chase_replay_apply.hpp"
#include "app/ui/drawer_strip/drawer_strip_view.hpp"
#include "app/ui/event_library/event_library_apply.hpp"
#include "app/ui/time_controls/time_controls_apply.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/window_flags.hpp"

namespace gustline {
namespace {

constexpr float kTimeDrawerWidth = 380;

bool& time_window_flag(App& app, WindowKind kind) {
  return *window_open_flag(*app.ui, kind);
}

// A window of the side drawer's width at the right edge, until the drawer
// itself hosts these pages.
bool time_begin_drawer_window(const char* title, bool* open) {
  // Position and size apply only on first use, after which the user's own placement holds. The
  // limits keep the left edge on screen and the height at 200 or more: a display 1080 high gives
  // 940.
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // Left of the button column, which stands left of the colour bar's labels.
  const float right = display.x - kDrawerStripRightInset - kDrawerStripButton - 8;
  ImGui::SetNextWindowPos({std::max(right - kTimeDrawerWidth, 0.0f), 40}, ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize({kTimeDrawerWidth, std::max(display.y - 140, 200.0f)}, ImGuiCond_FirstUseEver);
  const bool shown = ImGui::Begin(title, open);
  if (shown) note_window(title);
  return shown;
}

}  // namespace

TimeWindowOutcomes time_windows_phase(App& app) {
  TimeWindowOutcomes out;
  out.time = time_controls_body(time_controls_view(app, app, app, ImGui::GetIO().DisplaySize.x));
  // A reference to the stored flag, so the window's close button clears it directly. End is called
  // even when the body is skipped, as ImGui requires for every Begin.
  if (bool& open = time_window_flag(app, WindowKind::Events); open) {
    if (time_begin_drawer_window(kEventLibraryTitle, &open)) out.events = event_library_body(app.settings.bookmarks);
    ImGui::End();
  }
  if (bool& open = time_window_flag(app, WindowKind::ChaseReplay); open) {
    if (time_begin_drawer_window(kChaseReplayTitle, &open)) out.replay = show_chase_replay_body(chase_replay_view(app.ui->chase_replay, app));
    ImGui::End();
  }
  return out;
}

bool apply_time_window_outcomes(App& app, const TimeWindowOutcomes& out, double ui_time, ActionHost& host) {
  apply_time_controls_outcome(app, app, app, out.time);
  apply_capture_rows_action(app, out.time.capture);
  if (out.events) apply_event_library_outcome(app, app.settings.bookmarks, *out.events, host);
  // With no replay outcome this is false and the apply is not run.
  return out.replay && apply_chase_replay_outcome(app.ui->chase_replay, app, app, *out.replay, ui_time);
}

}  // namespace gustline
