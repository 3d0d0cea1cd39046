#pragma once
// The map pane's input: what the UI toolkit reported for one pane this frame
// (a plain record, so tests drive it without a UI), the input section that
// pans, zooms, draws strokes and finishes alert zones, and the handling of a
// click that passed the gate.

#include <optional>
#include <string>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/map_pick.hpp"
#include "app/platform/instant.hpp"
#include "app/settings/records.hpp"
#include "app/ui/map_pane/map_pane_parts.hpp"

namespace gustline {

struct AppFeeds;
struct AppMapState;

struct PaneGesture {
  ScreenPoint centre;
  float zoom = 1;
  ScreenPoint translation;
  bool over_map = true;  // over no layer or the background layer
};

struct PaneInput {
  bool hovered = false;
  bool clicked = false;
  bool keyboard_click = false;  // a primary click synthesised from the keyboard
  bool drag_started = false;
  bool dragging = false;
  std::optional<ScreenPoint> pointer;  // the interaction position
  ScreenPoint pointer_delta;           // movement this frame
  std::optional<ScreenPoint> hover;    // in the pane layer's coordinates
  std::optional<float> layer_scale;    // the pane layer's transform, when it has one
  std::vector<int> primary_releases;   // click counts of this frame's primary releases
  bool enter_pressed = false;
  float scroll_x = 0, scroll_y = 0;  // points
  float zoom_factor = 1;
  std::optional<PaneGesture> gesture;
  Instant now{};
};

inline constexpr std::chrono::milliseconds kPinchQuiet{150};

// Steps 3 to 8 of a pane's frame. Returns whether a click passed the gate.
bool run_pane_input(const PaneInputParts& app, std::size_t index, const PaneRect& rect, const PaneInput& in);

// What a click on the map did.
enum class MapClick : std::uint8_t {
  selected_marker,
  station_card,  // the frame ends for this pane in this frame
  peer_link,
  selected_zone,
  changed_site,
  webcam_card,
  survey_card,
  tool_acted,
};

// Where a weather station's readings come from; every source but METAR wins
// a click over a METAR station.
enum class StationSource : std::uint8_t { Metar, Tempest, WeatherUnderground, Mesonet };

struct ClickPeer {
  LonLat position{};
  std::string video_url;
};
struct ClickStation {
  LonLat position{};
  StationSource source = StationSource::Metar;
};

// The storm cells answer a click in a pane that shows their radar (or
// neither names one) and its newest frame (or no scan), with Cells on.
bool cells_pickable(const AppMapState& map, const AppFeeds& feeds, const Pane& pane);

// The clickable points of the feed layers, in list order; each list is
// searched only with its layer's switch on (and the Interrogate tool).
struct MapClickLayers {
  std::vector<ClickPeer> peers;       // position-sharing peers, in the peer map's order
  std::vector<LonLat> storm_reports;  // the reports the overlay shows
  std::vector<LonLat> storm_cells;    // tracked cells, when they are pickable in this pane
  std::vector<LonLat> webcams;
  std::vector<ClickStation> stations;
  std::vector<LonLat> survey_points;
};

// The outcome of a click and the index of what it landed on in its list
// (markers, peers, zones, webcams, stations, survey points).
struct MapClickResult {
  MapClick kind = MapClick::tool_acted;
  std::size_t index = 0;
};

// Shows what the Interrogate cascade picked: a storm's product (through
// `starts`), the details popup beside the click, the storm-cell card or the
// warnings at the point.
void apply_interrogate_pick(const MapClickParts& app, InterrogatePick pick, ScreenPoint click,
                            const MapClickStarts& starts);

// The click search (markers, peers, alert zones, radar sites, webcams,
// stations, survey points, in that order), the outcome by precedence, and
// otherwise the map tool; a tool that opens another window does so through
// `starts`. These targets keep an order of their own rather than the layer
// list's topmost-first (which the Interrogate pick after them follows): a
// saved place or a peer inside a watch zone drawn over it is the smaller
// target and answers first, a radar pin yields to a report or a cell under
// the click, and a station's card wins over a peer, a zone or a site.
MapClickResult handle_map_click(const MapClickParts& app, std::size_t index, const PaneRect& rect, ScreenPoint click,
                                const MapClickLayers& layers, const MapClickStarts& starts);

}  // namespace gustline
