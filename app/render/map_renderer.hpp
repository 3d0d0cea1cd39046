#pragma once
// The one GPU object behind every map view: the four map pipelines, the
// caches shared by all views (raster tiles, vector meshes, gridded fields, the
// overlay mesh) and each view's own camera, buffers, radar layer and draw lists.
// Everything here needs the GL context it was made in to be current.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "app/render/gl_handle.hpp"
#include "app/render/grid_draw_order.hpp"
#include "app/render/map_frame.hpp"
#include "app/render/radar_cover.hpp"
#include "base/result.hpp"

namespace gustline {

enum class TargetFormat : std::uint8_t { rgba8_srgb, rgba8_unorm };

inline constexpr std::size_t kTileQuadCapacity = 512;
inline constexpr std::size_t kTileVertexCapacity = kTileQuadCapacity * 6;  // 3,072 vertices, 49,152 bytes

struct TileTexture {
  gl::Handle tex;  // "tile_tex"; drawn through the shared tile sampler
};

struct GpuMesh {
  gl::Handle vbuf, ibuf;
  std::uint32_t index_count = 0;
};

struct GridLayer {
  gl::Handle vbuf;     // "mrms_vbuf", six quad vertices
  gl::Handle uniform;  // "mrms_uniform", the Mrms record; opacity rewritten every frame
  gl::Handle tex;      // "mrms_tex"
  gl::Handle lut;      // "mrms_lut"
  std::uint64_t id = 0;  // the `GridUpload::id` it was made from
};

// Layers of named grids a kind keeps besides the one shown: a loop's frames
// each bring their own derived grid, and stepping back onto one shows it
// without a texture upload.
inline constexpr std::size_t kKeptGridLayers = 16;

struct RadarLayer {
  gl::Handle uniform;      // "radar_uniform", never written after creation
  gl::Handle sweep;        // "sweep_tex"
  gl::Handle lut;          // "radar_lut"
  gl::Handle precip_flag;  // "radar_precip_flag"
  // The `radar_cover` quads, kept besides on the CPU to weigh them against
  // `whole`, the `radar_whole_quad`, in each view.
  gl::Handle cover, whole;
  std::vector<RadarCoverVertex> cover_vertices, whole_vertices;
  std::uint8_t look = 0;   // `radar_look` of its record
};

// Which radar program draws a record: smoothed 1, storm-relative 2, tinted 4.
std::uint8_t radar_look(const Radar& radar);
inline constexpr std::size_t kRadarLooks = 8;

struct ViewResources {
  gl::Handle camera_buf;
  Camera camera;  // what `camera_buf` holds
  gl::Handle tile_vbuf;
  std::optional<RadarLayer> radar;
  // A radar layer handed over by its key alone and not built yet: built
  // when the view's layers are drawn, never when a picture shows them.
  std::shared_ptr<const std::function<RadarUpload()>> pending_radar;
  std::vector<TileKey> tile_draws;  // quad i uses vertices 6i .. 6i + 5
  std::vector<VectorTileKey> vector_draws;
  std::vector<GridOverlayKind> grid_draws;
  bool vector_above_tiles = false;
  bool draw_radar = false;
  bool draw_overlay = false;
};

struct WindGpu;

// One state of the caches every view draws from (tiles, vector meshes,
// fields, the overlay mesh, the wind grid): a preparation that changes one
// starts a new state, and a picture keeps the state it was drawn from,
// which keeps it alive, so another view's upload is seen by identity.
struct SharedMapContent {};
using SharedMapContentRef = std::shared_ptr<const SharedMapContent>;

// A picture of a view's map layers, in the window's colour encoding.
struct LayerPicture {
  gl::Handle colour;
  gl::Handle fbo;
  std::uint32_t width = 0, height = 0;  // pixels
  std::uint64_t key = 0;                // `map_view_key` of what it shows
  SharedMapContentRef content;          // the shared caches' state it was drawn from
  std::uint64_t radar = 0;              // `RadarUpload::picture_key` of its radar layer
  std::uint64_t grids = 0;              // `shown_grid_stamp` of its named grid layers
  std::uint64_t used = 0;               // the renderer's paint count when last shown
  // The world box (x0, y0, x1, y1) holding every pixel its radar layer
  // coloured; x0 > x1 when it coloured none. Two pictures of one view that
  // differ only by their radar layer differ nowhere else.
  std::array<float, 4> radar_box{1, 1, 0, 0};
  // The renderer's `layer_draws` when it was drawn: which drawing of the
  // view it holds, so a window kept with it knows it by this alone.
  std::uint64_t serial = 0;
  bool drawn = false;
};

// A view's map layers kept in a texture of their own: drawn again only when
// what they show changed, otherwise copied onto the window as they stand,
// so an idle frame costs a copy, not the whole map. While a loop plays, the
// pictures of its other frames are kept besides (`held`): stepping onto a
// frame shown before makes its picture the one shown, nothing is drawn.
struct LayerCache : LayerPicture {
  std::vector<LayerPicture> held;
};

// Bytes of held loop pictures over every view: beyond it a view draws its
// new frames into the pictures it holds already.
inline constexpr std::size_t kHeldPictureBytes = std::size_t{96} << 20;
// Pictures one view keeps at most (the one shown included).
inline constexpr std::uint8_t kMostViewPictures = 16;

// The window's clear colour (12, 12, 12 at alpha 180, premultiplied), which
// the cached layers are drawn over as the window's own pixels were.
inline constexpr float kWindowClearAlpha = 180.0f / 255.0f;
inline constexpr float kWindowClearGrey = 12.0f / 255.0f * kWindowClearAlpha;

class MapRenderer {
 public:
  MapRenderer();
  MapRenderer(MapRenderer&&) noexcept;
  MapRenderer& operator=(MapRenderer&&) noexcept;
  ~MapRenderer();

