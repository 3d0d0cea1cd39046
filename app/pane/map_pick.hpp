#pragma once
// What an Interrogate click on the map asks for when it hit none of the
// click targets (markers, peers, zones, radar sites, webcams, stations,
// surveys): the marks of the layers, the topmost layer's first as the map
// pane's layer list draws them (a tropical storm, then air quality, fires
// and storm reports, then storm cells), then the feature areas under the
// point, which the renderer draws under every layer. The answer is a
// value the frame applies: a storm's product, the feature details popup, the
// storm-cell card, or the warnings at the point.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/feature_detail.hpp"
#include "app/settings/enums.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/feeds/observations/air_quality.hpp"
#include "dezova/feeds/reports/storm_reports.hpp"
#include "dezova/feeds/tropical/tropical.hpp"
#include "dezova/feeds/wildfire/wildfires.hpp"
#include "dezova/products/level3/storm_cell.hpp"

namespace gustline {

// A warning at the clicked point and the colour of the feature carrying it.
struct AlertAtPoint {
  dezova::AlertInfo alert;
  dezova::Rgba colour{};
  bool operator==(const AlertAtPoint&) const = default;
};

struct InterrogateInput {
  const Pane* pane = nullptr;
  PaneRect rect{};
  ScreenPoint click{};
  bool tropical_on = false;
  std::span<const dezova::TropicalStorm> storms{};
  bool storm_reports_on = false;
  std::span<const dezova::StormReport> storm_reports{};
  bool fires_on = false;
  std::span<const dezova::WildfireIncident> fires{};
  bool aqi_on = false;
  std::span<const dezova::AirQualityObs> air_quality{};
  bool cells_pickable = false;  // the Cells layer is on and the pane shows the cells' site, newest frame
  std::span<const dezova::StormCell> cells{};
  const std::vector<dezova::GeoFeature>* features = nullptr;  // the overlay features drawn
  VelocityUnit units = VelocityUnit::Knots;                    // the Units setting, for a cell's figures
};

namespace interrogate_pick {
struct TropicalStorm {
  std::string key;
  bool operator==(const TropicalStorm&) const = default;
};
// A popup replacing the cell card and the warnings at the point.
struct PointPopup {
  FeatureDetail detail;
  bool operator==(const PointPopup&) const = default;
};
struct CellCard {
  std::size_t index = 0;  // into the cells
  bool operator==(const CellCard&) const = default;
};
// A cell without a storm identifier: a popup, the cell card closed.
struct CellPopup {
  FeatureDetail detail;
  bool operator==(const CellPopup&) const = default;
};
// The features under the point: their warnings (popup closed), or the first
// feature's popup when none carries one, or nothing at all.
struct Features {
  std::vector<AlertAtPoint> alerts;
  std::optional<FeatureDetail> detail;
  bool operator==(const Features&) const = default;
};
}  // namespace interrogate_pick

using InterrogatePick = std::variant<interrogate_pick::TropicalStorm, interrogate_pick::PointPopup,
                                     interrogate_pick::CellCard, interrogate_pick::CellPopup,
                                     interrogate_pick::Features>;

// What an Interrogate click can land on, each the marks of one layer.
enum class InterrogateTarget : std::uint8_t { TropicalStorm, AirQuality, Fire, StormReport, StormCell, Features };
// A target and the switch its marks are drawn under, which names its line
// of the layer list.
struct InterrogateMark {
  InterrogateTarget target;
  OverlayKind drawn_under;
};
// The targets in the order a click asks them: the one on the later line of
// `lines` (drawn on top) first; targets of one line, and a target whose
// switch no line names (last), in the order of `marks`.
std::vector<InterrogateTarget> interrogate_order(std::span<const std::vector<OverlayKind>> lines,
                                                 std::span<const InterrogateMark> marks);
// The order of the map pane's layer list.
std::span<const InterrogateTarget> map_interrogate_order();

// The targets asked in `order`, the first that has something under the
// click answering; the features' answer (which may be empty) when none has.
InterrogatePick pick_under_click(const InterrogateInput& in, std::span<const InterrogateTarget> order);
// In the layer list's order.
InterrogatePick pick_under_click(const InterrogateInput& in);

// "Good" .. "Very unhealthy", "Hazardous" for 0 and 6 on.
std::string_view aqi_category_name(std::uint8_t category);

}  // namespace gustline
