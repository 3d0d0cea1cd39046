/*
 * Draws the loop settings and carries changes back to the pane. loop_settings_view copies the pane
 * and the stored loop length into plain values, show_loop_settings draws them and fills an outcome
 * field only when its widget reports a change, and apply_loop_settings_to_pane writes that outcome
 * into the pane. Day changes go through the small archive_day functions, which work on values
 * alone and hold the limits of the calendar.
 */
#include "app/ui/time_controls/loop_settings.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/core.h>
#include <imgui.h>

#include "app/pane/pane.hpp"
#include "app/render/timeline.hpp"
#include "app/ui/ui_record.hpp"
#include "base/clock.hpp"

namespace gustline {
namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr std::uint64_t kLiveLoopFramesLeast = 2;
constexpr const char* kArchiveDayHover = "Archive days are UTC days — the S3 buckets are bucketed that way";

std::string loop_day_text(const year_month_day& d) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                     static_cast<unsigned>(d.day()));
}

// The calendar popup: the month shown (kept in the toolkit's own storage,
// as the month a widget shows) and a grid of its days; the day clicked.
std::optional<year_month_day> loop_calendar_popup(const year_month_day& day) {
  std::optional<year_month_day> picked;
  if (!ImGui::BeginPopup("archive-day calendar")) return picked;
  note_window("archive-day calendar");
  ImGuiStorage* store = ImGui::GetStateStorage();
  const ImGuiID key = ImGui::GetID("shown month");
  // The month is kept as one running number, so the arrows cross a year with plain arithmetic:
  // 2024-03 is 2024 * 12 + 2 = 24290, and 24290 / 12 and 24290 % 12 + 1 give 2024 and 3 back.
  const int fallback = static_cast<int>(day.year()) * 12 + static_cast<int>(static_cast<unsigned>(day.month())) - 1;
  // The day's own month counts only until a number has been stored; from then on the stored month
  // is shown.
  int shown = store->GetInt(key, fallback);
  if (ui_button("«")) --shown;
  ImGui::SameLine();
  // Built after "«" but before "»", so a step back shows at once and a step forward on the next
  // frame.
  const std::chrono::year_month ym{std::chrono::year{shown / 12}, std::chrono::month{static_cast<unsigned>(shown % 12 + 1)}};
  const std::string title = fmt::format("{:04}-{:02}", static_cast<int>(ym.year()), static_cast<unsigned>(ym.month()));
  ImGui::TextUnformatted(title.c_str());
  ImGui::SameLine();
  if (ui_button("»")) ++shown;
  store->SetInt(key, shown);
  const sys_days first{ym / 1};
  const unsigned weekday = std::chrono::weekday{first}.c_encoding();  // Sunday 0
  const unsigned last = static_cast<unsigned>((ym / std::chrono::last).day());
  // Blank cells of a button's width push day 1 under its weekday. 2024-03-01 is a Friday (5), so
  // five blanks precede it.
  for (unsigned i = 0; i < weekday; ++i) {
    ImGui::Dummy({28, 0});
    ImGui::SameLine();
  }
  for (unsigned d = 1; d <= last; ++d) {
    const std::string label = fmt::format("{}##day", d);
    if (ImGui::Button(label.c_str(), {28, 0})) {
      picked = year_month_day{ym / std::chrono::day{d}};
      ImGui::CloseCurrentPopup();
    }
    note_last_item(fmt::format("{}", d));
    // Stays on the row except after a Saturday: with five blanks, day 2 gives (5 + 2) % 7 == 0 and
    // day 3 starts a new row.
    if ((weekday + d) % 7 != 0) ImGui::SameLine();
  }
  // Ends the row a last day other than a Saturday leaves open.
  ImGui::NewLine();
  ImGui::EndPopup();
  return picked;
}

}  // namespace

ArchiveDayChoice archive_day_back(ArchiveDayChoice now) {
  const sys_days d{now.day};
  // One day less than this would leave the range the year type can hold.
  if (d <= sys_days{std::chrono::year::min() / std::chrono::January / 1}) return now;
  return {year_month_day{d - std::chrono::days{1}}, false};
}

// Keeps the live flag as it was: reaching today this way does not turn it on, while a calendar
// pick of today does. On today or later there is no next day, which also disables the caret.
std::optional<ArchiveDayChoice> archive_day_forward(ArchiveDayChoice now, year_month_day today) {
  if (sys_days{now.day} >= sys_days{today}) return std::nullopt;
  return ArchiveDayChoice{year_month_day{sys_days{now.day} + std::chrono::days{1}}, now.follow_live};
}

