/*
 * Turns a watched station's latest reading and its history into the finished texts and series of a
 * card, then draws them. `station_card_view` settles what needs no drawing: fallbacks, units, the
 * camera notice and the strongest gusts. `show_station_card_body` lays that view out from top to
 * bottom with small helpers for texts, chips, sparklines and the compass. The history is taken as
 * oldest first throughout: its back counts as the newest sample, and the series are plotted from
 * left to right in that order.
 */
#include "app/ui/windows/station_card.hpp"

#include <date/tz.h>
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/ui/drawer/tool_window.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/windows/video_window.hpp"

namespace gustline {

namespace {

// Runs parallel to the heads below: window w fills the cell under head w, so 43200 s belongs to
// "12 h". A change to one array needs the same change in the other.
constexpr std::array<std::chrono::seconds, 6> kStationGustWindows{
    std::chrono::seconds(10), std::chrono::seconds(30),    std::chrono::seconds(60),
    std::chrono::seconds(300), std::chrono::seconds(43200), std::chrono::seconds(86400)};
constexpr std::array<const char*, 6> kStationGustHeads{"10 s", "30 s", "60 s", "5 min", "12 h", "24 h"};

float station_card_fahrenheit(float c) { return c * 9.0f / 5.0f + 32.0f; }

// A reported gust wins over the sustained wind even if it is the lower number; the result is empty
// only when the reading has neither.
std::optional<float> station_gust_or_wind(const dezova::StationObs& r) {
  if (r.gust_kt) return r.gust_kt;
  return r.wind_kt;
}

std::string station_card_number(float v, int decimals) { return fmt::format("{:.{}f}", v, decimals); }

void station_card_weak(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  note_last_item(text);
}

// Drawn unformatted, so the percent sign in a text such as "Humidity 40%" is not read as a format.
void station_card_text(const std::string& text) {
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  note_last_item(text);
}

void station_card_coloured(const std::string& text, ImU32 colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  note_last_item(text);
}

// A small rounded chip holding white text.
void station_card_chip(const std::string& text, ImU32 fill) {
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Reserves the chip's space as an item, because draw-list shapes do not move the cursor and a
  // following SameLine needs something to stand beside. The added 10 and 2 are 5 points of padding
  // at each side and 1 above and below.
  ImGui::Dummy({size.x + 10, size.y + 2});
  ImDrawList* list = ImGui::GetWindowDrawList();
  list->AddRectFilled(at, {at.x + size.x + 10, at.y + size.y + 2}, fill, 3);
  list->AddText({at.x + 5, at.y + 1}, IM_COL32(255, 255, 255, 255), text.data(), text.data() + text.size());
  note_last_item(text);
}

void station_card_sparkline(const std::vector<float>& values, ImU32 colour) {
  const float w = ImGui::GetContentRegionAvail().x;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({w, 26});
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 end{at.x + w, at.y + 26};
  list->AddRectFilled(at, end, IM_COL32(0, 0, 0, 40), 2);
  const StationSparklineLayout l = station_sparkline_layout(values, at.x, at.y, end.x, end.y);
  // Without a plottable series the strip keeps its height and shows a centred notice, so the card
  // does not jump once values arrive.
  if (l.collecting) {
    const char* text = "collecting…";
    const ImVec2 size = ImGui::CalcTextSize(text);
    list->AddText({(at.x + end.x - size.x) / 2, (at.y + end.y - size.y) / 2}, IM_COL32(120, 120, 120, 255), text);
    note_last_item(text);
    return;
  }
  list->AddPolyline(l.points.data(), static_cast<int>(l.points.size()), colour, ImDrawFlags_None, 1.3f);
  const ImVec2 size = ImGui::CalcTextSize(l.range_label.c_str());
  list->AddText({end.x - 3 - size.x, at.y + 1}, IM_COL32(150, 150, 150, 255), l.range_label.c_str());
  note_last_item(l.range_label);
}

void station_card_compass(std::optional<float> from) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({46, 46});
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 c{at.x + 23, at.y + 23};
  const float r = 0.45f * 46;
  list->AddCircle(c, r, IM_COL32(110, 110, 110, 255), 0, 1);
  constexpr std::array<const char*, 4> letters{"N", "E", "S", "W"};
  for (int k = 0; k < 4; ++k) {
    // Compass degrees run clockwise from north, while screen angle 0 points right and y grows
    // downwards; hence the minus 90. k = 0 gives -90, straight up for N, and k = 1 gives 0, to the
    // right for E.
    const float t = static_cast<float>(k * 90 - 90) * 3.14159265f / 180;
    const ImVec2 size = ImGui::CalcTextSize(letters[k]);
    list->AddText({c.x + (r + 5) * std::cos(t) - size.x / 2, c.y + (r + 5) * std::sin(t) - size.y / 2},
                  IM_COL32(140, 140, 140, 255), letters[k]);
  }
  // The line points to where the wind comes from: 270 becomes 180, to the left. Without a finite
  // direction only the ring and its letters appear.
  if (from && std::isfinite(*from)) {
    const float t = (*from - 90) * 3.14159265f / 180;
    list->AddLine(c, {c.x + r * std::cos(t), c.y + r * std::sin(t)}, IM_COL32(110, 180, 240, 255), 2);
    list->AddCircle(c, 0, IM_COL32(110, 180, 240, 255), 0, 2);
  }
}

}  // namespace

