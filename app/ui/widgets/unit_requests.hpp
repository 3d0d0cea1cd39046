#pragma once
// What one window unit asks of another's state: declared here, where every
// unit may include it, and defined in the owner's folder
// (`<unit>/<unit>_requests.cpp`), so a unit never includes another's state
// header and the owner keeps the one way its state is written from outside
// (the map click that opens a card, the chrome's pill that opens the site
// dialog, the controls that register where the tour's stops stand).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dezova {
struct Spotter;
struct StormCell;
struct TornadoTrack;
}  // namespace dezova

namespace gustline {

struct AlertAtPoint;
struct FeatureDetail;
struct TourAnchor;
struct UiState;

// The site dialog: opens it (with a fresh state) unless it is open.
void open_site_dialog(UiState& ui);

// The guided tour: grows stop `step`'s anchor to take in `r`; restarts it at
// its first stop; whether it shows stop `step` now.
void add_tour_anchor(UiState& ui, std::size_t step, const TourAnchor& r);
void start_tour(UiState& ui);
bool tour_at_step(const UiState& ui, std::uint64_t step);

// The first-run guide: opens it again at its first page.
void restart_first_run(UiState& ui);

// The guides whose cards the tour's card gives way to.
bool first_run_open(const UiState& ui);
bool cheat_sheet_open(const UiState& ui);

// The background map's popup.
bool basemap_popup_open(const UiState& ui);
void set_basemap_popup_open(UiState& ui, bool open);

// The feature details card: a map click's details, its close, and the
// spotter a click picked, until the unit turns it into the card.
void show_feature_card(UiState& ui, FeatureDetail detail);
void close_feature_card(UiState& ui);
void pick_spotter(UiState& ui, const dezova::Spotter& spotter);

// The storm cell card: the cell a map click picked (its popover opens
// beside `click`), its close, the card open now (none: closed).
void open_storm_cell_card(UiState& ui, const dezova::StormCell& cell, std::array<float, 2> click);
void close_storm_cell_card(UiState& ui);
const std::optional<dezova::StormCell>& storm_cell_card(const UiState& ui);

// The storm follow badge: the hint of a follow that did not take, dropped.
void clear_follow_hint(UiState& ui);

// The 3D view's crop box (the popover's "See in 3D" cell).
void set_volume3d_crop(UiState& ui, const std::array<float, 6>& crop);

// The warnings under an Interrogate click (none: closed).
void show_warnings_at_point(UiState& ui, std::vector<AlertAtPoint> alerts);
void close_warnings_at_point(UiState& ui);

// The tropical product window of storm `key`.
void open_tropical_storm(UiState& ui, std::string key);

// The place windows: the marker or zone a click selected, and the zone just
// drawn, waiting for its name.
void select_marker(UiState& ui, std::size_t index);
void select_zone(UiState& ui, std::size_t index);
void take_drawn_zone(UiState& ui, std::vector<std::array<double, 2>> vertices, std::string name);

// The tornado climatology as the map draws it: open, the point of the
// selection and its tracks.
struct ClimatologyOnMap {
  bool open = false;
  std::optional<std::array<double, 2>> point;
  std::span<const dezova::TornadoTrack> selection;
};
ClimatologyOnMap climatology_on_map(const UiState& ui);

}  // namespace gustline
