#pragma once
// The point feeds on the map: storm reports, air quality, fires,
// reconnaissance, pilot reports, mPING, webcams, weather stations, damage
// surveys, the verification window's reports and the upper-air stations of
// the Sounding tool, with the hover texts of recon, pilot and mPING reports.

#include <chrono>
#include <optional>
#include <span>

#include "app/pane/camera.hpp"
#include "app/pane/shape_list.hpp"
#include "app/settings/enums.hpp"
#include "app/tasks/sounding_tasks.hpp"
#include "dezova/feeds/aviation/aviation.hpp"
#include "dezova/feeds/cameras/cameras.hpp"
#include "dezova/feeds/observations.hpp"
#include "dezova/feeds/observations/air_quality.hpp"
#include "dezova/feeds/reports/damage_surveys.hpp"
#include "dezova/feeds/reports/mping.hpp"
#include "dezova/feeds/reports/storm_reports.hpp"
#include "dezova/feeds/reports/verification.hpp"
#include "dezova/feeds/tropical/recon.hpp"
#include "dezova/feeds/wildfire/wildfires.hpp"

namespace date {
class time_zone;
}
namespace dezova {
struct GeoFeature;
}

namespace gustline {

// How strongly each point layer is drawn: 1, or less for a layer whose feed
// is stale.
struct PointStrengths {
  float storm_reports = 1, air_quality = 1, fires = 1, recon = 1, pireps = 1, mping = 1, webcams = 1,
        stations = 1, damage = 1;
};

struct PointOverlayInput {
  const Pane* pane = nullptr;
  PaneRect rect{};
  bool hovered = false;
  std::optional<ScreenPoint> pointer{};
  const date::time_zone* zone = nullptr;  // the pane site's; none: UTC
  TempUnit temp_unit = TempUnit::Fahrenheit;

  bool storm_reports_on = false;
  std::span<const dezova::StormReport> storm_reports{};  // the selected set's, else the current list
  bool aqi_on = false;
  std::span<const dezova::AirQualityObs> air_quality{};
  bool fires_on = false;
  std::span<const dezova::WildfireIncident> fires{};
  bool recon_on = false;
  std::span<const dezova::ReconObservation> recon{};
  bool pireps_on = false;
  std::span<const dezova::PirepReport> pireps{};
  bool mping_on = false;
  std::span<const dezova::MpingReport> mping{};
  bool webcams_on = false;
  std::span<const dezova::WebcamSite> webcams{};
  std::span<const dezova::GeoFeature> warnings{};  // the active ones; cameras inside severe ones are ringed
  bool stations_on = false;
  std::span<const dezova::StationObs> stations{};
  bool damage_on = false;
  const dezova::DamageAssessments* damage = nullptr;
  // The verification window's reports while it is open with a result.
  std::span<const dezova::VerificationStormReport> verification{};
  bool sounding_tool = false;
  std::span<const UpperAirStation> upper_air{};
  PointStrengths strength{};
};

struct PointOverlayView {
  ShapeList shapes;
  std::vector<HoverText> hovers;
};

PointOverlayView point_overlay_view(const PointOverlayInput& in);

// Colours of the point layers, shared with the popups that show the same
// records.
ShapeColour storm_report_colour(dezova::StormReportKind kind);
ShapeColour aqi_category_colour(std::uint8_t category);
// The surface wind when present, else the flight-level wind.
ShapeColour recon_wind_colour(const dezova::ReconObservation& obs);
ShapeColour damage_rating_colour(std::string_view rating);
// Blue at 0 °C and below, red from 38 °C; grey without a reading.
ShapeColour station_temperature_colour(std::optional<float> temp_c);

}  // namespace gustline
