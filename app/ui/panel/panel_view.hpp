#pragma once
// What the side panel under the pill shows: its header (Data and Alerts
// tabs), the Alerts tab's cards, and the Data tab's site and product, tilt
// strip, product options, the catalogue with its layer options, the Map
// section and the App section; read from the record, and the pure rules
// behind it (the moment table, values held to their ranges, the cells' mean
// motion, the catalogue's best match).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/settings/settings.hpp"
#include "app/state/command_entry.hpp"
#include "app/ui/panel/app_menu.hpp"
#include "app/ui/widgets/tour_anchor.hpp"
#include "app/tasks/feed_freshness.hpp"
#include "app/ui/panel/alerts_view.hpp"
#include "app/ui/panel/layer_options.hpp"
#include "app/ui/panel/map_section.hpp"
#include "dezova/products/level3/storm_cell.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {

struct App;

// --- the moment's threshold range and unit -------------------------------------
struct MomentRange {
  float min = 0, max = 0;
  std::string_view unit;
  float factor = 1;  // stored value to shown value
  friend bool operator==(const MomentRange&, const MomentRange&) = default;
};
// The moment's row of the moment table; a wind speed in the user's unit.
MomentRange moment_threshold_range(dezova::Moment moment, VelocityUnit unit);

// `v` held to [lo, hi]; a value that is not a finite number gives `fallback`
// (itself held to the range).
float clamp_finite(float v, float lo, float hi, float fallback);

// The mean motion of the cells whose direction and speed are both known and
// finite, averaged as vectors: direction in [0, 360), speed. None without one.
struct PanelCellMotion {
  float dir_deg = 0, speed_kt = 0;
};
std::optional<PanelCellMotion> mean_cell_motion(std::span<const dezova::StormCell> cells);

// --- the panel --------------------------------------------------------------------
struct ProductOptionsView {
  dezova::Moment moment = dezova::Moment::Reflectivity;
  bool precip_tint = false, dealias = false, srv = false;
  float motion_dir = 0, motion_kt = 0;
  bool threshold_on = false;
  std::optional<float> threshold;
  MomentRange range;
};
struct MainPanelView {
  Rgb accent{};
  bool alerts_tab = false;
  std::vector<AlertCardView> alerts;
  // The warnings feed has not answered yet, or fails: said above the cards
  // and marked on the tab, so an empty list is never an all-clear.
  std::optional<FeedListNote> alerts_feed;
  bool mute = false;
  std::string site;  // "Pick a site" without one
  std::string product;
  std::vector<float> tilts;  // of the loaded scan
  std::uint64_t tilt = 0;
  ProductOptionsView options;
  CommandCatalogue catalogue;
  std::vector<std::string> layer_order;
  float height = 160;  // the most the panel may take
  MapSectionView map;
  AppMenuView menu;
  LayerOptionsView layer_options;  // the Radar section's "Layer options"
  // The tour stands at its products stop: the panel scrolls that group into
  // view before it is spotlit.
  bool tour_products = false;
};
// `thumbnails` gives the basemap picker's preview tiles (none in tests
// without a renderer).
MainPanelView main_panel_view(App& app, const Rgb& accent, float window_height, base::UtcTime now,
                              const BasemapThumbnailLookup& thumbnails = {});

// The panel's height: the window less 142 points, at least 160.
float main_panel_height(float window_height, float zoom = 1);

// The view from the record: the active pane's fields, the overlays and the
// values (held to their ranges).
LayerOptionsView layer_options_view(const App& app);

// The best match of a typed query, for Enter: none for an empty query or no match.
std::optional<std::size_t> best_catalogue_match(std::span<const CommandEntry> catalogue, std::string_view query);

}  // namespace gustline
