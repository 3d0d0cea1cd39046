/*
 * Draws the editors for saved places and watch zones: two popover bodies, the address row and the
 * marker table. The draw functions leave their input alone, edit local copies and return an
 * outcome with what the user did in that frame. apply_marker_list_outcome then writes the table's
 * outcome into the real list. It matches rows by index, so the list must keep its order between
 * drawing and applying.
 */
#include "app/ui/place_windows/marker_window.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/ui/ui_record.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {
namespace {

// NaN is caught first because std::clamp would hand it back unchanged. Infinity goes to the nearer
// limit instead of 0.
double marker_window_clamp(double v, double lo, double hi) { return std::isnan(v) ? 0.0 : std::clamp(v, lo, hi); }

// A tooltip of text from outside: drawn unformatted.
void marker_window_tooltip_text(const std::string& text) {
  // Refers to the item drawn last, so the call must directly follow its widget.
  if (!ImGui::IsItemHovered()) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.c_str());
  ImGui::EndTooltip();
}

void marker_window_tooltip(const char* text) {
  // SetTooltip takes a format string; passing the text through "%s" keeps a percent sign in it
  // literal.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

}  // namespace

// Works on its own copy and passes the other fields through. Longitude is cut off, not wrapped:
// 190 becomes 180, not -170.
Marker clamp_marker(Marker m) {
  m.lat = marker_window_clamp(m.lat, -90.0, 90.0);
  m.lon = marker_window_clamp(m.lon, -180.0, 180.0);
  m.alert_radius_mi = marker_window_clamp(m.alert_radius_mi, 0.0, kMarkerRadiusMaxMi);
  return m;
}

// The name is copied afresh from the marker on each call, so an edit lasts only if the caller
// stores `out.name`.
MarkerPopoverOutcome show_marker_popover_body(const Marker& marker) {
  MarkerPopoverOutcome out;
  std::string name = marker.name;
  ImGui::SetNextItemWidth(-1);
  if (ui_input_text_with_hint("##marker_name", "Name", &name)) out.name = name;
  const std::string where = fmt::format("{:.4f}, {:.4f}", marker.lat, marker.lon);
  ImGui::TextDisabled("%s", where.c_str());
  ImGui::Dummy(ImVec2(0, 6));
  out.remove = ui_button("\xE2\x9C\x96 Remove");
  marker_window_tooltip("Delete this marker");
  ImGui::SameLine();
  out.show_all = ui_button("All markers\xE2\x80\xA6");
  // A URL of blanks alone counts as none and gets no button. The tooltip shows the text as stored,
  // untrimmed.
  if (!dezova::trim_whitespace(marker.video_url).empty()) {
    ImGui::SameLine();
    out.watch = ui_button("\xE2\x96\xB6 Watch");
    marker_window_tooltip_text(marker.video_url);
  }
  return out;
}

// Follows the marker popover: the name goes out through the outcome, and the ring is only counted.
ZonePopoverOutcome show_watch_zone_popover_body(const AlertPolygon& zone) {
  ZonePopoverOutcome out;
  std::string name = zone.name;
  ImGui::SetNextItemWidth(-1);
  if (ui_input_text_with_hint("##zone_popover_name", "Name", &name)) out.name = name;
  const std::string corners = fmt::format("{} corners", zone.ring.size());
  ImGui::TextDisabled("%s", corners.c_str());
  out.remove = ui_button("\xE2\x9C\x96 Remove");
  return out;
}

AddressSearchRowOutcome show_address_search_row(const std::string& address, bool searching) {
  AddressSearchRowOutcome out;
  std::string text = address;
  // Keeps 96 for the button beside the field, but gives the field at least 40: of 300 available it
  // takes 204, of 100 it takes 40.
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 96, 40.0f));
  // The text changes with every key; the flag only reports Enter.
  const bool entered = ui_input_text_with_hint("##marker_address", "City, address, or place", &text,
                                               ImGuiInputTextFlags_EnterReturnsTrue);
  if (text != address) out.address = text;
  ImGui::SameLine();
  ImGui::BeginDisabled(searching);
  const bool pressed = ui_button(searching ? "Searching\xE2\x80\xA6##marker_address_search"
                                           : "\xF0\x9F\x94\x8D Search##marker_address_search");
  ImGui::EndDisabled();
  const std::string_view query = dezova::trim_whitespace(text);
  // Enter still reports while the button is disabled, so `searching` is tested here too. The
  // request carries the trimmed text, while `out.address` keeps the blanks as typed; blanks alone
  // request nothing.
  if ((pressed || entered) && !searching && !query.empty()) out.request = std::string(query);
  return out;
}