  std::unordered_map<TileKey, TileTexture> tile_textures;
  std::unordered_map<VectorTileKey, GpuMesh> vector_meshes;
  std::map<GridOverlayKind, GridLayer> grid_layers;
  // Layers of named grids not shown now, newest last (at most
  // kKeptGridLayers a kind); one handed over again comes back from here.
  std::map<GridOverlayKind, std::vector<GridLayer>> kept_grid_layers;
  // Grid textures made (a layer of a grid the renderer did not hold).
  std::uint64_t grid_layer_uploads = 0;
  // Radar layers made (each a texture upload).
  std::uint64_t radar_layer_uploads = 0;
  std::map<std::int32_t, ViewResources> views;
  std::optional<GpuMesh> overlay_mesh;
  gl::Handle tile_pipeline, radar_pipeline, overlay_pipeline, mrms_pipeline;
  // The radar program of each look, built when a layer first needs it;
  // `radar_pipeline` draws every look together and stands for a missing one.
  std::array<gl::Handle, kRadarLooks> radar_looks;
  gl::Handle vertex_array;  // GL core draws need one bound; attributes are set per draw
  gl::Handle tile_sampler;
  std::unique_ptr<WindGpu> wind;
  TargetFormat target_format = TargetFormat::rgba8_srgb;
  std::map<std::int32_t, LayerCache> layer_caches;
  SharedMapContentRef shared_content;  // the state of the caches every view draws from
  // Layer pictures drawn (a view's layers painted into its picture), and
  // paints of a view from its pictures: what a frame cost, for the tests.
  std::uint64_t layer_draws = 0;
  std::uint64_t view_paints = 0;
  // How sweeps are drawn: over their cover or as one quad over the whole
  // range, whichever costs fewer fragments in the view, or always one of the
  // two (the peers of tests and benchmarks; both draw the same pixels).
  enum class RadarQuads : std::uint8_t { cheaper, whole, cover };
  RadarQuads radar_quads = RadarQuads::cheaper;
};

// A cache every view draws from changed: every picture is drawn again.
void note_shared_content_change(MapRenderer& renderer);

// Compiles the map shaders and builds the pipelines for a target format. Fails
// only when the GL driver refuses a shader (its log is the error text).
base::Result<MapRenderer> build_map_renderer(TargetFormat target_format);

// Applies one frame to the caches and to the frame's view. Uploads whose byte
// counts disagree with their sizes are refused (logged, not drawn).
void prepare_map_frame(MapRenderer& renderer, const MapFrame& frame);

// Draws one view into the bound framebuffer (its viewport set by the caller),
// in the fixed stacking order. A view never prepared draws nothing.
void paint_map_view(const MapRenderer& renderer, std::int32_t view_id);

// The window's per-pane preparation: the map frame, then the wind layer.
void prepare_map_callback(MapRenderer& renderer, const MapFrame& frame);

// The frame changes what every view draws from: raster tiles, vector
// meshes, gridded fields, the overlay mesh or the wind grid. A named grid
// (`GridUpload::id`) is not such a change: a picture records the named grids
// it shows (`shown_grid_stamp`) and stands while the view shows the same.
bool map_frame_changes_shared(const MapFrame& frame);
// A hash of the named grids the frame's view shows, as they will stand once
// the frame is prepared (its uploads over the layers held); 0 for none.
std::uint64_t shown_grid_stamp(const MapRenderer& renderer, const MapFrame& frame);
// What a view's layers show at that pixel size: the camera, the drawn tile,
// vector and grid lists with their opacities, and the view's flags.
std::uint64_t map_view_key(const MapFrame& frame, std::uint32_t width, std::uint32_t height);
// The view's cached layers cannot stand for this frame: it brings the
// moving wind or a radar layer no picture of the view shows, changes a
// shared cache, or shows something else than the picture (another key or
// size, or older shared caches).
bool layers_need_redraw(const MapRenderer& renderer, const MapFrame& frame, std::uint32_t width,
                        std::uint32_t height);
// The view shows other pixels than its picture on screen: its layers are
// drawn again, or the frame brings a radar layer whose picture is held.
bool layer_picture_changes(const MapRenderer& renderer, const MapFrame& frame, std::uint32_t width,
                           std::uint32_t height);
// A box of pixels from the bottom left of a framebuffer or view.
struct PixelBox {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelBox&) const = default;
};
// Where those pixels may differ, in pixels from the view's bottom left: none
// when the picture on screen stands; for a step onto a held picture that
// differs from the one on screen only by its radar layer (a loop's next
// frame), the box of both radar layers' pixels, so the window paints again
// only that; else the whole view.
std::optional<PixelBox> layer_picture_change(const MapRenderer& renderer, const MapFrame& frame,
                                             std::uint32_t width, std::uint32_t height);
