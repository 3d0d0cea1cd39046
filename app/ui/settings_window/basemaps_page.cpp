/*
 * Draws the settings page for outside map and data services, editing the strings and the zoom
 * limit of Settings in place. show_basemaps_page lays out the sections from top to bottom, using
 * small helpers for text, spacing and separators, and leaves the provider keys to show_key_field.
 * The tile template is checked each frame after its field is drawn, so the warning follows the
 * typing. A failed check changes only what is shown: the text stays in the settings as typed.
 */
#include "app/ui/settings_window/basemaps_page.hpp"

#include <imgui.h>

#include <algorithm>
#include <iterator>

#include "app/actions/palette_actions.hpp"
#include "app/ui/settings_window/sync_page.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

void basemaps_space(float points) {
  ImGui::Dummy(ImVec2(0, points));
}

// Wrap position 0 means the right edge of the content area. The push needs its pop, or the
// wrapping would carry over to later text.
void basemaps_label(const char* text) {
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  note_last_item(text);
}

// Borrows the label's wrapping, with the colour pushed around it so that only this text is dimmed.
void basemaps_hint(const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  basemaps_label(text);
  ImGui::PopStyleColor();
}

void basemaps_section_end() {
  basemaps_space(12);
  ImGui::Separator();
}

// A caption and a field on one row; the field keeps to the drawer's width.
void basemaps_text_row(const char* caption, const char* id, const char* hint, std::string& value) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(caption);
  ImGui::SameLine();
  // A free width of 500 gives a field of 340, 200 gives 200, and 40 still gives 80.
  ImGui::SetNextItemWidth(std::clamp(ImGui::GetContentRegionAvail().x, 80.0f, 340.0f));
  ui_input_text_with_hint(id, hint, &value);
}

}  // namespace

// An empty field is not an error, so it draws no warning.
bool custom_tile_template_warning(std::string_view url) {
  return !url.empty() && !custom_tile_template_usable(url);
}

// The type is spelled out because the literals are ints and std::clamp wants a single type. 0
// becomes 1 and 30 becomes 22.
std::uint8_t clamp_custom_tile_max_zoom(std::uint8_t z) {
  return std::clamp<std::uint8_t>(z, 1, 22);
}

void show_tile_template_field(std::string& custom_tile_url) {
  basemaps_text_row("URL template", "##custom tile url", "https://tiles.example.com/{z}/{x}/{y}.png", custom_tile_url);
}

void show_tile_max_zoom_field(std::uint8_t& custom_tile_max_z) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Max zoom");
  ImGui::SameLine();
  // The limits are passed by address and read as U8, so they have to be 8-bit variables rather
  // than literals.
  const std::uint8_t lo = 1, hi = 22;
  // A copy is dragged, so a stored value out of range is shown clamped but written back only after
  // an edit.
  std::uint8_t z = clamp_custom_tile_max_zoom(custom_tile_max_z);
  ImGui::SetNextItemWidth(80);
  if (ui_drag_scalar("##custom tile max zoom", ImGuiDataType_U8, &z, 0.25f, &lo, &hi, "%u",
                     ImGuiSliderFlags_AlwaysClamp))
    custom_tile_max_z = clamp_custom_tile_max_zoom(z);
  // Asks about the drag field just drawn, so no other item may come between.
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Deeper views stretch the deepest tile that loaded rather than blanking");
}

void show_tile_attribution_field(std::string& custom_tile_attribution) {
  basemaps_text_row("Attribution", "##custom tile attribution", "\u00a9 Your data source", custom_tile_attribution);
}

void show_basemaps_page(Settings& s) {
  basemaps_label("Provider API keys unlock additional raster basemap styles.");
  basemaps_space(6);
  show_key_field("Mapbox access token", s.mapbox_key);
  basemaps_space(8);
  show_key_field("MapTiler API key", s.maptiler_key);
  basemaps_space(6);
  basemaps_hint("Keys are stored locally in settings.json and sent only to the provider's tile API.");
  basemaps_section_end();

  basemaps_label("Custom tile source");
  basemaps_hint("An XYZ template adds a \"Custom\" entry to the basemap list. Desktop and Android only.");
  basemaps_space(6);
  show_tile_template_field(s.custom_tile_url);
  if (custom_tile_template_warning(s.custom_tile_url)) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(220, 120, 100, 255));
    basemaps_label("Needs to be an https URL containing {z}, {x} and {y}.");
    ImGui::PopStyleColor();
  }
  show_tile_max_zoom_field(s.custom_tile_max_z);
  show_tile_attribution_field(s.custom_tile_attribution);
  basemaps_section_end();

  basemaps_label("Live station cards");
  basemaps_hint("Optional. Airport METARs need no key; these add personal weather stations.");
  basemaps_space(6);
  show_key_field("WeatherFlow Tempest token", s.tempest_token);
  basemaps_space(8);
  show_key_field("Weather Underground API key", s.wu_key);
  basemaps_space(8);
  show_key_field("Synoptic Data token", s.synoptic_token);
  basemaps_hint("Synoptic aggregates the mesonets \u2014 state, university and highway-department networks. The "
                "stations actually inside the storm, rather than at the airport.");
  basemaps_section_end();

  // One key each, with what it adds.
  const struct {
    const char* heading;
    const char* hint;
    const char* caption;
    // A pointer to member rather than a value: s.*key reaches the live string, so one loop can
    // edit three different settings.
    std::string Settings::*key;
  } single_keys[] = {
      {"Crowd reports",
       "Optional. A free mPING key (mping.ou.edu) adds crowd-sourced precipitation-type reports \u2014 the only "
       "source that says whether it is landing as rain or snow.",
       "mPING API key", &Settings::mping_key},
      {"Webcams",
       "Optional. The FAA's ~2,600 cameras need no key but stop at the US border; a free Windy key adds their global "
       "network. Windy returns the 50 most popular cameras in view.",
       "Windy API key", &Settings::windy_key},
      {"Air quality", "Optional. A free key from docs.airnowapi.org turns on the AirNow AQI layer.", "AirNow API key",
       &Settings::airnow_key},
  };
  for (std::size_t i = 0; i < std::size(single_keys); ++i) {
    // Separators go only between these sections. The last one gets none, and the field mill row
    // follows it after a plain gap.
    if (i > 0) basemaps_section_end();
    basemaps_label(single_keys[i].heading);
    basemaps_hint(single_keys[i].hint);
    basemaps_space(6);
    show_key_field(single_keys[i].caption, s.*single_keys[i].key);
  }

  basemaps_space(8);
  basemaps_label("Field mill URL (JSON, kV/m)");
  // Takes the whole free width with no upper limit, unlike the 340 of basemaps_text_row, but no
  // less than 80.
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x, 80.0f));
  ui_input_text_with_hint("##field mill url", "", &s.field_mill_url);
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("A ground field mill publishing {\"time\": \u2026, \"kv_per_m\": \u2026}. Left empty, the cards "
                      "chart NOAA's ionospheric PPEF model in mV/m instead \u2014 a different quantity entirely.");
}

}  // namespace gustline
