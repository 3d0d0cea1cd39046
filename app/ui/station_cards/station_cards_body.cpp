/*
 * Draws one ImGui window for each station view and reports the keys of those the user closed. The
 * text helpers draw an item and record it at once. The chip, sparkline and compass reserve their
 * room with Dummy and then paint over it through the window's draw list, which does not move the
 * layout. The views are read and not changed, so closing a window takes effect when other code
 * applies the outcome.
 */
#include "app/ui/station_cards/station_cards_body.hpp"

#include <imgui.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "app/ui/ui_record.hpp"
#include "app/ui/widgets/card_picture.hpp"

namespace gustline {
namespace {

// These heads fill the six columns of the "gusts" table, and the view's gust cells have to come in
// the same order.
constexpr std::array<const char*, 6> kStationGustHeads{"10 s", "30 s", "60 s", "5 min", "12 h", "24 h"};

void station_card_weak(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
  note_last_item(text);
}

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
  // Read before Dummy, which moves the cursor on.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Text of 40 by 13 gets a chip of 50 by 15: 5 points on either side, 1 above and 1 below.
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
  // The layout is given the box in screen coordinates, so its points can go to the draw list as
  // they are.
  const StationSparklineLayout l = station_sparkline_layout(values, at.x, at.y, end.x, end.y);
  if (l.collecting) {
    const char* text = "collecting…";
    const ImVec2 size = ImGui::CalcTextSize(text);
    // Centred by its measured size: in a box from x 100 to 300, a text 60 wide starts at 170.
    list->AddText({(at.x + end.x - size.x) / 2, (at.y + end.y - size.y) / 2}, IM_COL32(120, 120, 120, 255), text);
    note_last_item(text);
    return;
  }
  list->AddPolyline(l.points.data(), static_cast<int>(l.points.size()), colour, ImDrawFlags_None, 1.3f);
  const ImVec2 size = ImGui::CalcTextSize(l.range_label.c_str());
  // Set against the right edge with a gap of 3, and painted after the line so that it stays
  // readable on top.
  list->AddText({end.x - 3 - size.x, at.y + 1}, IM_COL32(150, 150, 150, 255), l.range_label.c_str());
  note_last_item(l.range_label);
}

void station_card_compass(std::optional<float> from) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({46, 46});
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 c{at.x + 23, at.y + 23};
  // Gives 20.7, a circle a little inside the 46-point square. The letters are centred 5 points
  // further out, so they reach past the reserved square.
  const float r = 0.45f * 46;
  list->AddCircle(c, r, IM_COL32(110, 110, 110, 255), 0, 1);
  constexpr std::array<const char*, 4> letters{"N", "E", "S", "W"};
  for (int k = 0; k < 4; ++k) {
    // Screen y grows downward, so angles run clockwise from the right, and taking off 90 degrees
    // puts north on top: k = 0 gives -90, straight up for N, and k = 1 gives 0, to the right for
    // E.
    const float t = static_cast<float>(k * 90 - 90) * 3.14159265f / 180;
    const ImVec2 size = ImGui::CalcTextSize(letters[k]);
    list->AddText({c.x + (r + 5) * std::cos(t) - size.x / 2, c.y + (r + 5) * std::sin(t) - size.y / 2},
                  IM_COL32(140, 140, 140, 255), letters[k]);
  }
  // A missing or non-finite direction leaves the bare dial.
  if (from && std::isfinite(*from)) {
    // The same turn as for the letters: a wind from 270 becomes 180 degrees, and the line runs
    // left to W, the side the wind comes from.
    const float t = (*from - 90) * 3.14159265f / 180;
    list->AddLine(c, {c.x + r * std::cos(t), c.y + r * std::sin(t)}, IM_COL32(110, 180, 240, 255), 2);
    list->AddCircle(c, 0, IM_COL32(110, 180, 240, 255), 0, 2);
  }
}

}  // namespace

void show_station_card_body(const StationCardView& v) {
  const auto& picture = v.picture;
  if (v.camera_block) {
    const float w = ImGui::GetContentRegionAvail().x;
    // A picture whose texture is 0 has nothing to show and gets the placeholder, like no picture
    // at all.
    if (picture && picture->texture != 0) {
      // Keeps the picture's proportions: 640 by 480 drawn 320 wide is 240 high. A width of 0 would
      // divide by zero, so the height is then a fixed 180.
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
    // The badge has asked for the next item on its own line. Without a caption NewLine ends that
    // line, or the notice below would land beside the badge.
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
  // The group turns the two lines into one item, so both stand right of the temperature; without
  // it the second would start at the left edge.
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
  if (ImGui::BeginTable("gusts", 6)) {
    for (const char* head : kStationGustHeads) {
      ImGui::TableNextColumn();
      station_card_weak(head);
    }
    // The heads have filled the first row, so the first cell here opens the second row under "10
    // s".
    for (const std::string& cell : v.gust_cells) {
      ImGui::TableNextColumn();
      // The dash is recognised by exact text, so a view that marks an absent value in another way
      // would show it at full strength.
      if (cell == "—")
        station_card_weak(cell);
      else
        station_card_text(cell);
    }
    ImGui::EndTable();
  }
  station_card_sparkline(v.wind_series, IM_COL32(110, 180, 240, 255));
  ImGui::Separator();
  // The same flag picks this heading and the explanation under the sparkline; the two have to
  // change together.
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

StationCardsOutcome draw_station_cards(std::span<const StationCardView> cards) {
  StationCardsOutcome out;
  for (const StationCardView& view : cards) {
    ImGui::SetNextWindowPos(view.default_pos, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({330, 420}, ImGuiCond_FirstUseEver);
    bool open = true;
    // ImGui knows a window by its name, so two cards with the same window_name would draw into one
    // window.
    if (ImGui::Begin(view.window_name.c_str(), &open)) {
      note_window(view.title);
      show_station_card_body(view);
    }
    // Needed for a collapsed card too, whose body was skipped.
    ImGui::End();
    if (!open) out.closed.push_back(view.key);
  }
  return out;
}

}  // namespace gustline
