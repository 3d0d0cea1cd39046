#pragma once
// What one background layer fetch is asked for (`LayerRequest`, one kind per
// map layer) and what it answers (`LayerPayload`). The order of the
// alternatives is fixed: the index of a request kind or payload variant is
// its number, which the window and the tests name.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/tasks/plugin_runner.hpp"
#include "app/tasks/wildfire_layer.hpp"
#include "dezova/analysis/contours.hpp"
#include "dezova/analysis/mosaic.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/features/placefile.hpp"
#include "dezova/feeds/alerts/active_alerts.hpp"
#include "dezova/feeds/arcgis.hpp"
#include "dezova/feeds/aviation/aviation.hpp"
#include "dezova/feeds/aviation/flight_restrictions.hpp"
#include "dezova/feeds/cameras/cameras.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "dezova/feeds/observations.hpp"
#include "dezova/feeds/observations/air_quality.hpp"
#include "dezova/feeds/observations/efield.hpp"
#include "dezova/feeds/observations/nearest_station.hpp"
#include "dezova/feeds/outlooks/fronts.hpp"
#include "dezova/feeds/reports/damage_surveys.hpp"
#include "dezova/feeds/reports/mping.hpp"
#include "dezova/feeds/reports/spotters.hpp"
#include "dezova/feeds/reports/storm_reports.hpp"
#include "dezova/feeds/river/river.hpp"
#include "dezova/feeds/tropical/recon.hpp"
#include "dezova/feeds/tropical/tropical.hpp"
#include "dezova/products/level3/storm_cell.hpp"
#include "dezova/products/level3/wind_profile.hpp"
#include "dezova/products/model_grid.hpp"

