/*
 * Draws the replay window and gathers what the user did into an outcome, leaving the track and the
 * cursor as they are. The buttons for choosing a track are drawn first and work without one. With
 * fewer than two points the body returns early, so everything below that check can count on n - 1
 * being at least 1.
 */
#include "app/ui/chase_replay/chase_replay_body.hpp"

#include <algorithm>
#include <string>

#include <fmt/core.h>
#include <imgui.h>

#include "app/ui/widgets/drawer.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

void replay_weak_text(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // The text goes through "%s" so that a percent sign in a track's label is printed and not read
  // as a format.
  ImGui::TextWrapped("%s", text.c_str());
  ImGui::PopStyleColor();
}

}  // namespace

ChaseReplayOutcome show_chase_replay_body(const ChaseReplayView& v) {
  ChaseReplayOutcome out;
  if (ui_button("Open GPX…")) out.open_gpx = true;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Replay a drive you saved, or one another app recorded");
  ImGui::SameLine();
  const bool session = v.chase_log_points > 1;
  if (!session) ImGui::BeginDisabled();
  if (ui_button("This session") && session) out.load_session = true;
  if (!session) ImGui::EndDisabled();
  // A disabled item normally reports no hover, so without this flag the tooltip would be missing
  // while the button is greyed out.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    ImGui::SetTooltip("Replay the track being logged right now");
  ImGui::Dummy({0, 6});
  static const ChaseTrack kEmptyTrack;
  const ChaseTrack& track = v.track ? *v.track : kEmptyTrack;
  const std::size_t n = track.points.size();
  if (n < 2) {
    replay_weak_text("Nothing to replay yet. Turn on “Log the chase” before you drive, or open a GPX file.");
    return out;
  }
  replay_weak_text(fmt::format("{} — {} points, {:.0f} miles", v.label, n, track_length_miles(track.points)));
  ImGui::Dummy({0, 6});
  if (ui_button(v.playing ? "\xEE\x8E\x9E##replay play" : "\xEE\x8F\x90##replay play")) out.toggle_play = true;
  note_last_item("replay play");
  ImGui::SameLine();
  // The cursor may lie past the end of the track shown; 7 on a track of 5 points puts the slider
  // at 4.
  int position = static_cast<int>(std::min(v.cursor, n - 1));
  if (ui_slider_int("##replay position", &position, 0, static_cast<int>(n - 1), "%d", ImGuiSliderFlags_AlwaysClamp))
    out.position = static_cast<std::size_t>(std::clamp(position, 0, static_cast<int>(n - 1)));
  note_last_item("replay position");
  ImGui::TextUnformatted("Speed");
  for (double s : kReplaySpeeds) {
    ImGui::SameLine();
    const std::string label = fmt::format("{:.0f}×", s);
    // The text's size is passed because a Selectable otherwise fills the line and leaves no room
    // for the next speed. Clicking the current speed reports nothing.
    if (ImGui::Selectable(label.c_str(), v.speed == s, 0, ImGui::CalcTextSize(label.c_str())) && v.speed != s)
      out.speed = s;
    note_last_item(label);
  }
  if (v.cursor < n) {
    ImGui::Dummy({0, 4});
    const std::string when = replay_point_time_text(track.points[v.cursor].time);
    ImGui::TextUnformatted(when.c_str());
    std::string notes;
    // Several marks may sit on one point; their names are joined with commas.
    for (const auto& mark : track.marks) {
      if (mark.point_index != v.cursor) continue;
      if (!notes.empty()) notes += ", ";
      notes += mark.name;
    }
    if (!notes.empty()) ImGui::TextUnformatted(notes.c_str());
  }
  return out;
}


std::optional<ChaseReplayOutcome> draw_chase_replay_window(const ChaseReplayView& view, bool& open) {
  if (!open) return std::nullopt;
  std::optional<ChaseReplayOutcome> out;
  if (begin_drawer_edge_window(kChaseReplayTitle, &open, kChaseReplayWidth)) out = show_chase_replay_body(view);
  // ImGui wants End after a Begin even when the window is collapsed, so this stays outside the
  // condition.
  ImGui::End();
  return out;
}

}  // namespace gustline
