/*
 * Picks the satellite frame the time bar stands on, draws its buttons and turns a click into a new
 * state. The view passed to apply_goes_bar_click must come from the state being changed, since a
 * step counts from the view's index. An unset pick stands for the last frame of the list, so the
 * bar moves on as newer ones are added.
 */
#include "app/ui/time_controls/goes_bar.hpp"
#include "app/ui/ui_glyphs.hpp"

#include <chrono>

#include <imgui.h>

#include "app/alerts/feature_time.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {

std::optional<GoesBarView> goes_bar_view(const SatelliteTimeState& state, std::optional<base::UtcTime> radar_target,
                                         const date::time_zone* zone) {
  const std::size_t n = state.times.size();
  if (n == 0) return std::nullopt;
  GoesBarView v;
  v.follows_radar = state.follows_radar;
  // The last frame also stands when no time equals the radar's target exactly.
  v.index = n - 1;
  if (radar_target) {
    for (std::size_t i = 0; i < n; ++i)
      if (state.times[i] == *radar_target) {
        v.index = i;
        break;
      }
  } else if (state.pick && *state.pick < n) {
    // A pick past the end of a newer, shorter list is no pick at all.
    v.index = *state.pick;
  }
  v.previous = v.index > 0;
  v.next = v.index + 1 < n;
  // Enabled while there is something for it to clear: the radar follow or a valid pick.
  v.latest = state.follows_radar || (state.pick && *state.pick < n);
  v.time_label =
      format_feature_time_and_gpx(std::chrono::floor<std::chrono::seconds>(state.times[v.index]), zone, true);
  return v;
}

GoesBarClick goes_time_bar(const GoesBarView& v) {
  GoesBarClick out = GoesBarClick::None;
  ImGui::TextUnformatted(drawable_text("🛰 GOES:").c_str());
  ImGui::SameLine();
  // The view's flag does not change on the click, so the push and the pop stay paired.
  if (v.follows_radar) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
  if (ui_button("⟲ radar time")) out = GoesBarClick::RadarTime;
  if (v.follows_radar) ImGui::PopStyleColor();
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("Keep the satellite on the radar's clock — scrub the timeline and the imagery follows");
  const auto button = [&](const char* label, const char* name, bool enabled, GoesBarClick click) {
    ImGui::SameLine();
    if (!enabled) ImGui::BeginDisabled();
    if (ui_button(label) && enabled) out = click;
    note_last_item(name);
    if (!enabled) ImGui::EndDisabled();
  };
  button("\xEE\x84\xB8##goes previous", "goes previous", v.previous, GoesBarClick::Previous);
  ImGui::SameLine();
  ImGui::TextUnformatted(v.time_label.c_str());
  note_last_item("goes time");
  button("\xEE\x84\xBA##goes next", "goes next", v.next, GoesBarClick::Next);
  button("Latest", "Latest", v.latest, GoesBarClick::Latest);
  return out;
}

void apply_goes_bar_click(SatelliteTimeState& state, const GoesBarView& v, GoesBarClick click) {
  const std::size_t n = state.times.size();
  switch (click) {
    case GoesBarClick::None:
      return;
    case GoesBarClick::RadarTime:
      // A second click turns the follow off again, and either way the pick is dropped.
      state.follows_radar = !state.follows_radar;
      state.pick.reset();
      return;
    case GoesBarClick::Previous:
      // The index is unsigned, so stepping back from 0 would wrap.
      if (v.index == 0) return;
      state.follows_radar = false;
      state.pick = v.index - 1;
      return;
    case GoesBarClick::Next:
      // With 5 frames, Next from index 2 picks 3; from 3 it would reach 4, the last, so the pick
      // is cleared instead.
      state.follows_radar = false;
      // Stepping onto the newest frame follows the newest again.
      if (v.index + 2 < n)
        state.pick = v.index + 1;
      else
        state.pick.reset();
      return;
    case GoesBarClick::Latest:
      state.follows_radar = false;
      state.pick.reset();
      return;
  }
}

}  // namespace gustline