StationSparklineLayout station_sparkline_layout(std::span<const float> values, float left, float top, float right,
                                                float bottom) {
  StationSparklineLayout out;
  // One value makes no line, and returning here also keeps `n - 1` below from being 0.
  if (values.size() < 2) return out;
  float lo = 0, hi = 0;
  bool any = false;
  for (const float v : values) {
    if (std::isnan(v)) continue;
    // The first number replaces the initial 0, which would otherwise stretch the range of a series
    // running from 60 to 70.
    lo = any ? std::min(lo, v) : v;
    hi = any ? std::max(hi, v) : v;
    any = true;
  }
  if (!any) return out;
  out.collecting = false;
  // A flat series would divide by zero; with a range of 1 it lies along the bottom edge instead.
  const float range = std::abs(hi - lo) < 1e-6f ? 1.0f : hi - lo;
  const float w = right - left, h = bottom - top;
  const std::size_t n = values.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isnan(values[i])) continue;
    // x follows the index in the whole series, so a skipped NaN keeps its slot and the line runs
    // straight across it. For y, values 10 to 20 in a strip from 100 to 126 put 15 at 113, while
    // the two extremes are held one point inside the edges, at 125 and 101.
    const float x = left + static_cast<float>(i) * w / static_cast<float>(n - 1);
    const float y = std::clamp(bottom - (values[i] - lo) * h / range, top + 1, bottom - 1);
    out.points.push_back({x, y});
  }
  const float m = std::max(std::abs(lo), std::abs(hi));
  // The larger magnitude sets the decimals of both ends: 60 to 70 gets none, -4 to 8 gets one,
  // -0.25 to 0.1 gets three.
  const int decimals = m >= 10 ? 0 : m >= 1 ? 1 : 3;
  out.range_label = station_card_number(lo, decimals) + " – " + station_card_number(hi, decimals);
  return out;
}

// Finds the strongest wind in each window, counted back from the newest sample rather than from
// the current time, so the figures do not change until another sample arrives.
std::array<std::string, 6> station_gust_cells(const std::deque<StationSample>& history) {
  std::array<std::string, 6> cells;
  cells.fill("—");
  if (history.empty()) return cells;
  const auto span = std::chrono::floor<std::chrono::seconds>(history.back().at - history.front().at);
  for (std::size_t w = 0; w < kStationGustWindows.size(); ++w) {
    // A window is filled only once the history spans all of it: 45 s of samples fill the 10 s and
    // 30 s cells and leave the dash in the rest.
    if (span < kStationGustWindows[w]) continue;
    const base::SysTime cut = history.back().at - kStationGustWindows[w];
    std::optional<float> best;
    for (const StationSample& s : history) {
      if (s.at < cut) continue;
      const auto v = station_gust_or_wind(s.reading);
      // Values that are not finite are passed over; a window with no usable wind keeps its dash.
      if (v && std::isfinite(*v) && (!best || *v > *best)) best = v;
    }
    if (best) cells[w] = station_card_number(*best, 0);
  }
  return cells;
}

StationAge station_observation_age(std::chrono::sys_seconds observed, base::SysTime now) {
  const auto a = std::chrono::floor<std::chrono::seconds>(now - observed).count();
  // An observation stamped ahead of the clock shows as 0 s, not a negative age. 299 s is still
  // fresh; 300 s reads "5 min" and is not, and so does 359 s, since the division drops the
  // remainder.
  if (a < 300) return {fmt::format("updated {}s ago", std::max<std::int64_t>(a, 0)), true};
  return {fmt::format("updated {} min ago", a / 60), false};
}

