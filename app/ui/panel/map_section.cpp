/*
 * Works out how large an offline pack of the view would be, turns settings and that estimate into
 * plain values to show, and draws the Map section from them. Each frame's data runs one way: the
 * estimate goes into map_section_view, and its result goes into draw_map_section. Drawing writes
 * no setting itself. What the user did comes back in a MapSectionOutcome, where an empty optional
 * means nothing was changed.
 */
#include "app/ui/panel/map_section.hpp"

#include <algorithm>

#include <fmt/core.h>
#include <imgui.h>

#include "app/tiles/region.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {
namespace {

// These kinds are refused before a tile URL is looked up, so holding a key or a custom template
// cannot make them packable.
bool map_section_never_packable(BasemapKind k) {
  using B = BasemapKind;
  return k == B::none || k == B::liberty || k == B::bright || k == B::positron || k == B::midnight ||
         is_goes_kind(k);
}

}  // namespace

OfflinePackEstimate offline_pack_estimate(const PackInputs& in) {
  using B = BasemapKind;
  OfflinePackEstimate e;
  const B k = in.kind;
  const auto [lo, hi] = in.zooms;
  // The zooms are set before the packable test, so an unavailable estimate still carries its
  // range, with zero tiles and megabytes.
  e.min_zoom = lo;
  e.max_zoom = hi;
  const bool vector = k == B::dark || k == B::light || k == B::automatic;
  // The three vector kinds depend on the vector source alone. The rest ask for the URL of tile
  // 0/0/0, only to learn whether the keys and template yield one; the URL itself is dropped.
  bool packable = false;
  if (vector)
    packable = in.vector_source_known;
  else if (!map_section_never_packable(k))
    packable = tile_url_for(k, 0, 0, 0, false, in.mapbox_token, in.maptiler_key, in.custom_template).has_value();
  if (!packable) return e;
  const ViewBounds& b = in.bounds;
  e.tiles = count_pack_tiles(offline_pack_layers({k, lo, hi, in.include_vector, in.include_satellite,
                                                  in.hires_dem, in.custom_max_zoom}),
                             b.west, b.south, b.east, b.north);
  e.available = true;
  // Counts 25,000 bytes a tile in decimal megabytes: 4,000 tiles come to 100.
  e.megabytes = static_cast<double>(e.tiles) * 25'000.0 / 1'000'000.0;
  return e;
}

MapSectionView map_section_view(BasemapKind basemap, const Settings& settings, const OfflinePackEstimate& pack,
                                const BasemapThumbnailLookup& thumbnails) {
  MapSectionView v;
  v.picker = basemap_picker_view(basemap, settings, thumbnails);
  v.basemap = basemap;
  v.background = fmt::format("Background: {}", basemap_label(basemap));
  // One missing key is enough for the longer text. Both texts are literals, so the string_view
  // stays valid after this call returns.
  v.hint = !settings.mapbox_key.empty() && !settings.maptiler_key.empty()
               ? "Z cycles backgrounds"
               : "Z cycles backgrounds · more styles with Mapbox/MapTiler keys in Settings";
  v.smooth = settings.smooth_radar;
  v.pack = pack;
  StartupPackView& s = v.startup;
  if (settings.start_view) s.start_site = settings.start_view->site;
  s.packable = pack.available;
  s.tiles = pack.tiles;
  s.megabytes = pack.megabytes;
  s.min_zoom = pack.min_zoom;
  s.max_zoom = pack.max_zoom;
  s.include_vector = settings.pack_include_vector;
  s.include_satellite = settings.pack_include_satellite;
  s.hires_dem = settings.pack_hires_dem;
  return v;
}

MapSectionOutcome draw_map_section(const MapSectionView& v) {
  MapSectionOutcome out;
  // ImGui hides what follows "##" but hashes the whole string, so the button's ID changes with the
  // basemap's label.
  const std::string button = v.background + "##background";
  if (ImGui::Button(button.c_str())) ImGui::OpenPopup("background maps");
  note_last_item(v.background);
  if (ImGui::BeginPopup("background maps")) {
    note_window("background maps");
    // At least 460 wide, at most 460 tall, scrolling beyond.
    ImGui::BeginChild("background list", {460, 460}, false);
    BasemapPickerOutcome picked = show_basemap_picker(v.picker);
    out.wanted_previews = std::move(picked.wanted_previews);
    // EndChild is due whatever BeginChild returned, whereas EndPopup belongs only inside a
    // BeginPopup that returned true.
    ImGui::EndChild();
    if (picked.chosen) {
      out.basemap = picked.chosen;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  // Wrapped at the section's edge: the hint with the keys' mention is wider
  // than the panel.
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(v.hint.data(), v.hint.data() + v.hint.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  note_last_item(v.hint);
  bool smooth = v.smooth;
  if (ui_checkbox("Smooth radar data", &smooth)) out.smooth = smooth;
  hover_text("Interpolate between gates instead of drawing hard gate squares");
  // The result is kept because the header must be noted while it is still the last item, before
  // its body draws more.
  const bool startup_open = ImGui::CollapsingHeader("Startup & offline");
  note_last_item("Startup & offline");
  if (startup_open) out.startup = show_startup_and_offline_pack(v.startup);
  return out;
}

}  // namespace gustline
