/*
 * Draws the replay controls, measures a track and moves the replay cursor along it. The body
 * changes nothing in the view it is given: clicks and slider moves come back in an outcome for the
 * caller to act on. The advance also works on values alone, so the caller has to hand the returned
 * carry back on the next frame or fractions of a second are lost.
 */
#include "app/ui/replay/chase_replay.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/core.h>
#include <imgui.h>

#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

double replay_radians(double deg) {
  return deg * std::numbers::pi / 180.0;
}

void replay_weak_text(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextWrapped("%s", text.c_str());
  ImGui::PopStyleColor();
}

}  // namespace

double track_length_miles(std::span<const TrackPoint> points) {
  double metres = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double lat1 = replay_radians(points[i - 1].lat), lat2 = replay_radians(points[i].lat);
    const double dlat = lat2 - lat1, dlon = replay_radians(points[i].lon - points[i - 1].lon);
    // Haversine formula: h is the squared sine of half the angle between the points. It keeps its
    // precision for points a few metres apart, where an arccosine form loses digits.
    const double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dlon / 2) * std::sin(dlon / 2);
    // Rounding can lift h a hair above 1 for opposite points, where asin would give NaN. The
    // factor is the Earth's mean diameter in metres.
    metres += 12'742'000.0 * std::asin(std::min(1.0, std::sqrt(h)));
  }
  return metres / 1609.344;
}

std::string replay_point_time_text(std::int64_t t) {
  using namespace std::chrono;
  constexpr std::int64_t kLimit = 1'000'000'000'000LL;
  if (t <= -kLimit || t >= kLimit) return "no time recorded";
  const sys_seconds at{seconds{t}};
  // Flooring instead of truncating keeps the time of day positive before 1970: -1 falls on day -1
  // with 86399 seconds left, so it reads 1969-12-31 23:59:59Z.
  const auto day = floor<days>(at);
  const year_month_day ymd{day};
  const hh_mm_ss hms{at - day};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}Z", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hms.hours().count(),
                     hms.minutes().count(), hms.seconds().count());
}

ChaseReplayOutcome show_chase_replay_body(const ChaseReplayView& v) {
  ChaseReplayOutcome out;
  if (ui_button("Open GPX…")) out.open_gpx = true;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Replay a drive you saved, or one another app recorded");
  ImGui::SameLine();
  const bool session = v.chase_log_points > 1;
  if (!session) ImGui::BeginDisabled();
  if (ui_button("This session") && session) out.load_session = true;
  if (!session) ImGui::EndDisabled();
  // A disabled item does not count as hovered by default; the flag lets the greyed button still
  // show its tooltip.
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
  // n is at least 2 here, so n - 1 cannot wrap. A cursor past the end puts the slider on the last
  // point, while the time and notes below are left out.
  int position = static_cast<int>(std::min(v.cursor, n - 1));
  if (ui_slider_int("##replay position", &position, 0, static_cast<int>(n - 1), "%d", ImGuiSliderFlags_AlwaysClamp))
    out.position = static_cast<std::size_t>(std::clamp(position, 0, static_cast<int>(n - 1)));
  note_last_item("replay position");
  ImGui::TextUnformatted("Speed");
  for (double s : kReplaySpeeds) {
    ImGui::SameLine();
    const std::string label = fmt::format("{:.0f}×", s);
    // The explicit size keeps each item as wide as its text; a zero width would take the rest of
    // the row.
    if (ImGui::Selectable(label.c_str(), v.speed == s, 0, ImGui::CalcTextSize(label.c_str())) && v.speed != s)
      out.speed = s;
    note_last_item(label);
  }
  if (v.cursor < n) {
    ImGui::Dummy({0, 4});
    const std::string when = replay_point_time_text(track.points[v.cursor].time);
    ImGui::TextUnformatted(when.c_str());
    std::string notes;
    for (const auto& mark : track.marks) {
      if (mark.point_index != v.cursor) continue;
      if (!notes.empty()) notes += ", ";
      notes += mark.name;
    }
    if (!notes.empty()) ImGui::TextUnformatted(notes.c_str());
  }
  return out;
}

ReplayAdvance advance_chase_replay(std::span<const TrackPoint> points, std::size_t cursor, double speed, double dt,
                                   double carry) {
  ReplayAdvance out{cursor, carry, false, false};
  if (points.size() < 2 || cursor >= points.size()) return out;
  if (!std::isfinite(dt)) dt = 0;
  // At speed 60 a 0.016 s frame adds 0.96 s of track time. With points one second apart, the first
  // frame keeps the cursor and carries 0.96; the second reaches 1.92, moves one point and carries
  // 0.92.
  double gone = std::clamp(dt, 0.0, kReplayFrameStepLimit) * speed + (std::isfinite(carry) ? carry : 0.0);
  if (!std::isfinite(gone) || gone < 0) gone = 0;
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // Casting a double of 2^63 or more to int64 is undefined, so such a value is held to the maximum
  // first. The target below is tested by subtraction because the sum itself could overflow.
  const std::int64_t whole = gone >= static_cast<double>(kMax) ? kMax : static_cast<std::int64_t>(gone);
  const std::int64_t from = points[cursor].time;
  const std::int64_t target = from > kMax - whole ? kMax : from + whole;
  std::size_t next = points.size() - 1;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (points[i].time >= target) {
      next = i;
      break;
    }
  out.carry = gone;
  if (next != cursor) {
    const std::int64_t moved_by = points[next].time - from;
    out.carry = moved_by > 0 ? std::max(0.0, gone - static_cast<double>(moved_by)) : 0.0;
    out.cursor = next;
    out.moved = true;
    out.stop = next + 1 == points.size();
  }
  return out;
}

}  // namespace gustline