std::string_view station_source_name(dezova::StationSource source) {
  switch (source) {
    case dezova::StationSource::Tempest:
      return "Tempest";
    case dezova::StationSource::PersonalWeatherStation:
      return "Weather Underground";
    case dezova::StationSource::Mesonet:
      return "Mesonet";
    default:
      return "METAR";
  }
}

StationCardView station_card_view(const WatchedStation& card, std::size_t index, base::SysTime now,
                                  const date::time_zone* zone, bool field_mill) {
  StationCardView v;
  const dezova::StationObs& r = card.reading;
  const std::string id = r.station_id.empty() ? card.key : r.station_id;
  v.title = strip_id_markers(fmt::format("{} — {}", r.name.empty() ? id : r.name, station_source_name(r.source)));
  // ImGui takes the id from "###" onwards, so the window stays the same one when the station's
  // name or source changes. Two cards with one key would share a window.
  v.window_name = v.title + "###station-card" + card.key;
  // Cascades new cards: index 3 opens at 152, 162, and index 8 starts over at 80, 90.
  const auto step = static_cast<float>(24 * (index % 8));
  v.default_pos = {80 + step, 90 + step};

  v.camera_block = card.texture || card.camera_stream || card.camera_still_url;
  // A texture needs no notice. With only a still address there is no stream status to ask, so the
  // text is simply that of waiting.
  if (v.camera_block && !card.texture) {
    if (!card.camera_stream) {
      v.camera_placeholder = "Waiting for a frame…";
    } else {
      const CameraStatus status = camera_status_snapshot(*card.camera_stream);
      switch (status.state) {
        case CameraState::Connecting:
        case CameraState::Live:
          v.camera_placeholder = "Connecting…";
          break;
        case CameraState::Offline:
          v.camera_placeholder = "Camera offline: " + status.text;
          break;
        case CameraState::DecoderMissing:
          v.camera_placeholder = "This camera streams HLS — install ffmpeg to watch it";
          break;
        case CameraState::Stopped:
          v.camera_placeholder = "Waiting for a frame…";
          break;
      }
    }
  }
  v.camera_badge = card.camera_name;
  v.camera_caption = card.camera_label;

  v.source = std::string(station_source_name(r.source));
  v.position = fmt::format("{:.3f}, {:.3f}", r.lat, r.lon);
  if (r.elevation_m) v.elevation = fmt::format("{:.0f} m", *r.elevation_m);
  // Cut to whole seconds because %S would otherwise print a fraction. A null zone falls back to
  // UTC, marked Z.
  const auto now_s = std::chrono::floor<std::chrono::seconds>(now);
  v.clock = zone ? date::format("%H:%M:%S %Z", date::zoned_time<std::chrono::seconds>(zone, now_s))
                 : date::format("%H:%M:%SZ", now_s);
  if (r.observed_at) v.age = station_observation_age(*r.observed_at, now);

  v.temperature = r.temperature_c ? fmt::format("{:.1f}°F", station_card_fahrenheit(*r.temperature_c)) : "—";
  v.humidity = r.humidity_pct ? fmt::format("Humidity {:.0f}%", *r.humidity_pct) : "Humidity —";
  v.dewpoint = r.dewpoint_c ? fmt::format("Dewpoint {:.1f}°F", station_card_fahrenheit(*r.dewpoint_c)) : "Dewpoint —";
  v.wind_line = r.wind_kt ? fmt::format("{:.0f} kt sustained", *r.wind_kt) : "— sustained";
  if (r.gust_kt && r.wind_dir_deg)
    v.gust_line = fmt::format("gusting {:.0f} kt from {:.0f}°", *r.gust_kt, *r.wind_dir_deg);
  else if (r.gust_kt)
    v.gust_line = fmt::format("gusting {:.0f} kt", *r.gust_kt);
  else if (r.wind_dir_deg)
    v.gust_line = fmt::format("from {:.0f}°", *r.wind_dir_deg);
  else
    v.gust_line = "no gust reported";
  v.wind_from = r.wind_dir_deg;
  v.gust_cells = station_gust_cells(card.history);

  v.field_mill = field_mill;
  std::optional<float> newest_field;
  // Each series takes only the samples that have its value, so the three can differ in length and
  // gaps close up. The last field value assigned is the newest.
  for (const StationSample& s : card.history) {
    if (s.reading.temperature_c) v.temperature_series.push_back(station_card_fahrenheit(*s.reading.temperature_c));
    if (const auto w = station_gust_or_wind(s.reading)) v.wind_series.push_back(*w);
    if (s.efield_kv_per_m) {
      v.efield_series.push_back(*s.efield_kv_per_m);
      newest_field = s.efield_kv_per_m;
    }
  }
  v.efield = newest_field ? fmt::format("{:+.3f} {}", *newest_field, field_mill ? "kV/m" : "mV/m") : "—";
  return v;
}

