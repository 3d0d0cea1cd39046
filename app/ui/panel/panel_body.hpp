#pragma once
// The side panel's body: the header, the Alerts tab's cards, and the Data
// tab's site and product, tilt strip, product options, the catalogue search
// and list (with the Radar section's layer options), "Fly to", and the Map
// and App sections. It draws the view, edits only the panel's own state (the
// search text, the focus request) and returns what the user did.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/panel/panel_state.hpp"
#include "app/ui/panel/panel_view.hpp"

namespace gustline {

struct ProductOptionsEdit {
  std::optional<bool> precip_tint, dealias, srv;
  std::optional<float> motion_dir, motion_kt;
  bool from_cells = false;
  std::optional<bool> threshold_on;
  std::optional<float> threshold;
  friend bool operator==(const ProductOptionsEdit&, const ProductOptionsEdit&) = default;
};
ProductOptionsEdit draw_product_options(const ProductOptionsView& view);

struct MainPanelOutcome {
  std::optional<PaletteAction> command;  // a catalogue entry picked
  bool close = false;
  std::optional<bool> alerts_tab;
  std::optional<AlertChoice> alert;
  std::optional<std::uint64_t> tilt;
  std::optional<bool> mute;
  bool open_site_dialog = false;
  ProductOptionsEdit options;
  std::optional<std::vector<std::string>> layer_order;
  std::optional<std::string> place_request;  // "Fly to" with the trimmed query
  MapSectionOutcome map;
  AppMenuOutcome menu;
  std::optional<LayerOptionsOutcome> layer_options;  // while the section is open
  // The site, product and tilt rows and the whole panel as drawn, for the
  // tour's products stop and its stop on the pill and the panel.
  std::optional<TourAnchor> tour_rows, tour_panel;
};
// The search field writes `state.search_text`; the one-shot focus request is
// cleared once the field has taken it.
MainPanelOutcome draw_main_panel(const MainPanelView& view, PanelState& state);

}  // namespace gustline
