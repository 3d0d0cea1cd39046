#pragma once
// The map's part of the application record: the panes and the view, the map
// tools, the layers each pane draws (radar build keys, tiles, labels, the
// satellite time), the radar data shared by the panes, the colour tables, the
// overlay mesh and the gridded overlays.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/gridded_layers.hpp"
#include "app/pane/label_register.hpp"
#include "app/pane/overlays/map_labels.hpp"
#include "app/pane/overlays/tool_overlays.hpp"
#include "app/pane/pane.hpp"
#include "app/pane/pane_tiles.hpp"
#include "app/pane/pane_vector_tiles.hpp"
#include "app/pane/radar_layer.hpp"
#include "app/pane/satellite_time.hpp"
#include "app/platform/gps.hpp"
#include "app/render/map_frame.hpp"
#include "app/render/palettes.hpp"
#include "app/render/uploads.hpp"
#include "app/settings/enums.hpp"
#include "app/settings/records.hpp"
#include "app/share/gpx.hpp"
#include "app/state/marker_icon_textures.hpp"
#include "app/state/placefile_icons.hpp"
#include "app/state/tile_pack.hpp"
#include "app/platform/instant.hpp"
#include "app/tasks/off_frame.hpp"
#include "app/tasks/radar_messages.hpp"
#include "app/tiles/lru_map.hpp"
#include "base/channel.hpp"
#include "base/fetch_backoff.hpp"
#include "dezova/features/geo_feature.hpp"
#include "dezova/features/placefile.hpp"

namespace dezova {
class DealiasReferences;
}  // namespace dezova

namespace gustline {

// What the overlay mesh is built from, seen by identity: the visible warning
// list and the placefile contents its items come from (held, so that no later
// list or file can take their addresses), the doubled zoom of the active pane
// and a fingerprint of the visible placefile items (their addresses,
// opacities and layers).
struct OverlayMeshKey {
  std::shared_ptr<const std::vector<dezova::GeoFeature>> warnings;
  std::vector<std::shared_ptr<const dezova::Placefile>> payloads;
  std::int32_t zoom2 = 0;
  std::uint64_t items = 0;
  bool operator==(const OverlayMeshKey&) const = default;
};

class LiveStreamCancel;
struct PanePaint;
struct RadarOverlayState;  // app/pane/overlays/radar_overlay_state.hpp

// The map overlays and panels with an on/off switch (OverlayKind, in the
// settings' enumerations); the settings key `overlays_on` names the
// switched-on ones.
inline constexpr std::size_t kOverlayKindCount = EnumNames<OverlayKind>::names.size();
inline constexpr const auto& kOverlayKindNames = EnumNames<OverlayKind>::names;
// Exact, case-sensitive.
std::optional<OverlayKind> overlay_kind_from_name(std::string_view name);

using OverlaySwitches = std::array<bool, kOverlayKindCount>;
inline bool& overlay_on(OverlaySwitches& s, OverlayKind k) {
  return s[static_cast<std::size_t>(k)];
}
inline bool overlay_on(const OverlaySwitches& s, OverlayKind k) {
  return s[static_cast<std::size_t>(k)];
}

inline constexpr std::size_t kVolumeCacheEntries = 30;

struct AppMapState {
  // Panes and view
  std::vector<Pane> panes;  // at least one
  std::size_t active_pane = 0;
  std::uint8_t spc_outlook_day = 0, spc_outlook_kind = 0, wssi_day = 0, ero_day = 0;
  // Layer options: the alert categories drawn (tornado, severe, flood,
  // winter, marine, other) and the storm cells' projected tracks and cones.
  std::array<bool, 6> alert_filter{true, true, true, true, true, true};
  bool scit_tracks = true, arrival_cones = false;
  OverlaySwitches overlays{};
  std::uint32_t max_texture_side = 0;
  bool gpu_wind = true;
  std::uint16_t rotation_track_minutes = 30;
  std::uint16_t mesh_window_minutes = 1440;
  std::array<float, 2> map_viewport_size{};  // the active pane as last laid out, points
  // Label and plot boxes of this frame's panes; the map area starts each frame.
  LabelRegister label_register;
  // A pane drew a pulsing warning outline this frame: the next frame is due
  // at the outline's next step, in these seconds.
  std::optional<double> warning_pulse_in;
  // The latest load of the colour tables (never null; empty tables until the first load).
  std::shared_ptr<const MomentColorTables> color_tables = std::make_shared<const MomentColorTables>();
  PaletteMap installed_palettes;

  // The offline tile pack of the view (app/frame/tile_pack).
  TilePackState tile_pack;
  // The placefiles' icon sheets as textures (app/frame/fetch_starts/placefile_layers).
  PlacefileIconTextures placefile_icons;

  // Map input and tools
  MapTool tool = MapTool::Interrogate;
  ContourField contour_field = ContourField::Off;
  std::optional<Instant> last_pinch_at;
  std::vector<DrawStroke> draw_strokes;
  Rgba draw_color{255, 255, 255, 255};
  std::vector<LonLat> zone_vertices;
  std::vector<PaneRect> map_overlay_rects;  // floating widgets over the map this frame
  // The top of the active pane's error line this frame: its chip stands above it.
  std::optional<float> pane_error_line_top;
  std::vector<LonLat> measure_points;  // at most 2
  std::vector<LonLat> section_points;  // at most 2
  bool chase_mode = false;
  std::optional<LonLat> chase_position;

