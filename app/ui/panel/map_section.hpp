#pragma once
// The panel's "Map" section: the background button with the basemap picker,
// the cycling hint, the "Smooth radar data" switch, and the size estimate of
// an offline pack of the view (what the "Startup & offline" body shows).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/pane/view_bounds.hpp"
#include "app/settings/settings.hpp"
#include "app/tiles/basemap.hpp"
#include "app/ui/widgets/basemap_picker.hpp"
#include "app/ui/panel/startup_pack.hpp"

namespace gustline {

struct OfflinePackEstimate {
  std::uint64_t tiles = 0;
  double megabytes = 0;
  bool available = false;
  std::uint8_t min_zoom = 0, max_zoom = 0;
  friend bool operator==(const OfflinePackEstimate&, const OfflinePackEstimate&) = default;
};

struct PackInputs {
  BasemapKind kind = BasemapKind::dark;
  ViewBounds bounds;
  std::pair<std::uint8_t, std::uint8_t> zooms;  // the view's tile zoom range
  bool hires_dem = false, include_vector = true, include_satellite = false;
  std::string_view mapbox_token, maptiler_key, custom_template;
  bool vector_source_known = false;  // the vector tiles' URL template is known
  std::uint8_t custom_max_zoom = 19;
};
OfflinePackEstimate offline_pack_estimate(const PackInputs& in);

struct MapSectionView {
  BasemapKind basemap = BasemapKind::dark;
  std::string background;  // "Background: <label>"
  std::string_view hint;
  bool smooth = true;
  OfflinePackEstimate pack;
  StartupPackView startup;  // the "Startup & offline" body
  std::vector<BasemapPickerSection> picker;  // the Background button's cards
};
MapSectionView map_section_view(BasemapKind basemap, const Settings& settings, const OfflinePackEstimate& pack,
                                const BasemapThumbnailLookup& thumbnails = {});

struct MapSectionOutcome {
  std::optional<BasemapKind> basemap;
  std::optional<bool> smooth;
  StartupPackOutcome startup;
  std::vector<BasemapKind> wanted_previews;  // cards painted without their tile yet
  friend bool operator==(const MapSectionOutcome&, const MapSectionOutcome&) = default;
};
MapSectionOutcome draw_map_section(const MapSectionView& view);

}  // namespace gustline
