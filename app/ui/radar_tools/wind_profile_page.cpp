/*
 * Draws the wind profile page in one of two views and holds the arithmetic behind them. The
 * hodograph plots the newest profile's u and v as a trace around a centre, with rings in knots;
 * the time-height view draws a column of barbs for each collected profile. The geometry, scale,
 * colour and status functions draw nothing, and the drawing helpers turn their results into
 * draw-list calls. Each view needs two entries, levels or columns, and shows text until it has
 * them.
 */
#include "app/ui/radar_tools/wind_profile_page.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/chrono.h>
#include <fmt/core.h>
#include <imgui.h>

#include "app/ui/widgets/drawer_page.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/widgets/tool_headers.hpp"
#include "dezova/feeds/observations/wind_barb.hpp"

namespace gustline {
namespace {

constexpr float kWindProfileMsToKt = 1.943844f;

// The trace needs a finite height, u and v; direction and speed are not looked at here.
bool wind_profile_level_usable(const dezova::level3::VwpLevel& l) {
  return std::isfinite(l.alt_kft) && std::isfinite(l.u) && std::isfinite(l.v);
}

ImU32 wind_profile_colour(const Rgba& c) {
  return IM_COL32(c[0], c[1], c[2], c[3]);
}

void wind_profile_hodograph(const WindProfileWindowView& view) {
  const float side = std::clamp(ImGui::GetContentRegionAvail().x, 160.0f, 320.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({side, side});
  const ImVec2 c{at.x + side / 2, at.y + side / 2};
  const float r = side / 2 - 8;
  const auto geo = hodograph_geometry(view.newest, r);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec4 weak = ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
  const ImU32 g = ImGui::GetColorU32({weak.x * 0.5f + 0.002f, weak.y * 0.5f + 0.002f, weak.z * 0.5f + 0.002f, weak.w});
  for (const float k : geo.rings_kt) {
    // The scale's top lands on r: with a top of 40, the 20-knot ring has half that radius.
    const float rr = r * k / geo.top_kt;
    list->AddCircle(c, rr, g, 48, 1);
    const std::string label = fmt::format("{:.0f}", k);
    list->AddText(nullptr, 9, {c.x + 2, c.y - rr - 9}, g, label.c_str());
  }
  list->AddLine({c.x - r, c.y}, {c.x + r, c.y}, g);
  list->AddLine({c.x, c.y - r}, {c.x, c.y + r}, g);
  const std::pair<const char*, ImVec2> compass[] = {
      {"N", {c.x, c.y - r}}, {"S", {c.x, c.y + r}}, {"E", {c.x + r, c.y}}, {"W", {c.x - r, c.y}}};
  for (const auto& [letter, p] : compass) list->AddText(nullptr, 10, {p.x - 3, p.y - 5}, g, letter);
  for (std::size_t i = 0; i < geo.trace.size(); ++i) {
    const auto& p = geo.trace[i];
    // Trace points are offsets from the centre, with y already pointing down the screen.
    const ImVec2 here{c.x + p.x, c.y + p.y};
    if (i > 0) list->AddLine({c.x + geo.trace[i - 1].x, c.y + geo.trace[i - 1].y}, here, wind_profile_colour(p.colour), 2);
    list->AddCircleFilled(here, 3, wind_profile_colour(p.colour));
  }
}

void wind_profile_time_height(const WindProfileWindowView& view) {
  const float width = std::max(ImGui::GetContentRegionAvail().x, 240.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({width, 260});
  // The margins hold the height labels on the left and the times below.
  const ImVec2 p0{at.x + 34, at.y + 6}, p1{at.x + width - 6, at.y + 260 - 18};
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(p0, p1, IM_COL32(0, 0, 0, 90), 3);
  const auto scale = time_height_scale(view.columns);
  // Height 0 sits on the bottom edge and top_kft on the top one, so 5 of 10 kft is halfway.
  // Heights outside the scale are pinned to the nearer edge.
  const auto y_of = [&](float h) { return p1.y - std::clamp(h / scale.top_kft, 0.0f, 1.0f) * (p1.y - p0.y); };
  for (const float k : scale.grid_kft) {
    list->AddLine({p0.x, y_of(k)}, {p1.x, y_of(k)}, IM_COL32(70, 70, 70, 255), 0.5f);
    const std::string label = fmt::format("{:.0f}", k);
    list->AddText(nullptr, 9, {p0.x - 4 - 6 * float(label.size()), y_of(k) - 5}, IM_COL32(180, 180, 180, 255),
                  label.c_str());
  }
  list->AddText(nullptr, 9, {at.x + 2, p0.y}, IM_COL32(150, 150, 150, 255), "kft");
  const std::size_t n = view.columns.size();
  // The panel calls this with at least two columns; with none this would divide by zero.
  const float w = (p1.x - p0.x) / float(n);
  // Time labels get about 44 points each. A plot 200 points wide with 20 columns has w = 10, so
  // every = 5 and columns 0, 5, 10 and 15 are labelled, plus the last.
  const std::size_t every = std::max<std::size_t>(std::size_t(std::ceil(44.0f / w)), 1);
  const float b = std::clamp(w * 0.42f, 7.0f, 16.0f);
  for (std::size_t j = 0; j < n; ++j) {
    const float x = p0.x + (float(j) + 0.5f) * w;
    if (j % every == 0 || j + 1 == n) {
      const std::string t = fmt::format("{:%H:%M}Z", std::chrono::floor<std::chrono::minutes>(view.columns[j].at));
      list->AddText(nullptr, 9, {x - 14, p1.y + 2}, IM_COL32(180, 180, 180, 255), t.c_str());
    }
    for (const auto& level : view.columns[j].levels) {
      // Height and direction are enough for a barb, so a level without a finite u or v can still
      // show here though the hodograph leaves it out.
      if (!std::isfinite(level.alt_kft) || !std::isfinite(level.dir)) continue;
      const ImVec2 o{x, y_of(level.alt_kft)};
      const ImU32 colour = wind_profile_colour(wind_speed_colour(level.spd));
      const auto segments = dezova::wind_barb_segments(level.spd);
      // Without segments there is no barb to draw, so a small ring marks the level.
      if (segments.empty()) {
        list->AddCircle(o, 2, colour, 12, 1);
        continue;
      }
      // Turns the barb clockwise by the direction in degrees. A segment end at (0, 1) points up
      // for 0 and right for 90, as screen y grows downward.
      const float th = level.dir * 0.017453292f, cs = std::cos(th), sn = std::sin(th);
      for (const auto& s : segments) {
        const ImVec2 a{o.x + b * (s[0] * cs + s[1] * sn), o.y + b * (s[0] * sn - s[1] * cs)};
        const ImVec2 e{o.x + b * (s[2] * cs + s[3] * sn), o.y + b * (s[2] * sn - s[3] * cs)};
        list->AddLine(a, e, colour, 1.2f);
      }
    }
  }
}

}  // namespace

// Each band starts with the colour the one before ended on, so there is no jump: 25 gives 60, 200,
// 120 from either side, and 45 gives 240, 220, 70. Change an end colour in both bands.
Rgba wind_speed_colour(float s) {
  float r = 90, g = 150, b = 240;
  // Negative and NaN speeds fail this test and keep the starting blue.
  if (!(s >= 0)) {
  } else if (s <= 25) {
    const float t = s / 25;
    r = 90 - 30 * t, g = 150 + 50 * t, b = 240 - 120 * t;
  } else if (s <= 45) {
    const float t = (s - 25) / 20;
    r = 60 + 180 * t, g = 200 + 20 * t, b = 120 - 50 * t;
  } else if (s <= 70) {
    const float t = (s - 45) / 25;
    r = 240 - 5 * t, g = 220 - 120 * t, b = 70 - 20 * t;
  } else if (s <= 95) {
    const float t = (s - 70) / 25;
    r = 235, g = 100 - 40 * t, b = 50 + 150 * t;
  } else {
    r = 235, g = 60, b = 200;
  }
  const auto byte = [](float v) { return std::uint8_t(std::clamp(v, 0.0f, 255.0f)); };
  return {byte(r), byte(g), byte(b), 255};
}

HodographGeometry hodograph_geometry(std::span<const dezova::level3::VwpLevel> levels, float radius) {
  HodographGeometry out;
  std::vector<const dezova::level3::VwpLevel*> usable;
  for (const auto& l : levels)
    if (wind_profile_level_usable(l)) usable.push_back(&l);
  // Calm winds still get a 10-knot scale. A strongest wind of 20 m/s is 38.9 knots, rounded up to
  // a top of 40 with rings at 10, 20, 30 and 40, as far as the cap allows.
  float most = 10;
  for (const auto* l : usable) most = std::max(most, std::hypot(l->u, l->v) * kWindProfileMsToKt);
  out.top_kt = std::min(10 * std::ceil(most / 10), kWindProfileMostKnots);
  for (float k = 10; k <= out.top_kt; k += 10) out.rings_kt.push_back(k);
  // The rings are filled by now, so a profile without usable levels still has its scale.
  if (usable.empty()) return out;
  const float h0 = usable.front()->alt_kft;
  // The colours expect levels ordered from low to high. The floor of 0.1 keeps a single level from
  // dividing by zero.
  const float span = usable.back()->alt_kft - h0 > 0.1f ? usable.back()->alt_kft - h0 : 0.1f;
  for (const auto* l : usable) {
    // t runs from 0 to 195: the lowest level becomes 60, 90, 255 and the highest 255, 90, 60.
    const float t = std::clamp((l->alt_kft - h0) / span, 0.0f, 1.0f) * 195;
    HodographGeometry::Point p;
    // Winds above a capped top may pass the outer ring, by half a radius at most on each axis.
    p.x = std::clamp(l->u * kWindProfileMsToKt / out.top_kt, -1.5f, 1.5f) * radius;
    p.y = -std::clamp(l->v * kWindProfileMsToKt / out.top_kt, -1.5f, 1.5f) * radius;
    p.colour = {std::uint8_t(std::min(255.0f, 60 + t)), 90, std::uint8_t(std::min(255.0f, 255 - t)), 255};
    out.trace.push_back(p);
  }
  return out;
}

TimeHeightScale time_height_scale(std::span<const WindProfileColumn> columns) {
  TimeHeightScale out;
  float highest = 0;
  for (const auto& c : columns)
    for (const auto& l : c.levels)
      if (std::isfinite(l.alt_kft)) highest = std::max(highest, l.alt_kft);
  // A highest level of 12.3 kft gives a top of 13 with lines at 0, 5 and 10, as far as the cap
  // allows. Without finite heights the top starts from 10.
  out.top_kft = std::min(std::max(std::ceil(highest), 10.0f), kWindProfileMostKft);
  for (float k = 0; k <= out.top_kft; k += 5) out.grid_kft.push_back(k);
  return out;
}

// With two levels there is a profile to draw, so only a failed refresh gets a text. With fewer
// there is always one: an error goes before an empty answer, and that before loading.
std::optional<std::string> wind_profile_status_text(const WindProfileWindowView& view) {
  if (view.newest.size() >= 2) {
    if (view.error) return fmt::format("Couldn't refresh the profile: {}", *view.error);
    return std::nullopt;
  }
  if (view.error) return fmt::format("Couldn't load the VAD wind profile: {}", *view.error);
  if (view.answered) return std::string("The radar's newest wind profile has no usable levels.");
  return std::string("Loading VAD wind profile\u2026");
}

WindProfileOutcome show_wind_profile_panel(const WindProfileWindowView& view) {
  WindProfileOutcome out;
  // The view switch is the window's own widget state.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID switch_id = ImGui::GetID("view switch");
  // Read before the header and stored after it, so a switch made there counts in this same frame
  // and is kept for the next.
  std::uint8_t presentation = storage->GetBool(switch_id, false) ? kWindProfileTimeHeight : kWindProfileHodograph;
  show_wind_profile_header(view.site, view.newest.size(), presentation);
  out.time_height = presentation == kWindProfileTimeHeight;
  storage->SetBool(switch_id, out.time_height);
  ImGui::Separator();
  if (out.time_height) {
    if (view.columns.size() < 2) {
      ImGui::TextDisabled("%s", "Collecting profiles\u2026");
      ImGui::TextWrapped("%s",
                         "The radar only publishes the newest wind profile, so this panel fills in as the app "
                         "runs \u2014 about one column every 5 minutes.");
    } else {
      wind_profile_time_height(view);
      ImGui::Dummy({0, 2});
      ImGui::TextUnformatted("Barbs point the way the wind is coming from; color is speed.");
    }
  } else if (view.newest.size() < 2) {
    const std::string status = wind_profile_status_text(view).value_or("");
    if (view.error || view.answered)
      ImGui::TextWrapped("%s", status.c_str());
    else
      ImGui::TextDisabled("%s", status.c_str());
    note_last_item(status);
  } else {
    wind_profile_hodograph(view);
    ImGui::Dummy({0, 4});
    const auto& lo = view.newest.front();
    const auto& hi = view.newest.back();
    const std::string summary = fmt::format(
        "Surface {:.1f} kft: {:.0f}\u00b0 {:.0f} kt   \u00b7   Top {:.1f} kft: {:.0f}\u00b0 {:.0f} kt", lo.alt_kft,
        lo.dir, lo.spd, hi.alt_kft, hi.dir, hi.spd);
    ImGui::TextUnformatted(summary.c_str());
    ImGui::TextDisabled("%s", "Blue = low altitude, red = high.");
    // Only a failed refresh gives a text here, shown under the profile that is still held.
    if (const auto status = wind_profile_status_text(view)) {
      ImGui::TextWrapped("%s", status->c_str());
      note_last_item(*status);
    }
  }
  return out;
}

std::optional<WindProfileOutcome> show_vad_profile_window(DrawerState& drawer, bool& open,
                                                          const WindProfileWindowView& view) {
  return show_drawer_page(drawer, kWindProfileTitle, open, 0, kWindProfileWidth,
                          [&] { return show_wind_profile_panel(view); });
}

}  // namespace gustline
