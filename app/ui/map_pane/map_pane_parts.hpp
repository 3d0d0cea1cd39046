#pragma once
// What the map pane reads and writes of the record, by part, and what it
// takes from the frame. Each piece names its parts: the pane frame writes
// the map's own state (the cameras, the paints handed to the renderer, the
// labels' register, the warning pulse's next step, the viewport size, the
// error line's top, the view labels, the mesh hand-off, the build keys, the
// wind clock) and the details' popup of a picked spotter, and reads the
// rest; the input writes the map's tools and, on a finished zone, the place
// windows' pending zone; a click also writes the settings' markers and the
// windows its cascade opens. The pieces of the frame that reach the whole
// record (the radar overlays with their alerts, the grids' freshness and
// hand-off, the windows the tools open) are handed in as calls.
//
// Every parts struct is made from any record holding its parts (the App,
// whose parts are its bases), so a row hands its record and a test its own.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/field_legend.hpp"
#include "app/pane/overlays/warning_emphasis.hpp"
#include "app/pane/shape_list.hpp"
#include "app/state/app_parts.hpp"
#include "app/tiles/basemap.hpp"

namespace gustline {

struct MapFrame;
struct Pane;
struct PaneInput;

template <class Record, class Parts>
concept RecordOf = !std::same_as<std::remove_cvref_t<Record>, Parts>;

// The pane frame and the map area's walk.
struct MapPaneParts {
  const AppServices& services;  // the renderer, tile store, runtime, clock, repaint
  const AppSettings& settings;
  AppMapState& map;
  const AppFeeds& feeds;
  const AppAlerts& alerts;
  const AppShare& share;
  AppUi& ui;  // the shell's frame state; the details' popup of a picked spotter

  MapPaneParts(const AppServices& services, const AppSettings& settings, AppMapState& map, const AppFeeds& feeds,
               const AppAlerts& alerts, const AppShare& share, AppUi& ui)
      : services(services), settings(settings), map(map), feeds(feeds), alerts(alerts), share(share), ui(ui) {}
  template <RecordOf<MapPaneParts> Record>
  MapPaneParts(Record& r) : services(r), settings(r), map(r), feeds(r), alerts(r), share(r), ui(r) {}
};

// A pane's input section: pan, zoom, strokes, the alert zone's finish.
struct PaneInputParts {
  AppMapState& map;
  const AppSettings& settings;  // the zones' count names a finished zone
  AppUi& ui;                    // the place windows' pending zone

  PaneInputParts(AppMapState& map, const AppSettings& settings, AppUi& ui) : map(map), settings(settings), ui(ui) {}
  template <RecordOf<PaneInputParts> Record>
  PaneInputParts(Record& r) : map(r), settings(r), ui(r) {}
};

// A click's search and the map tool it reached.
struct MapClickParts {
  AppMapState& map;
  AppSettings& settings;  // the Marker tool adds a marker
  const AppFeeds& feeds;  // the Interrogate cascade's points
  AppUi& ui;              // the cards, popups and selections a click opens

  MapClickParts(AppMapState& map, AppSettings& settings, const AppFeeds& feeds, AppUi& ui)
      : map(map), settings(settings), feeds(feeds), ui(ui) {}
  template <RecordOf<MapClickParts> Record>
  MapClickParts(Record& r) : map(r), settings(r), feeds(r), ui(r) {}
};

// The radar overlays of one pane frame, as the frame gathers them.
struct RadarOverlaySections {
  ShapeList under;  // labels, lightning, wind, fronts, contours, cells, nowcast, detections
  std::optional<std::string> readout;
  // The box of the detectors' notes at the pane's lower left; the pane's
  // own status lines stand above it. None without a note.
  std::optional<PaneRect> notes_box;
};

// The radar overlays' sections, each a layer of its own, in draw order.
enum class RadarSection : std::uint8_t {
  Labels,       // the place names and the attribution lines
  Lightning,
  Wind,
  Fronts,
  ContourLines,    // with their level labels
  ContourCaption,  // the active pane's
  CellCones,    // the storm cells' tracks and arrival cones
  Nowcast,
  Detections,   // with the detectors' notes
  CellSymbols,  // the storm cells' marks and labels
};
inline constexpr RadarSection kRadarSections[] = {
    RadarSection::Labels,         RadarSection::Lightning, RadarSection::Wind,    RadarSection::Fronts,
    RadarSection::ContourLines,   RadarSection::ContourCaption, RadarSection::CellCones, RadarSection::Nowcast,
    RadarSection::Detections,     RadarSection::CellSymbols};

// The radar overlays of one pane frame as the frame works them out: made by
// the first radar layer (the nowcast, the detectors with the alerts they
// raise, the readout, the storm cells' label places), then asked for each
// section in draw order, each reading what those before it left.
class RadarOverlayFrame {
 public:
  virtual ~RadarOverlayFrame() = default;
  virtual ShapeList section(RadarSection which) = 0;
  virtual std::optional<std::string> readout() const { return std::nullopt; }
  // After the detections' section.
  virtual std::optional<PaneRect> notes_box() const { return std::nullopt; }
};

// The map items' shapes and hovers and the model-difference readout.
struct PaneItemsSection {
  ShapeList shapes;
  std::vector<std::string> tooltips;  // the hovered items', in order
  std::optional<std::string> model_diff;
};

// The frame's pieces of a pane frame.
struct MapPaneHooks {
  // The field layers of pane `index` into `frame` (their opacities, the live
  // ones of a live scan, the stale ones weaker) and, for the first pane, the
  // grids that arrived or went since the last frame.
  std::function<void(MapFrame& frame, const Pane& pane, bool first_pane)> grid_layers;
  // The radar overlays of a pane frame; making them raises the alerts and
  // runs the rules pass of the active pane.
  std::function<std::unique_ptr<RadarOverlayFrame>(std::size_t index, const PaneRect& rect, BasemapKind basemap,
                                                   const PaneInput& input, const MeasureText& measure)>
      radar_overlays;
  std::function<PaneItemsSection(std::size_t index, const PaneRect& rect, const PaneInput& input)> items;
  // The colour bar and the field legend.
  std::function<ShapeList(std::size_t index, const PaneRect& rect, const LegendTextWidth& text_width)> legends;
  // What floats over the panes, which the pane's notes and status lines keep
  // clear of.
  std::function<std::vector<PaneRect>()> floating_boxes;
};

// The windows the map tools open at a click, which are other windows' own.
struct MapClickStarts {
  std::function<void(std::string_view storm_key)> tropical_product;
  std::function<void(std::size_t pane)> cross_section;
  std::function<void(double lon, double lat)> sounding;
  std::function<void(double lon, double lat)> forecast;
  std::function<void(double lon, double lat)> climatology;
};

}  // namespace gustline