// Edits a clamped copy of the list and returns the whole copy once a field has changed. Removal,
// home choice and icon browsing go out as row indices instead. Without an edit `out.markers` stays
// empty even where clamping altered a value, so drawing alone does not rewrite the list.
MarkerListOutcome show_location_markers(const MarkerAddressView& address, const std::vector<Marker>& markers,
                                        const MarkerIconTextures& icons) {
  MarkerListOutcome out;
  ImGui::TextUnformatted("Add by address");
  note_last_item("Add by address");
  out.address = show_address_search_row(address.address, address.searching);
  if (!address.message.empty()) {
    // The disabled colour is pushed by hand because TextDisabled would read the message as a
    // format string.
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextUnformatted(address.message.c_str());
    ImGui::PopStyleColor();
    note_last_item(address.message);
  }
  ImGui::Separator();
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(
      "Tip: search a place in the top bar and hit Save marker, or drop one with Ctrl+K \xE2\x96\xB8 \"Tool: Drop "
      "marker\". Tap a marker on the map to rename or remove it.");
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::Dummy(ImVec2(0, 4));
  std::vector<Marker> rows;
  for (const auto& m : markers) rows.push_back(clamp_marker(m));
  bool changed = false;
  // Two lines a marker (place, then watch, video and icon): the drawer page
  // is 520 points wide, too narrow for the eight fields side by side.
  if (ImGui::BeginTable("markers", 5, ImGuiTableFlags_SizingFixedFit)) {
    // Widths set, not fitted: a page still sliding in would fit them to nothing.
    for (const float width : {28.0f, 140.0f, 84.0f, 170.0f, 28.0f})
      ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, width);
    const std::pair<const char*, const char*> heads[] = {
        {"Home", "The one place alerts speak of first"},
        {"Name / Video", "Live stream URL for this place (HLS/MJPEG plays in-app)"},
        {"Lat / Watch", "Alert when a warning comes within this many miles"},
        {"Lon / Icon", nullptr},
        {"", nullptr}};
    // The first TableNextColumn opens the header row by itself, and the five heads fill it. A head
    // with a slash names the field on each of a marker's two lines.
    for (const auto& [h, tip] : heads) {
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(h);
      if (tip) marker_window_tooltip(tip);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      auto& m = rows[i];
      // The radio button has the same label in each row, so the row index on the id stack is what
      // keeps the buttons apart.
      ImGui::PushID(static_cast<int>(i));
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      // A click only reports the row. The `home` flags change in apply_marker_list_outcome, which
      // also clears the former home.
      if (ImGui::RadioButton("##home", m.home)) out.home_choice = i;
      note_last_item(fmt::format("##marker_home{}", i));
      ImGui::TableNextColumn();
      ImGui::SetNextItemWidth(140);
      changed |= ui_input_text_with_hint(fmt::format("##marker_name{}", i).c_str(), "", &m.name);
      ImGui::TableNextColumn();
      const double lat_lo = -90, lat_hi = 90, lon_lo = -180, lon_hi = 180, r_lo = 0, r_hi = kMarkerRadiusMaxMi;
      ImGui::SetNextItemWidth(80);
      // AlwaysClamp holds numbers typed into the field to the limits as well as dragged ones.
      changed |= ui_drag_scalar(fmt::format("##marker_lat{}", i).c_str(), ImGuiDataType_Double, &m.lat, 0.01f,
                                &lat_lo, &lat_hi, "%.4f", ImGuiSliderFlags_AlwaysClamp);
      ImGui::TableNextColumn();
      ImGui::SetNextItemWidth(80);
      changed |= ui_drag_scalar(fmt::format("##marker_lon{}", i).c_str(), ImGuiDataType_Double, &m.lon, 0.01f,
                                &lon_lo, &lon_hi, "%.4f", ImGuiSliderFlags_AlwaysClamp);
      ImGui::TableNextColumn();
      // Only the index is noted: erasing here would shift the rows while the loop walks them.
      if (ui_button(fmt::format("\xE2\x9C\x96##marker_remove{}", i).c_str())) out.removal = i;
      marker_window_tooltip("Remove marker");
      ImGui::TableNextRow();
      // The first call enters the cell under Home and the second leaves it blank, so the marker's
      // second line starts under its name.
      ImGui::TableNextColumn();
      ImGui::TableNextColumn();
      ImGui::SetNextItemWidth(140);
      changed |= ui_input_text_with_hint(fmt::format("##marker_video{}", i).c_str(), "stream URL", &m.video_url);
      ImGui::TableNextColumn();
      ImGui::SetNextItemWidth(80);
      changed |= ui_drag_scalar(fmt::format("##marker_radius{}", i).c_str(), ImGuiDataType_Double,
                                &m.alert_radius_mi, 1.0f, &r_lo, &r_hi, "%.0f mi", ImGuiSliderFlags_AlwaysClamp);
      marker_window_tooltip("0 = only alert when the warning polygon actually covers this spot");
      ImGui::TableNextColumn();
      if (m.icon) {
        // An icon that is not in the map, or is there in another state than loaded, draws no
        // badge; the buttons after it still appear.
        const auto it = icons.find(*m.icon);
        if (it != icons.end())
          if (const auto* loaded = std::get_if<MarkerIconLoaded>(&it->second)) {
            // A round badge: the picture fitted to 20 x 20 with a corner radius of 10.
            const ImVec2 at = ImGui::GetCursorScreenPos();
            // Drawing into the window's draw list takes up no layout space, so the Dummy reserves
            // it; otherwise the Browse button would lie over the picture. `at` has to be read
            // before it, as the Dummy moves the cursor.
            ImGui::Dummy(ImVec2(20, 20));
            ImGui::GetWindowDrawList()->AddImageRounded(reinterpret_cast<ImTextureID>(loaded->texture), at,
                                                        ImVec2(at.x + 20, at.y + 20), ImVec2(0, 0), ImVec2(1, 1),
                                                        IM_COL32_WHITE, 10);
            note_last_item(fmt::format("marker icon {}", i));
            ImGui::SameLine();
          }
      }
      if (ui_button(fmt::format("Browse\xE2\x80\xA6##marker_icon{}", i).c_str())) out.browse_icon = i;
      if (m.icon) {
        ImGui::SameLine();
        if (ui_button(fmt::format("\xE2\x9C\x96icon##{}", i).c_str())) {
          m.icon.reset();
          changed = true;
        }
        marker_window_tooltip("Clear icon");
      }
      ImGui::TableNextColumn();
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  // Clamped once more, so the outcome keeps to the ranges whatever the widgets left in the rows.
  for (auto& m : rows) m = clamp_marker(m);
  if (changed) out.markers = std::move(rows);
  ImGui::Dummy(ImVec2(0, 6));
  out.add_blank = ui_button("\xE2\x9E\x95 Add blank marker");
  return out;
}

void apply_marker_list_outcome(std::vector<Marker>& markers, const MarkerListOutcome& outcome,
                               std::string new_id) {
  // The edits go in before the removal because they cover the full list: after an erase the sizes
  // would differ and they would be dropped. The same test drops edits drawn from a list that has
  // since grown or shrunk.
  if (outcome.markers && outcome.markers->size() == markers.size()) markers = *outcome.markers;
  if (outcome.removal && *outcome.removal < markers.size())
    markers.erase(markers.begin() + static_cast<std::ptrdiff_t>(*outcome.removal));
  // Rewrites the flag of each marker, so exactly one is left as home. An index past the end
  // changes nothing.
  if (outcome.home_choice && *outcome.home_choice < markers.size())
    for (std::size_t j = 0; j < markers.size(); ++j) markers[j].home = j == *outcome.home_choice;
  if (outcome.add_blank) {
    Marker m;
    m.id = std::move(new_id);
    // Counts the list as it stands after the steps above: with three markers left the new one is
    // "Marker 4". A name can therefore repeat after a removal, and the caller's id has to tell the
    // markers apart.
    m.name = fmt::format("Marker {}", markers.size() + 1);
    m.alert_radius_mi = 20.0;
    markers.push_back(std::move(m));
  }
}

// Carries an index held elsewhere across an erase. With 2 removed, 1 stays 1, 2 becomes none
// because its marker is gone, and 5 becomes 4.
std::optional<std::size_t> marker_index_after_removal(std::optional<std::size_t> index, std::size_t removed) {
  if (!index || *index < removed) return index;
  if (*index == removed) return std::nullopt;
  return *index - 1;
}

}  // namespace gustline
