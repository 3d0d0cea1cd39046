#pragma once
// What the frame's fetch starts remember between frames: when each feed was
// last asked for, the box it was asked for, the choices the layer panel makes
// for the gridded layers and what was last requested with them. One record
// beside the feed stores (which hold what came back); the starts themselves
// are app/frame/fetch_starts/.
//
// Every start stamps its instant (or box, or key) here before the request is
// handed over, so a failed fetch is retried on its schedule, never every frame.

#include <bit>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/grid_overlay_kind.hpp"
#include "app/render/ui_texture.hpp"
#include "app/tiles/blockage.hpp"
#include "base/channel.hpp"
#include "app/platform/instant.hpp"
#include "dezova/products/model_grid.hpp"

namespace gustline {

// A box of the view in degrees: west, south, east, north.
struct StartBox {
  double west = 0, south = 0, east = 0, north = 0;
  bool operator==(const StartBox&) const = default;
};

// The inputs of the last derived-layer computation: the scan's name, the
// echo-top threshold, the wanted mask and the freezing level in whole metres.
struct DerivedLayerKey {
  std::string scan;
  float etop_dbz = 0;
  std::uint8_t mask = 0;
  std::int32_t freezing_m = 0;
  bool operator==(const DerivedLayerKey& o) const {
    return scan == o.scan && std::bit_cast<std::uint32_t>(etop_dbz) == std::bit_cast<std::uint32_t>(o.etop_dbz) &&
           mask == o.mask && freezing_m == o.freezing_m;
  }
};

inline constexpr std::uint8_t kNeverRequested = 0xFF;
inline constexpr std::chrono::seconds kArchiveRetryDelay{30};

struct FetchStarts {
  // View feeds.
  std::optional<Instant> pireps_at, metars_at, webcams_at, wildfires_at, air_quality_at, station_cards_at,
      efield_page_at;
  std::optional<StartBox> metars_box, webcams_box, wildfires_box, air_quality_box, dot_cameras_box;
  std::optional<StartBox> damage_box;
  std::optional<std::chrono::year_month_day> damage_day;
  // The archive slot whose warnings (five-minute) and storm reports
  // (half-hour) the map shows; none: the live lists.
  std::optional<std::int64_t> warnings_slot_shown, storm_reports_slot_shown;
  // When an archive fetch of a slot ended without an answer: the slot is
  // asked for again once kArchiveRetryDelay has passed.
  std::optional<Instant> warnings_failed_at, storm_reports_failed_at;

  // Gridded layers: when each kind was last started.
  std::map<GridOverlayKind, Instant> grid_started_at;
  std::optional<StartBox> mosaic_bounds;
  // The short-range model of the contour field (the map's `contour_field`)
  // and of the convective parameters, with what the last start asked for.
  std::uint8_t meso_model = 0;
  std::uint8_t hrrr_param_last_field = 0, hrrr_param_last_model = kNeverRequested;
  std::optional<Instant> hrrr_param_at;
  bool cape_mixed_layer = false;
  std::uint8_t srh_depth_km = 3;
  std::uint8_t global_model = 0;
  std::uint16_t global_model_hour = 0;
  std::map<GridOverlayKind, std::pair<std::uint8_t, std::uint16_t>> global_model_requests;
  std::uint8_t model_diff_last_field = kNeverRequested;
  std::uint16_t model_diff_last_hour = 0;
  // The forecast hour scrubbed to (past the newest radar frame), and whether
  // that scrub switched the HRRR future radar on.
  std::uint8_t hrrr_hour = 0;
  bool hrrr_auto_on = false;
  std::map<GridOverlayKind, std::uint8_t> hrrr_hours_requests;
  std::uint16_t snow_analysis_window = 24;
  std::optional<std::uint16_t> snow_analysis_last;

  // Switched feeds.
  std::optional<StartBox> gauges_box;
  std::optional<Instant> gauges_at, recon_at, tropical_at, mping_at, fronts_at;
  // Tropical fetches that failed in a row since the last answer: the next
  // ask waits 30 s, doubling to the 900 s of a good answer.
  std::uint8_t tropical_failures = 0;
  std::uint8_t tropical_wind_radii = 0, tropical_wind_radii_kt = 0, tropical_storm_surge = 0;
  bool wind_upper_level = false;
  std::optional<Instant> wind_started_at;

  // Site layers.
  std::optional<std::string> level3_site;
  bool hrrr_requested = false;
  std::uint8_t hrrr_requested_hour = 0;
  std::optional<Instant> hrrr_at, storm_reports_at, aviation_at, tfr_at, spotters_at, probsevere_at, sensors_at,
      vad_at;
  // The beam-blockage image on show (what it was built for, where it lies)
  // and the last job started; the jobs answer on the channel (both ends kept).
  std::optional<BlockageResult> blockage_image;
  SharedUiTexture blockage_texture;  // the image on show as the toolkit draws it
  std::optional<std::pair<BlockageRequest, Instant>> blockage_started;
  std::shared_ptr<base::Channel<BlockageResult>> blockage_results = base::make_channel<BlockageResult>();

  // Quiet hours were in force at the previous frame.
  bool quiet_was_active = false;

  // Lightning: the last gridding and its grid.
  std::optional<Instant> glm_grid_at;
  std::optional<dezova::ModelGrid> glm_prev_grid;

  // Derived volume layers: the inputs of the computation last started.
  std::optional<DerivedLayerKey> derived_key;
};

}  // namespace gustline
