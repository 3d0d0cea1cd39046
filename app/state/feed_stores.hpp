#pragma once
// The feed and layer data of the application record that the frame's pass
// over finished layer results writes (app/frame/feed_results.hpp): one store
// per kind of result, the outlook slots, the two caches of archived lists by
// time slot, the placefile layers, the picture cache, the watched stations,
// the wind-profile history, the flight restrictions, the list of visible
// warning features, and the alert machinery's state (rules, seen warnings,
// followed cell, lightning cooldowns) with where its notifications, sounds
// and speech go.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/alerts/cell_tracking.hpp"
#include "app/alerts/feed_steps.hpp"
#include "app/alerts/lightning_alarm.hpp"
#include "app/alerts/rules.hpp"
#include "app/alerts/visible_overlays.hpp"
#include "app/cam/camera_player.hpp"
#include "app/image/image.hpp"
#include "app/pane/overlays/layer_feed.hpp"
#include "app/pictures/image_tasks.hpp"
#include "app/render/ui_texture.hpp"
#include "app/tiles/camera_still.hpp"
#include "app/tasks/layer_request.hpp"

namespace gustline {

using Features = std::vector<dezova::GeoFeature>;

// Archived lists kept per time slot; a slot the user scrubs back to is
// usually one of the last few asked for.
inline constexpr std::size_t kArchiveCacheEntries = 32;
inline constexpr std::size_t kStationHistoryLength = 720;
inline constexpr std::size_t kWindProfileHistoryLength = 24;
// The first selector byte of the HRRR wind layer that means "off".
inline constexpr std::uint8_t kHrrrWindOff = 2;

// One placefile or plug-in source of the settings, in the order they were
// added: its key (the placefile's URL, or "plugin:" and the plug-in's name),
// the last content, the last failure, when its last fetch or run started and
// when its last answer came, and its switch as the settings have it.
struct PlacefileLayer {
  std::string key;
  // Replaced whole by each answer, never changed in place.
  std::shared_ptr<const dezova::Placefile> payload;
  bool loaded = false;
  std::optional<std::string> error;
  std::optional<std::chrono::steady_clock::time_point> result_at;
  std::optional<std::chrono::steady_clock::time_point> started_at;
  bool enabled = false;
};

// One sample of a watched station: the reading, the electric field at the
// station when one was known, and when it arrived.
struct StationSample {
  dezova::StationObs reading;
  std::optional<float> efield_kv_per_m;
  base::SysTime at{};
};
struct WatchedStation {
  std::string key;  // "<source label>:<station id>"
  dezova::StationObs reading;
  // Where the station stands east-west: the electric-field page is read at
  // this longitude.
  double lon = 0;
  std::deque<StationSample> history;  // oldest first, at most 720

  // Its card: open until the window is closed, with the nearest camera,
  // attached once and kept for the card's life, and that camera's picture.
  // Cards of one still address hold one picture, released with the last.
  bool open = true;
  std::string camera_name, camera_label;
  std::optional<CameraPlayer> camera_stream;
  std::optional<std::string> camera_still_url;
  SharedUiTexture texture;
  std::uint64_t uploaded_frame = 0;
};

struct WindProfileSample {
  std::vector<dezova::level3::VwpLevel> levels;
  base::SysTime at{};
};

struct FreezingLevelsAt {
  std::string site;
  double zero_c_m = 0;
  double k253_m = 0;
};

struct NearestObservationAt {
  std::string site;
  std::variant<dezova::NwsStationObservations, std::string> result;
};

// Where the alert machinery's output goes; empty members do nothing (a record
// built by hand in a test). Construction fills them with the dispatcher, the
// sound player, the speech queue and the terminal bell. The notification and
// the speech take the settings they read from their caller, so no output
// holds the record.
struct AlertOutputs {
  std::function<void(const Settings&, const std::string& title, const std::string& body, bool urgent)> notify;
  PlaySound play_sound;
  std::function<void(const Settings&, const std::string& text)> speak;
  std::function<void()> bell;
};

// The outputs bound to the settings of one pass of the alert steps, which
// must not outlive them (empty stays empty).
inline Notify bound_notify(const AlertOutputs& out, const Settings& settings) {
  if (!out.notify) return {};
  return [&out, &settings](const std::string& title, const std::string& body, bool urgent) {
    out.notify(settings, title, body, urgent);
  };
}
inline std::function<void(const std::string&)> bound_speak(const AlertOutputs& out,
                                                           const Settings& settings) {
  if (!out.speak) return {};
  return [&out, &settings](const std::string& text) { out.speak(settings, text); };
}

struct FeedStores {
  // The feeds a layer draws from, each answer handed over whole
  // (`LayerFeed`): their layer and the other readers (the click cascade,
  // the cards, the click search, the point windows) see the same answer.
  LayerFeed<dezova::SurfaceAnalysis> fronts;
  LayerFeed<Features> discussions, probsevere, aviation_hazards;
  LayerFeed<std::vector<dezova::MpingReport>> mping;
  LayerFeed<std::vector<dezova::PirepReport>> pireps;
  LayerFeed<std::vector<dezova::ReconObservation>> recon;
  LayerFeed<std::vector<dezova::StormReport>> storm_reports;  // the live list
  LayerFeed<std::vector<dezova::Spotter>> spotters;
  LayerFeed<layer_payload::MetarTaf> station_reports;  // the METARs with their TAFs
  LayerFeed<std::vector<dezova::WebcamSite>> webcams;
  LayerFeed<WildfireLayer> wildfires;
  LayerFeed<std::vector<dezova::AirQualityObs>> air_quality;
  LayerFeed<std::vector<dezova::StationObs>> station_readings;
  LayerFeed<dezova::PpefTable> efield_page;
  LayerFeed<std::vector<dezova::TrafficCamera>> dot_cameras;
  LayerFeed<dezova::DamageAssessments> damage;
  LayerFeed<std::vector<dezova::RiverGauge>> river_gauges;
  LayerFeed<dezova::TropicalProducts> tropical;
  // The fetch start drops it on a new field.
  LayerFeed<layer_payload::Contours> contours;