void show_station_card_body(const StationCardView& v, const std::optional<DetailPicture>& picture) {
  if (v.camera_block) {
    const float w = ImGui::GetContentRegionAvail().x;
    if (picture && picture->texture != 0) {
      // Fills the width in proportion: 640 x 480 in a region 320 wide becomes 240 high. A picture
      // 0 wide gets a fixed height instead of a division by zero.
      const float h = picture->width > 0 ? w * picture->height / picture->width : 180.0f;
      ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(picture->texture)), {w, h});
      note_last_item("station camera picture");
    } else {
      show_camera_placeholder(v.camera_placeholder.value_or(std::string()), 120);
    }
    if (!v.camera_badge.empty()) {
      station_card_chip(v.camera_badge, IM_COL32(60, 90, 130, 255));
      ImGui::SameLine();
    }
    // After a badge, SameLine holds the cursor on its row; NewLine ends that row when no caption
    // does, so the notice below starts on its own line.
    if (!v.camera_caption.empty()) station_card_weak(v.camera_caption);
    else ImGui::NewLine();
    station_card_coloured("NOT FOR BROADCAST WITHOUT OWNER PERMISSION", IM_COL32(220, 120, 90, 255));
    ImGui::Dummy({0, 2});
  }
  station_card_chip(v.source, IM_COL32(70, 70, 80, 255));
  ImGui::SameLine();
  station_card_weak(v.position);
  if (v.elevation) {
    ImGui::SameLine();
    station_card_weak(*v.elevation);
  }
  station_card_text(v.clock);
  if (v.age) {
    ImGui::SameLine();
    station_card_coloured(v.age->text, v.age->fresh ? IM_COL32(120, 200, 130, 255) : IM_COL32(220, 180, 90, 255));
  }
  ImGui::Separator();
  station_card_weak("Outdoor temperature");
  station_card_text(v.temperature);
  ImGui::SameLine();
  // Grouped so that both lines count as one item and stand together beside the temperature.
  ImGui::BeginGroup();
  station_card_text(v.humidity);
  station_card_text(v.dewpoint);
  ImGui::EndGroup();
  station_card_sparkline(v.temperature_series, IM_COL32(230, 140, 90, 255));
  ImGui::Separator();
  station_card_weak("Wind");
  station_card_compass(v.wind_from);
  ImGui::SameLine();
  ImGui::BeginGroup();
  station_card_text(v.wind_line);
  station_card_text(v.gust_line);
  ImGui::EndGroup();
  // Six heads fill the first row and the six cells wrap into the second, which is what places each
  // figure under its head.
  if (ImGui::BeginTable("gusts", 6)) {
    for (const char* head : kStationGustHeads) {
      ImGui::TableNextColumn();
      station_card_weak(head);
    }
    for (const std::string& cell : v.gust_cells) {
      ImGui::TableNextColumn();
      // Compares with the very dash `station_gust_cells` fills in; changing one literal alone
      // would lose the dimming.
      if (cell == "—")
        station_card_weak(cell);
      else
        station_card_text(cell);
    }
    ImGui::EndTable();
  }
  station_card_sparkline(v.wind_series, IM_COL32(110, 180, 240, 255));
  ImGui::Separator();
  station_card_weak(v.field_mill ? "Electric field (field mill)" : "Electric field (ionospheric, PPEF)");
  if (v.efield == "—")
    station_card_weak(v.efield);
  else
    station_card_text(v.efield);
  station_card_sparkline(v.efield_series, IM_COL32(190, 150, 240, 255));
  station_card_weak(v.field_mill ? "Ground field mill: past a few kV/m, charge is building nearby"
                                 : "NOAA's equatorial ionospheric model, predicted from solar wind — space weather, "
                                   "not the storm overhead");
}

}  // namespace gustline