// The `serial` of the view's picture that shows the frame, shown or held; 0
// when none does (the layers are drawn for it).
std::uint64_t layer_picture_serial(const MapRenderer& renderer, const MapFrame& frame, std::uint32_t width,
                                   std::uint32_t height);
// The frame prepared and its picture made the one shown, nothing drawn or
// copied: for a frame whose pane the window did not paint, its pixels on
// screen already (from a kept picture of the window, or the same as the
// last). A frame no picture shows is only prepared.
void show_layer_picture(MapRenderer& renderer, const MapFrame& frame, std::uint32_t width, std::uint32_t height);
// The next paint of the view (of every view when none is named) draws its
// layers again whatever changed: for measurements of a frame that redraws.
// A loop's other pictures stay.
void force_layer_redraw(MapRenderer& renderer, std::optional<std::int32_t> view_id = std::nullopt);
// After `prepare_map_callback`: draws the view's layers into its texture when
// `layers_need_redraw`, then copies the texture onto the bound framebuffer
// at (x, y) (pixels from the bottom left), only inside `clip` (x, y, width,
// height in the same pixels) when one is given. Leaves the scissor test off
// without a clip, on with the clip's box with one.
void paint_map_view_cached(MapRenderer& renderer, const MapFrame& frame, std::int32_t x, std::int32_t y,
                           std::uint32_t width, std::uint32_t height, std::optional<PixelBox> clip = std::nullopt);

// Draws a tiny radar layer of each look, `layers` times over, through
// the pane's own path (a picture of the bound framebuffer's encoding, copied
// onto it at the bottom left corner), and forgets it: a software rasteriser
// compiles the fragment code a sweep's draw needs at its first draws, 40-130
// ms each, and would otherwise do it on a frame the user waits for (the
// first sweep, the first switch of moment or tilt). The tiny sweep has the
// edges of no power of two, as real sweeps have, since that is part of what
// the compiled code is kept by; so has the picture, whose copy onto the
// framebuffer is compiled too. The rasteriser compiles once more at a look's
// fifth layer (some 25 ms): kWarmRadarLayers of them cover that, one covers
// a first sweep. Leaves the bound framebuffer and the viewport as they were.
inline constexpr int kWarmRadarLayers = 5;
void warm_radar_draws(MapRenderer& renderer, std::span<const std::uint8_t> looks, int layers = kWarmRadarLayers);

// The six vertices of a quad (x0, y0)-(x1, y1) as two triangles.
std::array<float, 12> quad_vertices(const std::array<float, 4>& quad);

}  // namespace gustline