ArchiveDayChoice archive_day_pick(year_month_day picked, year_month_day today) {
  // A pick in 1980 becomes 1991-06-05, and one after today becomes today, which then follows live.
  // The clamp needs `today` not to lie before the earliest day.
  const sys_days d = std::clamp(sys_days{picked}, sys_days{kEarliestArchiveDay}, sys_days{today});
  return {year_month_day{d}, d == sys_days{today}};
}

year_month_day utc_today(base::SysTime now) {
  // floor, not a cast, so that a time before 1970 also falls on the day it belongs to.
  return year_month_day{std::chrono::floor<std::chrono::days>(now)};
}

std::optional<ArchiveDayChoice> show_archive_day_row(ArchiveDayChoice now, year_month_day today) {
  std::optional<ArchiveDayChoice> out;
  ImGui::TextUnformatted("Date:");
  ImGui::SameLine();
  if (ui_button("\xEE\x84\xB8##day back")) out = archive_day_back(now);
  note_last_item("day back");
  ImGui::SameLine();
  const std::string text = loop_day_text(now.day) + "##archive-day";
  if (ui_button(text.c_str())) ImGui::OpenPopup("archive-day calendar");
  note_last_item("archive-day");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", kArchiveDayHover);
  // Called on each frame, as the popup draws itself while open and gives nothing when closed. A
  // pick replaces what the back caret set.
  if (const auto picked = loop_calendar_popup(now.day)) out = archive_day_pick(*picked, today);
  ImGui::SameLine();
  // Worked out once before the button, so that BeginDisabled and EndDisabled see the same answer
  // and stay paired.
  const auto forward = archive_day_forward(now, today);
  if (!forward) ImGui::BeginDisabled();
  if (ui_button("\xEE\x84\xBA##day forward") && forward) out = forward;
  note_last_item("day forward");
  if (!forward) ImGui::EndDisabled();
  return out;
}

LoopSettingsView loop_settings_view(const Pane& pane, std::uint64_t live_loop_frames, base::SysTime now) {
  LoopSettingsView v;
  v.day = {pane.selected_day, pane.live};
  v.today = utc_today(now);
  v.looping = pane.looping;
  // Both numbers are clamped here, so the widgets start from values inside their own ranges.
  v.speed = clamp_loop_speed(pane.frame_rate);
  v.live_loop_frames = std::clamp(live_loop_frames, kLiveLoopFramesLeast, kLiveLoopFramesMax);
  return v;
}

LoopSettingsOutcome show_loop_settings(const LoopSettingsView& v) {
  LoopSettingsOutcome out;
  ImGui::Dummy({240, 0});
  out.day = show_archive_day_row(v.day, v.today);
  if (ui_button("⏮")) out.first_frame = true;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("First frame");
  ImGui::SameLine();
  // The widgets write through a pointer, so each edits a local copy and the view stays as given.
  bool looping = v.looping;
  if (ui_checkbox("Loop", &looping)) out.looping = looping;
  float speed = v.speed;
  if (ui_slider_float("##speed", &speed, 1.0f, 15.0f, "%.0f fps", ImGuiSliderFlags_AlwaysClamp))
    out.speed = clamp_loop_speed(speed);
  note_last_item("speed");
  std::uint64_t frames = v.live_loop_frames;
  // The drag widget takes its bounds by address, hence the two locals.
  const std::uint64_t lo = kLiveLoopFramesLeast, hi = kLiveLoopFramesMax;
  if (ui_drag_scalar("##live frames", ImGuiDataType_U64, &frames, 0.1f, &lo, &hi, "%llu frames",
                     ImGuiSliderFlags_AlwaysClamp))
    out.live_loop_frames = std::clamp(frames, lo, hi);
  note_last_item("live frames");
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("How many of the newest volumes ▶ cycles through when live");
  return out;
}

void apply_loop_settings_to_pane(Pane& pane, const LoopSettingsOutcome& o) {
  if (o.day) {
    // Only another day drops the chosen time, rewinds the cursor and asks for a reload. Picking
    // the day already shown changes no more than the live flag and playback.
    if (o.day->day != pane.selected_day) {
      pane.selected_day = o.day->day;
      pane.selected_time.reset();
      pane.frame_cursor = 0;
      pane.reload = true;
    }
    pane.live = o.day->follow_live;
    if (!pane.live) pane.playing = false;
  }
  // Comes after the day so that it wins: an outcome holding both a live day and "⏮" ends parked on
  // frame 0, not live.
  if (o.first_frame) {
    pane.live = false;
    pane.playing = false;
    pane.frame_cursor = 0;
    pane.loop_range_on = false;
  }
  if (o.looping) pane.looping = *o.looping;
  if (o.speed) pane.frame_rate = clamp_loop_speed(*o.speed);
}

}  // namespace gustline