namespace gustline {

// A plug-in run as the layer panel starts it; the name comes first and is
// what the payload names the result by.
struct PluginInvocation {
  std::string name;
  std::string command;
  std::vector<std::string> args;
  PluginView view;
  PluginLimits limits;
};

namespace layer_request {
// Boxes: dezova::LatLonBox is south, west, north, east; dezova::LonLatBox
// west, south, east, north. Points are latitude then longitude unless named.
struct ActiveAlerts {
  std::vector<dezova::AlertPoint> points;
};
struct MesoscaleDiscussions {};
struct WinterSeverity {
  std::uint8_t day = 1;
};
struct ExcessiveRainfall {
  std::uint8_t day = 1;
};
struct MpingReports {
  std::string key;
};
struct Pireps {
  dezova::LatLonBox box;
};
struct Recon {};
struct SpcOutlook {
  std::uint8_t category = 0;  // day 1 only, else 0
  std::uint8_t day = 1;
};
struct StormCells {
  std::string site;
};
struct Placefile {
  std::string source;
};
struct Mrms {
  std::string product;
  std::uint8_t overlay = 0;
};
struct StormReports {
  std::optional<std::int64_t> slot;  // half-hour slots since the epoch; none: live
};
struct Spotters {};
struct ProbSevere {};
struct Fronts {};
struct HrrrField {
  std::uint8_t hour = 0;
};
struct RegionalField {
  std::uint8_t layer_flag = 0;
  std::uint8_t model = 0;
  std::uint8_t overlay = 0;
  std::uint8_t helicity_km = 3;
};
struct HrrrProduct {
  std::uint8_t overlay = 0;
  std::uint8_t hour = 0;
};
struct GlobalField {
  std::uint16_t step_hours = 0;
  std::uint8_t overlay = 0;
  std::uint8_t field = 0;
  std::uint8_t model = 0;
};
struct ModelDifference {
  std::uint16_t step_hours = 0;
  std::uint8_t field = 0;
};
struct Level3Grid {
  std::string site;
  std::uint8_t overlay = 0;
};
struct FreezingLevels {
  double lon = 0;
  double lat = 0;
  std::string site;  // the radar asked for, named again by the answer
};
struct SnowAnalysis {
  std::uint16_t period_hours = 24;
};
struct SnowBands {};
struct NearestObservation {
  std::string site;
  double lat = 0;
  double lon = 0;
};
struct WindProfile {
  std::string site;
};
struct ArchivedWarnings {
  std::int64_t slot = 0;  // five-minute slots since the epoch
};
struct AviationHazards {};
struct FlightRestrictions {
  std::vector<std::string> known;
};
struct MetarTaf {
  dezova::LatLonBox box;
};
struct Plugin {
  PluginInvocation invocation;
};
struct Webcams {
  std::string windy_key;
  dezova::LonLatBox box;
};
struct Wildfires {
  dezova::LonLatBox box;
};
struct AirQuality {
  std::string airnow_key;
  dezova::LonLatBox box;
};
struct Stations {
  std::string tempest_token;
  std::string pws_key;
  std::string synoptic_token;
  dezova::LatLonBox box;
  double lat = 0;
  double lon = 0;
};
struct ElectricFieldPage {};
struct DotCameras {
  dezova::LonLatBox box;
};
struct FieldMill {
  std::string address;
};
struct DamageSurveys {
  dezova::LonLatBox box;
  std::chrono::year_month_day day;
};
struct Level3Mosaic {
  std::vector<std::string> sites;
};
struct RiverGauges {
  dezova::LatLonBox box;
};
struct Contours {
  std::uint8_t model = 0;
  std::uint8_t kind = 0;  // dezova::ContourKind
};
struct Tropical {
  std::uint8_t wind_radii = 0;     // non-zero: with the wind radii
  std::uint8_t wind_radii_kt = 0;  // which radii
  std::uint8_t storm_surge = 0;    // non-zero: with the peak storm surge
};
struct HrrrWind {
  std::uint8_t level = 0;  // 0: 10 m above ground; else 500 mb
  std::uint8_t hour = 0;
};
}  // namespace layer_request

using LayerRequest = std::variant<
    layer_request::ActiveAlerts, layer_request::MesoscaleDiscussions, layer_request::WinterSeverity,
    layer_request::ExcessiveRainfall, layer_request::MpingReports, layer_request::Pireps, layer_request::Recon,
    layer_request::SpcOutlook, layer_request::StormCells, layer_request::Placefile, layer_request::Mrms,
    layer_request::StormReports, layer_request::Spotters, layer_request::ProbSevere, layer_request::Fronts,
    layer_request::HrrrField, layer_request::RegionalField, layer_request::HrrrProduct,
    layer_request::GlobalField, layer_request::ModelDifference, layer_request::Level3Grid,
    layer_request::FreezingLevels, layer_request::SnowAnalysis, layer_request::SnowBands,
    layer_request::NearestObservation, layer_request::WindProfile, layer_request::ArchivedWarnings,
    layer_request::AviationHazards, layer_request::FlightRestrictions, layer_request::MetarTaf,
    layer_request::Plugin, layer_request::Webcams, layer_request::Wildfires, layer_request::AirQuality,
    layer_request::Stations, layer_request::ElectricFieldPage, layer_request::DotCameras,
    layer_request::FieldMill, layer_request::DamageSurveys, layer_request::Level3Mosaic,
    layer_request::RiverGauges, layer_request::Contours, layer_request::Tropical, layer_request::HrrrWind>;

inline constexpr std::size_t kLayerRequestKinds = 44;
static_assert(std::variant_size_v<LayerRequest> == kLayerRequestKinds);

namespace layer_payload {
using Features = std::vector<dezova::GeoFeature>;
struct Alerts {
  Features features;
};
struct Fronts {
  dezova::SurfaceAnalysis analysis;
};
struct SpcOutlook {
  Features features;
  std::uint8_t day = 1;
};
struct MesoscaleDiscussions {
  Features features;
};
struct WinterSeverity {
  Features features;
  std::uint8_t day = 1;
};
struct ExcessiveRainfall {
  Features features;
  std::uint8_t day = 1;
};
struct MpingReports {
  std::vector<dezova::MpingReport> reports;
};
struct Pireps {
  std::vector<dezova::PirepReport> reports;
};
struct Recon {
  std::vector<dezova::ReconObservation> observations;
};
struct StormCells {
  std::string site;
  std::vector<dezova::StormCell> cells;
};
struct Placefile {
  std::string source;  // the request's source, or the plug-in's name
  dezova::Placefile placefile;
};
// Which field a grid is tells the overlay byte, not the request.
struct Grid {
  dezova::ModelGrid grid;
  std::uint8_t overlay = 0;
};
struct ModelDifference {
  dezova::ModelGrid grid;
  std::string first_label;  // valid time "%d %H:%MZ" of each model
  std::string second_label;
};
struct FreezingLevels {
  double zero_c_m = 0;  // height of the 0 °C level
  double k253_m = 0;    // height of the 253 K level
  std::string site;     // the radar the request named
};
struct StormReports {
  std::optional<std::int64_t> slot;
  std::vector<dezova::StormReport> reports;
};
struct Spotters {
  std::vector<dezova::Spotter> spotters;
};
struct ProbSevere {
  Features features;
};
struct HrrrField {
  dezova::HrrrField field;
};
struct HrrrWind {
  std::unique_ptr<dezova::HrrrWindField> wind;
  std::uint8_t level = 0;
  std::uint8_t hour = 0;
};
struct NearestObservation {
  std::string site;
  std::variant<dezova::NwsStationObservations, std::string> result;  // or the error text
};
struct WindProfile {
  std::string site;  // the request's; a profile of another site than the pane's is dropped
  std::vector<dezova::level3::VwpLevel> levels;
  // The fetch's error: the page says it instead of waiting for a profile.
  std::optional<std::string> error;
};
struct ArchivedWarnings {
  std::int64_t slot = 0;
  Features features;
};
struct MetarTaf {
  std::vector<dezova::MetarObs> reports;  // METARs, then the buoys of the box
  dezova::TafMap tafs;
};
struct Webcams {
  std::vector<dezova::WebcamSite> sites;
};
struct Wildfires {
  WildfireLayer layer;
};
struct AirQuality {
  std::vector<dezova::AirQualityObs> rows;
};
struct Stations {
  std::vector<dezova::StationObs> readings;
};
struct ElectricFieldPage {
  dezova::PpefTable table;
};
struct DotCameras {
  std::vector<dezova::TrafficCamera> cameras;
};
struct FieldMill {
  std::optional<float> kv_per_m;
};
struct DamageSurveys {
  dezova::DamageAssessments surveys;
};
struct PluginFailed {
  std::string name;
  std::string error;
};
struct Level3Mosaic {
  dezova::RadarMosaic mosaic;  // its `sites` are those it holds
};
// A fetch that failed: what the feed shows is no longer current, and why.
struct LayerFailed {
  std::string feed;   // the feed's name, as the failure list gives it
  std::string error;
};
struct RiverGauges {
  std::vector<dezova::RiverGauge> gauges;
};
struct Contours {
  std::vector<dezova::ContourLine> lines;
  base::SysTime valid_time{};
  std::uint8_t kind = 0;
};
struct Tropical {
  dezova::TropicalProducts products;
};
struct AviationHazards {
  Features features;  // AIRMETs and SIGMETs, then the G-AIRMETs
};
struct FlightRestrictions {
  std::vector<dezova::TfrArea> restrictions;
  std::uint64_t pending = 0;  // restrictions listed but not yet fetched (beyond the per-call limit)
};
}  // namespace layer_payload

using LayerPayload = std::variant<
    layer_payload::Alerts, layer_payload::Fronts, layer_payload::SpcOutlook, layer_payload::MesoscaleDiscussions,
    layer_payload::WinterSeverity, layer_payload::ExcessiveRainfall, layer_payload::MpingReports,
    layer_payload::Pireps, layer_payload::Recon, layer_payload::StormCells, layer_payload::Placefile,
    layer_payload::Grid, layer_payload::ModelDifference, layer_payload::FreezingLevels,
    layer_payload::StormReports, layer_payload::Spotters, layer_payload::ProbSevere, layer_payload::HrrrField,
    layer_payload::HrrrWind, layer_payload::NearestObservation, layer_payload::WindProfile,
    layer_payload::ArchivedWarnings, layer_payload::MetarTaf, layer_payload::Webcams, layer_payload::Wildfires,
    layer_payload::AirQuality, layer_payload::Stations, layer_payload::ElectricFieldPage,
    layer_payload::DotCameras, layer_payload::FieldMill, layer_payload::DamageSurveys,
    layer_payload::PluginFailed, layer_payload::Level3Mosaic, layer_payload::RiverGauges,
    layer_payload::Contours, layer_payload::Tropical, layer_payload::AviationHazards,
    layer_payload::FlightRestrictions, layer_payload::LayerFailed>;

inline constexpr std::size_t kLayerPayloadVariants = 39;
static_assert(std::variant_size_v<LayerPayload> == kLayerPayloadVariants);

}  // namespace gustline