  // GPS and chase (app/frame/gps_steps): the gpsd reader's end while it
  // runs, the newest fix, the chase log, the fix the radar was last chosen
  // for and the last pre-warm's site and start.
  std::optional<GpsReceiver> gps_fixes;
  std::optional<GpsPosition> gps_fix;
  std::optional<std::int64_t> gps_fix_unix;  // when gps_fix came
  // The position shown is not where the user is now: the fix is lost, gpsd
  // is gone or the reader was disconnected.
  bool gps_position_stale = false;
  ChaseTrack chase_track;
  std::optional<GpsPosition> last_followed_fix;
  std::optional<std::pair<std::string, Instant>> last_prewarm;
  // Marker icons as UI textures (app/frame/marker_icons): the cache by icon
  // name, the upload the shell sets once its GL context is current (none
  // without a window: nothing is loaded), and the GL names, which go with
  // the record while the context is still current.
  MarkerIconTextures marker_icon_textures;
  MarkerTextureUpload marker_texture_upload;
  std::vector<gl::Handle> marker_icon_handles;

  // Map layers: radar build keys by pane, the raster tiles of this frame,
  // the dealiasing references every pane shares, and the map frames handed to
  // the painter this frame (alive until the next frame starts).
  RadarBuildKeys radar_build_keys;
  RasterFrameState raster_frame;
  std::shared_ptr<dezova::DealiasReferences> dealias_references;
  std::vector<std::unique_ptr<PanePaint>> pane_paints;
  // The vector basemap's tiles (none before the window is built) and what of
  // them the renderer holds.
  std::optional<VectorTilePipeline> vector_tiles;
  VectorFrameState vector_frame;
  // The place labels of each pane's view, by pane index, for the label layer.
  std::vector<ViewLabels> view_labels;
  // Each pane's place labels laid out per tile at its zoom, by pane index.
  std::vector<PlaceLabelCache> place_labels;
  // The image time of the GOES basemaps and its background request.
  SatelliteTimeState satellite;

  // Radar data (app/frame/radar_intake.hpp): the radar-data channel, whose
  // sending end every radar task gets a clone of (both ends kept for the
  // record's life); the decoded volumes by key, shared by every pane and the
  // live stream; the loads started per pane and not answered yet; the keys
  // being fetched ahead; the live stream in flight; the newest scan time the
  // new-scan chime has seen.
  std::shared_ptr<RadarChannel> radar_messages = base::make_channel<RadarFetchMessage>();
  LruMap<std::string, radar_archive::SharedScan> volume_cache{kVolumeCacheEntries};
  std::map<std::size_t, PendingLoad> pending_loads;
  std::map<std::string, Instant, std::less<>> prefetching;  // key -> when asked
  // When each failing radar fetch (a volume by key, a day's listing, a
  // site's newest volume) may be asked again: no load starts before.
  base::FetchBackoff radar_backoff{"gustline::app"};
  std::optional<LiveStreamRecord> live_stream_of;
  std::optional<base::SysTime> last_chimed_scan;
  // The live stream's cancel cell (made by the first start; advancing it ends
  // the running stream) and when a stream last started.
  std::shared_ptr<LiveStreamCancel> live_stream_cancel;
  std::optional<Instant> live_stream_started;
  // Streams in a row that ended by themselves (a failed start, a bucket with
  // nothing) without an update: each doubles the wait before the next start.
  std::uint32_t live_stream_failures = 0;
  // The mesh of warning polygons and placefile shapes (app/frame/overlay_mesh.hpp),
  // what it was last asked for, whether the mesh held has triangles, and
  // whether a rebuilt mesh still waits to be handed to the renderer.
  OverlayGeometry overlay_mesh;
  OverlayMeshKey overlay_mesh_key;
  bool overlay_mesh_ready = false;
  bool overlay_mesh_upload = false;
  // The mesh being tessellated on the runtime for the generation, zoom and
  // items above.
  OffFrameJob<std::shared_ptr<const OverlayGeometry>> overlay_mesh_job;
  // Gridded overlays by field kind (app/frame/grid_overlays): an entry without
  // a record is a field switched on whose result has not arrived; the window
  // adds and removes entries as fields are switched. A record is shared, never
  // copied: a derived grid's is the one kept with its volume.
  std::map<GridOverlayKind, std::shared_ptr<const GridUpload>> grid_overlays;
  // Kinds whose record arrived since the renderer last had it, and kinds
  // whose entry went since: the first pane's map frame hands both over once,
  // so a field that does not change costs the renderer nothing per frame.
  std::set<GridOverlayKind> grid_overlays_fresh;
  std::set<GridOverlayKind> grid_overlays_dropped;
  // The time each held field is valid at (app/frame/grid_freshness), kept
  // and dropped with its entry; the epoch when its source gives none.
  std::map<GridOverlayKind, std::chrono::sys_time<std::chrono::nanoseconds>> grid_valid_times;
  // The stamp the GPU wind texture was last built for (one texture for every
  // pane), and the wind layer's frame time: seconds since the previous frame
  // with the Wind overlay on, at most 0.15.
  WindTextureKey wind_texture_key;
  float wind_dt = 0;
  std::optional<Instant> wind_frame_at;

  // The radar overlays' slots, alert latches, nowcast and wind particles
  // (made by the first pane frame), and the nowcast's lead time in minutes.
  std::shared_ptr<RadarOverlayState> radar_overlays;
  std::uint8_t nowcast_minutes = 30;
};

// Makes `tool` the map tool. The measuring line belongs to the Measure tool:
// it leaves with it, whatever ends the tool (Escape, another tool, the same
// tool again).
inline void set_map_tool(AppMapState& map, MapTool tool) {
  if (tool != MapTool::Measure) map.measure_points.clear();
  map.tool = tool;
}

// The pane tools and links act on.
inline Pane& active_pane(AppMapState& map) {
  return map.panes.at(map.active_pane);
}

}  // namespace gustline