  std::array<Features, 8> outlook_slots;  // by outlook day from day 1
  Features winter_severity, excessive_rainfall;
  std::optional<FreezingLevelsAt> freezing_levels;
  TimeKeyedCache<std::vector<dezova::StormReport>, std::int64_t> archived_storm_reports{kArchiveCacheEntries};
  std::optional<std::int64_t> storm_reports_pending;  // the slot the frame asked for
  TimeKeyedCache<Features, std::int64_t> archived_warnings{kArchiveCacheEntries};
  std::optional<std::int64_t> archived_warnings_pending;
  // The newest HRRR field's run and the time it is valid for.
  std::optional<base::SysTime> hrrr_run_time, hrrr_valid_time;
  // Level and forecast hour of the HRRR wind layer (level 2: off), when the
  // last wind fetch started, and a count of installed wind fields.
  std::array<std::uint8_t, 2> hrrr_wind_selector{kHrrrWindOff, 0};
  std::optional<std::chrono::steady_clock::time_point> wind_fetch_started;
  std::optional<NearestObservationAt> nearest_observation;
  std::optional<std::string> wind_profile_site;
  std::deque<WindProfileSample> wind_profiles;  // oldest first
  std::vector<dezova::level3::VwpLevel> wind_profile;
  // The site's last answer came (with no usable profile, the page says so
  // rather than "Loading"), and the error of that answer when it failed.
  bool wind_profile_answered = false;
  std::optional<std::string> wind_profile_error;
  std::map<std::string, std::shared_ptr<const RgbaImage>, std::less<>> pictures;
  std::vector<WatchedStation> watched_stations;  // the open station cards, in opening order
  // The stills of the cards' cameras, (address, picture), made on first use.
  std::shared_ptr<base::Channel<CameraStill>> camera_still_channel;
  // The picture keys of the map's cards ("cam:", "dat:") asked for this run:
  // a key is fetched once, whatever comes of it; what arrived is in `pictures`.
  std::set<std::string, std::less<>> pictures_asked;
  std::shared_ptr<ImageChannel> picture_results = base::make_channel<ImageMessage>();
  std::map<std::string, SharedUiTexture, std::less<>> picture_textures;  // "pficon:" and the key
  std::map<std::string, std::string, std::less<>> picture_failures;    // why a key's picture will not come
  std::optional<float> field_mill_kv_per_m;
  std::vector<PlacefileLayer> placefile_layers;
  std::vector<std::string> mosaic_sites;
  std::chrono::sys_time<std::chrono::nanoseconds> mosaic_oldest{};  // the epoch: not known
  std::map<std::string, dezova::GeoFeature> flight_restrictions;
  std::uint64_t tfr_pending = 0;  // the last restriction answer left this many unfetched: ask again soon
  // What the map draws its warning and outlook polygons from, replaced whole
  // after every frame that applied a result (never null): a new list is seen
  // by its address.
  std::shared_ptr<const Features> visible_warnings = std::make_shared<const Features>();
  // The strengths they were drawn at: a feed turning stale or current redraws them.
  OverlayStrengths visible_strengths{};

  RuleState rules;
  bool warnings_primed = false;  // the first alerts list only fills the seen set
  CellTrackState cells;
  LightningCooldowns lightning_cooldowns;
  AlertOutputs outputs;
};

}  // namespace gustline
