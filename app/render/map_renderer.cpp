/*
 * Keeps the map's OpenGL objects and draws a view from them in two steps. prepare_map_frame
 * applies a frame's uploads and removals to the shared caches and records the view's draw lists;
 * paint_map_view then draws those lists in a fixed layer order. paint_map_view_cached puts a
 * picture cache in front of the painting: it draws into a texture when no stored picture matches
 * the frame, and copies that texture to the target. A picture matches by view key, shared content,
 * radar key and grid stamp, so whatever alters the pixels must reach one of these. Calls need the
 * GL context current, and a frame must be prepared before it is painted.
 */
#include "app/render/map_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "app/render/gl.hpp"
#include "app/render/radar_cover.hpp"
#include "app/render/shader_sources.hpp"
#include "app/render/wind_gpu.hpp"
#include "base/log.hpp"
#include "base/numeric.hpp"

namespace gustline {

namespace {

constexpr std::string_view kMapRendererLog = "gustline::render";

// Uniform binding points: the camera, then the layer's own record.
constexpr GLuint kCameraBinding = 0;
// Radar and gridded fields share this binding point, so each draw binds its own uniform buffer
// here first.
constexpr GLuint kLayerBinding = 1;

enum class VertexLayout { tile, quad, color };

// The defines go in front of both sources, so that #if tests in the common part and in the layer's
// own shader see them. The Camera block is bound here for every map program.
base::Result<gl::Handle> map_program(const char* file, const char* label, std::string_view defines = {}) {
  std::string source(defines);
  source += shader_source("map_common.glsl");
  source += shader_source(file);
  auto program = gl::make_program(label, source, "VERTEX", "FRAGMENT");
  if (!program) return program;
  gl::bind_block(*program, "Camera", kCameraBinding);
  return program;
}

// Points the bound vertex array at `vbuf`. One vertex array serves all layouts, so each case has
// to set whatever an earlier layout may have left behind. Strides and offsets repeat the vertex
// structs: 16 bytes for TileVertex, 24 for ColorVertex, with the second attribute 8 bytes in.
void set_vertices(GLuint vbuf, VertexLayout layout) {
  glBindBuffer(GL_ARRAY_BUFFER, vbuf);
  switch (layout) {
    case VertexLayout::tile:
      glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(0));
      glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void*>(8));
      glEnableVertexAttribArray(0);
      glEnableVertexAttribArray(1);
      break;
    case VertexLayout::quad:
      glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, reinterpret_cast<const void*>(0));
      glEnableVertexAttribArray(0);
      // Quads carry no second attribute; left enabled, it would go on reading the buffer of the
      // layer drawn before.
      glDisableVertexAttribArray(1);
      break;
    case VertexLayout::color:
      glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(0));
      glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(8));
      glEnableVertexAttribArray(0);
      glEnableVertexAttribArray(1);
      break;
  }
}

// colour = src * src.a + dst * (1 - src.a); alpha = src.a + dst.a * (1 - src.a).
void straight_alpha_blend() {
  glEnable(GL_BLEND);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// A sampler object overrides the filters of the texture in its unit. The default of 0 removes one,
// so the texture's own filters apply, which integer textures need because they cannot be filtered
// linearly.
void bind_texture(GLuint unit, GLenum target, GLuint tex, GLuint sampler = 0) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(target, tex);
  glBindSampler(unit, sampler);
}

// Takes 64-bit sizes so that wider values are compared without truncation; a zero edge is refused
// as well.
bool fits_edge(std::uint64_t w, std::uint64_t h) {
  const std::uint64_t max = gl::max_texture_edge();
  return w >= 1 && h >= 1 && w <= max && h <= max;
}

bool indices_fit(std::size_t vertex_count, const std::vector<std::uint32_t>& indices) {
  return std::all_of(indices.begin(), indices.end(), [&](std::uint32_t i) { return i < vertex_count; });
}

// Meshes without indices are never stored; ones naming missing vertices are refused.
std::optional<GpuMesh> make_mesh(const std::vector<ColorVertex>& vertices,
                                 const std::vector<std::uint32_t>& indices, const char* what) {
  if (indices.empty() || vertices.empty()) return std::nullopt;
  // An index past the vertices would make the GPU read outside the vertex buffer, and the count
  // has to fit the 32-bit index_count.
  if (!indices_fit(vertices.size(), indices) || indices.size() > std::numeric_limits<std::uint32_t>::max()) {
    base::log_warn(kMapRendererLog, "{} refused: an index names a vertex past the {} given", what,
                   vertices.size());
    return std::nullopt;
  }
  GpuMesh mesh;
  mesh.vbuf = gl::make_buffer(GL_ARRAY_BUFFER, std::span<const ColorVertex>(vertices));
  mesh.ibuf = gl::make_buffer(GL_ELEMENT_ARRAY_BUFFER, std::span<const std::uint32_t>(indices));
  mesh.index_count = static_cast<std::uint32_t>(indices.size());
  return mesh;
}

// Expects the program, its uniform blocks and the vertex array to be bound by the caller. The
// index buffer binding is part of the vertex array's state, so it is set again for each mesh.
void draw_mesh(const GpuMesh& mesh) {
  set_vertices(mesh.vbuf.id(), VertexLayout::color);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibuf.id());
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh.index_count), GL_UNSIGNED_INT, nullptr);
}

std::optional<GridLayer> make_grid_layer(const GridUpload& up) {
  // The code count must match the texture size, or the upload would read past the vector. The
  // sizes in the uniform record must match too, since the record and the texture describe the same
  // grid.
  if (!fits_edge(up.nx, up.ny) || up.codes.size() != std::uint64_t{up.nx} * up.ny ||
      up.mrms.nx != static_cast<float>(up.nx) || up.mrms.ny != static_cast<float>(up.ny)) {
    base::log_warn(kMapRendererLog, "grid upload of {} refused: {} codes for {} x {} cells (record {} x {})",
                   display_grid_overlay_kind(up.kind), up.codes.size(), up.nx, up.ny, up.mrms.nx, up.mrms.ny);
    return std::nullopt;
  }
  GridLayer layer;
  // GL_R8UI keeps the codes as whole numbers, so the shader can use them as table indices without
  // rounding.
  layer.tex = gl::make_texture_2d(GL_R8UI, up.nx, up.ny, GL_RED_INTEGER, GL_UNSIGNED_BYTE, up.codes.data());
  // Dynamic, because prepare_map_frame rewrites the opacity inside this buffer for each frame that
  // shows the kind.
  layer.uniform = gl::make_buffer(GL_UNIFORM_BUFFER, sizeof(Mrms), &up.mrms, GL_DYNAMIC_DRAW);
  // The sRGB format makes the GPU decode the table's colours to linear light when they are read;
  // alpha stays linear.
  layer.lut = gl::make_texture_2d(GL_SRGB8_ALPHA8, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, up.lut.data());
  const auto v = quad_vertices(up.quad);
  layer.vbuf = gl::make_buffer(GL_ARRAY_BUFFER, sizeof v, v.data(), GL_STATIC_DRAW);
  layer.id = up.id;
  return layer;
}

// The layer of `up` made the one its kind shows: a named grid the kind
// holds (shown or kept) without a new texture, else a new layer; the layer
// it replaces is kept when it is named.
void show_grid_layer(MapRenderer& r, const GridUpload& up) {
  auto& kept = r.kept_grid_layers[up.kind];
  const auto shown = r.grid_layers.find(up.kind);
  // An id of 0 marks an unnamed grid, which cannot be recognised again and is therefore uploaded
  // each time. A named grid already on show needs no work.
  if (up.id != 0 && shown != r.grid_layers.end() && shown->second.id == up.id) return;
  std::optional<GridLayer> layer;
  if (up.id != 0) {
    const auto it = std::ranges::find(kept, up.id, &GridLayer::id);
    if (it != kept.end()) {
      layer = std::move(*it);
      kept.erase(it);
    }
  }
  if (!layer) {
    layer = make_grid_layer(up);
    // A refused upload leaves the layer shown so far in place.
    if (!layer) return;
    ++r.grid_layer_uploads;
  }
  if (shown != r.grid_layers.end()) {
    // Layers join the kept list at its back when they are replaced, so the front holds those
    // replaced longest ago. An unnamed layer is dropped here, since no later upload could ask for
    // it.
    if (shown->second.id != 0) kept.push_back(std::move(shown->second));
    shown->second = std::move(*layer);
  } else {
    r.grid_layers.emplace(up.kind, std::move(*layer));
  }
  // Trims from the front, so the layers replaced most recently survive.
  if (kept.size() > kKeptGridLayers) kept.erase(kept.begin(), kept.end() - kKeptGridLayers);
}

// Each bit of `look` switches one shader feature on, in the bit order radar_look uses: look 5
// defines RADAR_SMOOTH and RADAR_TINT. The texture units set here are those paint_map_view binds
// for the sweep, the colour table and the precipitation flags.
base::Result<gl::Handle> radar_program(std::uint8_t look) {
  std::string defines;
  if (look & 1) defines += "#define RADAR_SMOOTH\n";
  if (look & 2) defines += "#define RADAR_SRV\n";
  if (look & 4) defines += "#define RADAR_TINT\n";
  auto radar = map_program("radar.glsl", "../shaders/radar.glsl", defines);
  if (!radar) return radar;
  gl::bind_block(*radar, "Radar", kLayerBinding);
  gl::bind_sampler_unit(*radar, "sweep_tex", 1);
  gl::bind_sampler_unit(*radar, "lut_tex", 2);
  gl::bind_sampler_unit(*radar, "precip_flag_tex", 3);
  return radar;
}

// Checks the sweep's size against its uniform record, then creates the layer's objects. The
// texture has one row per azimuth bin and one column per gate. The vertices of the whole quad and
// of the cover are also kept on the CPU, where paint_map_view compares their areas and
// drawn_radar_box measures the cover.
std::optional<RadarLayer> make_radar_layer(const RadarUpload& up) {
  const Radar& r = up.radar;
  if (!fits_edge(up.gates, up.rows) || up.codes.size() != std::uint64_t{up.rows} * up.gates ||
      r.gate_count != static_cast<float>(up.gates) || r.az_bins != static_cast<float>(up.rows)) {
    base::log_warn(kMapRendererLog, "radar upload refused: {} codes for {} rows x {} gates (record {} x {})",
                   up.codes.size(), up.rows, up.gates, r.az_bins, r.gate_count);
    return std::nullopt;
  }
  RadarLayer layer;
  layer.sweep =
      gl::make_texture_2d(GL_R8UI, up.gates, up.rows, GL_RED_INTEGER, GL_UNSIGNED_BYTE, up.codes.data());
  layer.uniform = gl::make_buffer(GL_UNIFORM_BUFFER, sizeof(Radar), &r, GL_STATIC_DRAW);
  layer.look = radar_look(r);
  layer.whole_vertices = radar_whole_quad(up);
  layer.whole = gl::make_buffer(GL_ARRAY_BUFFER, std::span<const RadarCoverVertex>(layer.whole_vertices));
  layer.cover_vertices = radar_cover(up);
  // An empty cover means that nothing would be coloured. The layer is still valid, but has no
  // cover buffer, and paint_map_view skips it.
  if (!layer.cover_vertices.empty())
    layer.cover = gl::make_buffer(GL_ARRAY_BUFFER, std::span<const RadarCoverVertex>(layer.cover_vertices));
  layer.lut = gl::make_texture_2d(GL_SRGB8_ALPHA8, 256, 3, GL_RGBA, GL_UNSIGNED_BYTE, up.lut.data());
  const auto nx = base::sat_cast<std::uint32_t>(r.flag_nx);
  const auto ny = base::sat_cast<std::uint32_t>(r.flag_ny);
  // Flags are optional. If they are absent or their size does not match, a single zero cell stands
  // in, so that the shader's third texture is still a valid integer texture.
  if (nx != 0 && ny != 0 && fits_edge(nx, ny) && up.precip_flags.size() == std::uint64_t{nx} * ny) {
    layer.precip_flag =
        gl::make_texture_2d(GL_R8UI, nx, ny, GL_RED_INTEGER, GL_UNSIGNED_BYTE, up.precip_flags.data());
  } else {
    const std::uint8_t rain = 0;
    layer.precip_flag = gl::make_texture_2d(GL_R8UI, 1, 1, GL_RED_INTEGER, GL_UNSIGNED_BYTE, &rain);
  }
  return layer;
}

// A 256 x 256 tile needs exactly 262,144 bytes, four per pixel; any other count is refused before
// GL reads the pixels.
bool tile_upload_fits(const TileUpload& up) {
  const RgbaImage& img = up.image;
  if (fits_edge(img.width, img.height) && img.pixels.size() == std::uint64_t{img.width} * img.height * 4)
    return true;
  base::log_warn(kMapRendererLog, "tile {}/{}/{} refused: {} bytes for {} x {} pixels", unsigned{up.key.z},
                 up.key.x, up.key.y, img.pixels.size(), img.width, img.height);
  return false;
}

// Adds two triangles and one key together, so that draw i begins at vertex 6 x i; paint_map_view
// relies on this pairing. Once the buffer is full, at 512 quads, further tiles are left out.
void append_quad(std::vector<TileVertex>& out, std::vector<TileKey>& draws, const TileKey& key, float x0,
                 float y0, float x1, float y1, float u_l, float v_t, float u_r, float v_b) {
  // 3,066 vertices leave room for one more quad within the 3,072 of the buffer.
  if (out.size() >= kTileVertexCapacity - 5) return;
  out.push_back({{x0, y0}, {u_l, v_t}});
  out.push_back({{x1, y0}, {u_r, v_t}});
  out.push_back({{x1, y1}, {u_r, v_b}});
  out.push_back({{x0, y0}, {u_l, v_t}});
  out.push_back({{x1, y1}, {u_r, v_b}});
  out.push_back({{x0, y1}, {u_l, v_b}});
  draws.push_back(key);
}

// The tile itself, else its loaded children, else its nearest loaded ancestor
// (at most three levels up).
void cover_tile(const MapRenderer& r, std::uint8_t source, const TileQuad& t, std::vector<TileVertex>& out,
                std::vector<TileKey>& draws) {
  // The key's order is source, x, z, y, unlike the z, x, y of the quad.
  const TileKey own{source, t.x, t.z, t.y};
  if (r.tile_textures.contains(own)) {
    append_quad(out, draws, own, t.min_x, t.min_y, t.max_x, t.max_y, 0, 0, 1, 1);
    return;
  }
  const float mid_x = (t.min_x + t.max_x) / 2, mid_y = (t.min_y + t.max_y) / 2;
  bool any_child = false;
  // Guards the child's address: z + 1 has to fit a byte, and 2 x + 1 has to fit 32 bits.
  if (t.z < 255 && t.x <= std::numeric_limits<std::uint32_t>::max() / 2 &&
      t.y <= std::numeric_limits<std::uint32_t>::max() / 2) {
    constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 4> kChildren{
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
    for (const auto& [dx, dy] : kChildren) {
      const TileKey child{source, 2 * t.x + dx, static_cast<std::uint8_t>(t.z + 1), 2 * t.y + dy};
      if (!r.tile_textures.contains(child)) continue;
      any_child = true;
      // dx picks the east half and dy the south half, as y grows southwards. Each child shows its
      // full texture in its quarter.
      append_quad(out, draws, child, dx ? mid_x : t.min_x, dy ? mid_y : t.min_y, dx ? t.max_x : mid_x,
                  dy ? t.max_y : mid_y, 0, 0, 1, 1);
    }
  }
  // One loaded child is enough to stop the search. An ancestor is not drawn beneath the children,
  // so a quarter without a child shows whatever lies below the tile layer.
  if (any_child) return;
  for (unsigned n = 1; n <= 3 && n <= t.z; ++n) {
    const TileKey up{source, t.x >> n, static_cast<std::uint8_t>(t.z - n), t.y >> n};
    if (!r.tile_textures.contains(up)) continue;
    // The tile takes a 1 / 2^n piece of the ancestor's texture. For x = 13, y = 6 and n = 2 the
    // ancestor is (3, 1); the remainders 1 and 2 give u from 0.25 to 0.5 and v from 0.5 to 0.75.
    const float span = 1.0f / static_cast<float>(1u << n);
    const float u_l = static_cast<float>(t.x & ((1u << n) - 1)) * span;
    const float v_t = static_cast<float>(t.y & ((1u << n) - 1)) * span;
    append_quad(out, draws, up, t.min_x, t.min_y, t.max_x, t.max_y, u_l, v_t, u_l + span, v_t + span);
    return;
  }
}

void draw_vector_tiles(const MapRenderer& r, const ViewResources& view) {
  if (view.vector_draws.empty()) return;
  glUseProgram(r.overlay_pipeline.id());
  for (const auto& key : view.vector_draws) {
    const auto it = r.vector_meshes.find(key);
    // The meshes are shared by the views, so a listed key may be gone by now or may not have
    // arrived; it is skipped.
    if (it != r.vector_meshes.end()) draw_mesh(it->second);
  }
}

// Walks GRID_DRAW_ORDER instead of the view's list, so the stacking does not depend on the order
// in which a frame names its kinds. A kind is drawn when it belongs to this stage, the view lists
// it and a layer for it exists.
void draw_grid_layers(const MapRenderer& r, const ViewResources& view, GridStage stage) {
  for (const GridOverlayKind kind : GRID_DRAW_ORDER) {
    if (grid_stage(kind) != stage) continue;
    if (std::find(view.grid_draws.begin(), view.grid_draws.end(), kind) == view.grid_draws.end()) continue;
    const auto it = r.grid_layers.find(kind);
    if (it == r.grid_layers.end()) continue;
    const GridLayer& layer = it->second;
    glUseProgram(r.mrms_pipeline.id());
    glBindBufferBase(GL_UNIFORM_BUFFER, kLayerBinding, layer.uniform.id());
    bind_texture(1, GL_TEXTURE_2D, layer.tex.id());
    bind_texture(2, GL_TEXTURE_2D, layer.lut.id());
    set_vertices(layer.vbuf.id(), VertexLayout::quad);
    glDrawArrays(GL_TRIANGLES, 0, 6);
  }
}

}  // namespace

MapRenderer::MapRenderer() = default;
MapRenderer::MapRenderer(MapRenderer&&) noexcept = default;
MapRenderer& MapRenderer::operator=(MapRenderer&&) noexcept = default;
MapRenderer::~MapRenderer() = default;

// Packs the three float switches of the radar record into a program index: smoothing 1, srv 0 and
// tint 1 give 5. radar_program reads the same bits, so the two must change together.
std::uint8_t radar_look(const Radar& radar) {
  return static_cast<std::uint8_t>((radar.smoothing > 0.5f ? 1 : 0) | (radar.srv > 0.5f ? 2 : 0) |
                                   (radar.tint > 0.5f ? 4 : 0));
}

// Turns two opposite corners into two triangles that share the diagonal from (x0, y0) to (x1, y1),
// six vertices of two floats each.
std::array<float, 12> quad_vertices(const std::array<float, 4>& q) {
  const float x0 = q[0], y0 = q[1], x1 = q[2], y1 = q[3];
  return {x0, y0, x1, y0, x1, y1, x0, y0, x1, y1, x0, y1};
}

// Builds the programs first and moves them into the renderer once all have succeeded. On a failure
// the handles made so far delete their programs, and the caller gets the error text. Only one
// radar look is built here; new_radar_layer adds others as they are needed.
base::Result<MapRenderer> build_map_renderer(TargetFormat target_format) {
  MapRenderer r;
  auto tiles = map_program("tiles.glsl", "../shaders/tiles.glsl");
  if (!tiles) return base::fail(tiles.error());
  // This look also serves as the fallback when another look's program cannot be built.
  auto radar = radar_program(kRadarLooks - 1);
  if (!radar) return base::fail(radar.error());
  auto overlay = map_program("overlay.glsl", "../shaders/overlay.glsl");
  if (!overlay) return base::fail(overlay.error());
  auto mrms = map_program("mrms.glsl", "../shaders/mrms.glsl");
  if (!mrms) return base::fail(mrms.error());

  // The texture units stand for the bindings of each pipeline's layer group.
  gl::bind_sampler_unit(*tiles, "tile_tex", 0);
  gl::bind_block(*mrms, "Mrms", kLayerBinding);
  gl::bind_sampler_unit(*mrms, "grid_tex", 1);
  gl::bind_sampler_unit(*mrms, "lut_tex", 2);

  r.tile_pipeline = std::move(*tiles);
  r.radar_pipeline = std::move(*radar);
  r.overlay_pipeline = std::move(*overlay);
  r.mrms_pipeline = std::move(*mrms);
  r.vertex_array = gl::make_vertex_array();
  r.tile_sampler = gl::make_sampler(GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR);
  r.target_format = target_format;
  return r;
}

namespace {

// A layer of the upload, with its look's program built the first time.
std::optional<RadarLayer> new_radar_layer(MapRenderer& r, const RadarUpload& up) {
  auto radar = make_radar_layer(up);
  if (!radar) return radar;
  ++r.radar_layer_uploads;
  // The look kRadarLooks - 1 is radar_pipeline itself and needs no slot. A program that fails to
  // build leaves its slot empty: paint_map_view then uses radar_pipeline, and the next layer with
  // this look tries the build again.
  if (radar->look != kRadarLooks - 1 && !r.radar_looks[radar->look]) {
    if (auto program = radar_program(radar->look))
      r.radar_looks[radar->look] = std::move(*program);
    else
      base::log_warn(kMapRendererLog, "radar look {} not built: {}", unsigned{radar->look}, program.error());
  }
  return radar;
}

// The view's radar layer handed over by its key, built now that the view is drawn.
void build_pending_radar(MapRenderer& r, std::int32_t view_id) {
  const auto it = r.views.find(view_id);
  if (it == r.views.end() || !it->second.pending_radar) return;
  ViewResources& view = it->second;
  // Taken out of the view before the call, so one handed-over layer is built at most once, even
  // when its upload is refused.
  const auto pending = std::move(view.pending_radar);
  view.pending_radar.reset();
  if (auto radar = new_radar_layer(r, (*pending)())) view.radar = std::move(radar);
  // prepare_map_frame allows the flag on the strength of a pending layer alone. If building it
  // failed and the view has no earlier layer, there is nothing to draw.
  view.draw_radar = view.draw_radar && view.radar.has_value();
}

}  // namespace

// Replaces the marker object by a new one. Pictures remember the marker they were drawn under and
// compare pointers; as they hold it by shared pointer, its address cannot be reused while a
// picture still refers to it.
void note_shared_content_change(MapRenderer& r) {
  r.shared_content = std::make_shared<const SharedMapContent>();
}

// Applies one frame in numbered steps whose order matters. Clears and removals come before
// uploads, so a key named in both ends up with the new content; tile evictions come after the
// uploads, so there the eviction wins. Draw lists are built last, from the caches as they then
// stand.
void prepare_map_frame(MapRenderer& r, const MapFrame& frame) {
  if (map_frame_changes_shared(frame)) note_shared_content_change(r);
  // 1-2: clears and vector removals.
  if (frame.clear_tiles) r.tile_textures.clear();
  if (frame.clear_vector_tiles) r.vector_meshes.clear();
  for (const auto& key : frame.vector_removals) r.vector_meshes.erase(key);

  // 3: vector tiles; one without indices is removed instead.
  for (const auto& up : frame.vector_uploads) {
    // A refused mesh erases the old one under its key too, whereas a refused raster tile leaves
    // the earlier texture in place.
    if (auto mesh = make_mesh(up.vertices, up.indices, "vector tile"))
      r.vector_meshes.insert_or_assign(up.key, std::move(*mesh));
    else
      r.vector_meshes.erase(up.key);
  }

  // 4: raster tiles.
  for (const auto& up : frame.tile_uploads) {
    if (!tile_upload_fits(up)) continue;
    TileTexture t;
    t.tex = gl::make_texture_2d(GL_SRGB8_ALPHA8, up.image.width, up.image.height, GL_RGBA, GL_UNSIGNED_BYTE,
                                up.image.pixels.data());
    r.tile_textures.insert_or_assign(up.key, std::move(t));
  }

  // 5: the shared overlay.
  if (frame.overlay) r.overlay_mesh = make_mesh(frame.overlay->vertices, frame.overlay->indices, "overlay");

  // 6: evictions.
  for (const auto& key : frame.tile_evictions) r.tile_textures.erase(key);

  // 7: gridded fields, the ones switched off dropped first.
  for (const GridOverlayKind kind : frame.grid_removals) {
    r.grid_layers.erase(kind);
    // Kept layers go as well, so a kind switched on again starts with a fresh upload.
    r.kept_grid_layers.erase(kind);
  }
  for (const auto& up : frame.grid_uploads) show_grid_layer(r, up);

  // 8: opacities, and this view's grid list.
  std::vector<GridOverlayKind> grid_draws;
  for (const auto& [kind, opacity] : frame.grid_opacities) {
    const auto it = r.grid_layers.find(kind);
    if (it == r.grid_layers.end()) continue;
    // The uniform belongs to the shared layer, not to the view, so it holds the opacity of the
    // frame prepared last.
    gl::write_buffer(it->second.uniform, GL_UNIFORM_BUFFER, offsetof(Mrms, opacity), sizeof(float), &opacity);
    grid_draws.push_back(kind);
  }

  // 9: a new radar layer, held until the view is found; one known by its
  // key alone waits until a draw needs it.
  std::optional<RadarLayer> radar;
  std::shared_ptr<const std::function<RadarUpload()>> pending;
  if (frame.radar) {
    // An upload with codes is turned into a layer at once, even if it also carries a deferred
    // builder.
    if (frame.radar->deferred && frame.radar->codes.empty())
      pending = frame.radar->deferred;
    else
      radar = new_radar_layer(r, *frame.radar);
  }

  // 10: tile quads with their fallbacks.
  std::vector<TileVertex> quads;
  std::vector<TileKey> tile_draws;
  quads.reserve(std::min(frame.visible_tiles.size() * 6, kTileVertexCapacity));
  // Has to follow the uploads and evictions, because the choice between tile, children and
  // ancestor depends on which textures are loaded now.
  for (const auto& t : frame.visible_tiles) cover_tile(r, frame.tile_source, t, quads, tile_draws);

  // 11: the view's own buffers on its first frame.
  auto [it, first] = r.views.try_emplace(frame.view_id);
  ViewResources& view = it->second;
  if (first) {
    // Both buffers are allocated once at full size without data. Later frames overwrite their
    // contents, which is why append_quad keeps to the capacity.
    view.camera_buf = gl::make_buffer(GL_UNIFORM_BUFFER, sizeof(Camera), nullptr, GL_DYNAMIC_DRAW);
    view.tile_vbuf =
        gl::make_buffer(GL_ARRAY_BUFFER, kTileVertexCapacity * sizeof(TileVertex), nullptr, GL_DYNAMIC_DRAW);
  }

  // 12-13: camera, radar layer, tile vertices, draw lists.
  gl::write_buffer(view.camera_buf, GL_UNIFORM_BUFFER, 0, sizeof(Camera), &frame.camera);
  view.camera = frame.camera;
  if (radar) {
    view.radar = std::move(radar);
    // Drops an older waiting layer; otherwise the next draw would build it and put it over this
    // newer one.
    view.pending_radar.reset();
  } else if (pending) {
    // The layer drawn so far stays in view.radar until build_pending_radar replaces it.
    view.pending_radar = std::move(pending);
  }
  if (!quads.empty())
    gl::write_buffer(view.tile_vbuf, GL_ARRAY_BUFFER, 0, quads.size() * sizeof(TileVertex), quads.data());
  view.tile_draws = std::move(tile_draws);
  view.vector_draws = frame.vector_draw_list;
  view.grid_draws = std::move(grid_draws);

  // 14: flags.
  view.vector_above_tiles = frame.vector_above_tiles;
  // A waiting layer counts as present, since paint_map_view_cached builds it just before painting.
  view.draw_radar = frame.draw_radar && (view.radar.has_value() || view.pending_radar);
  view.draw_overlay = frame.draw_overlay && r.overlay_mesh.has_value();
}

// Draws a prepared view into the framebuffer and viewport that are current. From bottom to top:
// raster and vector tiles in the order the view asks for, the under grids, radar, the over grids,
// wind and the overlay mesh. An unknown view draws nothing.
void paint_map_view(const MapRenderer& r, std::int32_t view_id) {
  const auto found = r.views.find(view_id);
  if (found == r.views.end()) return;
  const ViewResources& view = found->second;

  // With this on, GL encodes linear shader output to sRGB as it writes, and blends in linear light
  // on an sRGB target.
  if (r.target_format == TargetFormat::rgba8_srgb)
    glEnable(GL_FRAMEBUFFER_SRGB);
  else
    glDisable(GL_FRAMEBUFFER_SRGB);
  // Sets the state these draws depend on rather than assuming it, since other drawing in the same
  // context may have changed it.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  straight_alpha_blend();
  glBindVertexArray(r.vertex_array.id());
  glBindBufferBase(GL_UNIFORM_BUFFER, kCameraBinding, view.camera_buf.id());

  if (!view.vector_above_tiles) draw_vector_tiles(r, view);

  if (!view.tile_draws.empty()) {
    glUseProgram(r.tile_pipeline.id());
    set_vertices(view.tile_vbuf.id(), VertexLayout::tile);
    for (std::size_t i = 0; i < view.tile_draws.size(); ++i) {
      const auto t = r.tile_textures.find(view.tile_draws[i]);
      if (t == r.tile_textures.end()) continue;  // evicted since preparation
      bind_texture(0, GL_TEXTURE_2D, t->second.tex.id(), r.tile_sampler.id());
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(6 * i), 6);
    }
    // The sampler would otherwise keep overriding the filters of whatever texture is bound to unit
    // 0 next.
    glBindSampler(0, 0);
  }

  if (view.vector_above_tiles) draw_vector_tiles(r, view);

  draw_grid_layers(r, view, GridStage::under);

  if (view.draw_radar && view.radar && !view.radar->cover_vertices.empty()) {
    const gl::Handle& look = r.radar_looks[view.radar->look];
    const GLuint program = look ? look.id() : r.radar_pipeline.id();
    glUseProgram(program);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The viewport is read from GL because it differs between a direct paint and one into a
    // picture. If the program does not use the uniform, its location is -1 and GL ignores the
    // call.
    glUniform4f(glGetUniformLocation(program, "viewport_px"), static_cast<float>(viewport[0]),
                static_cast<float>(viewport[1]), static_cast<float>(viewport[2]), static_cast<float>(viewport[3]));
    glBindBufferBase(GL_UNIFORM_BUFFER, kLayerBinding, view.radar->uniform.id());
    bind_texture(1, GL_TEXTURE_2D, view.radar->sweep.id());
    bind_texture(2, GL_TEXTURE_2D, view.radar->lut.id());
    bind_texture(3, GL_TEXTURE_2D, view.radar->precip_flag.id());
    // Where the cover fills most of the view (close up to the echoes) the
    // whole quad is cheaper: it draws the same pixels without the quads'
    // margins and edges.
    const float half_x = 1 / std::abs(view.camera.scale_x), half_y = 1 / std::abs(view.camera.scale_y);
    const std::array<float, 4> seen = {view.camera.center_x - half_x, view.camera.center_y - half_y,
                                       view.camera.center_x + half_x, view.camera.center_y + half_y};
    const auto& cover = view.radar->cover_vertices;
    // Unless the renderer is set to a fixed choice, the cover is given up when its area within the
    // view exceeds the share kCoverMostShare of the whole quad's area there.
    const bool whole = r.radar_quads == MapRenderer::RadarQuads::cheaper
                           ? radar_cover_area(cover, seen) > kCoverMostShare * radar_cover_area(view.radar->whole_vertices, seen)
                           : r.radar_quads == MapRenderer::RadarQuads::whole;
    // A cover vertex is a place and the cell it draws, as a coloured vertex is a place and a colour.
    static_assert(sizeof(RadarCoverVertex) == sizeof(ColorVertex));
    set_vertices(whole ? view.radar->whole.id() : view.radar->cover.id(), VertexLayout::color);
    glDrawArrays(GL_TRIANGLES, 0, whole ? 6 : static_cast<GLsizei>(cover.size()));
  }

  draw_grid_layers(r, view, GridStage::over);

  if (r.wind) {
    // The vertex array and blending are set again afterwards, and the overlay binds its camera
    // block again, so the overlay does not depend on the state the wind drawing leaves.
    draw_wind_composite(r, view_id);
    glBindVertexArray(r.vertex_array.id());
    straight_alpha_blend();
  }

  if (view.draw_overlay && r.overlay_mesh) {
    glUseProgram(r.overlay_pipeline.id());
    glBindBufferBase(GL_UNIFORM_BUFFER, kCameraBinding, view.camera_buf.id());
    draw_mesh(*r.overlay_mesh);
  }

  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Tells whether a frame alters what other views' pictures may show. Named grids are left out on
// purpose: shown_grid_stamp tracks them, so switching between them does not discard every picture.
bool map_frame_changes_shared(const MapFrame& f) {
  return f.clear_tiles || f.clear_vector_tiles || !f.tile_uploads.empty() || !f.tile_evictions.empty() ||
         !f.vector_uploads.empty() || !f.vector_removals.empty() ||
         std::ranges::any_of(f.grid_uploads, [](const GridUpload& up) { return up.id == 0; }) ||
         !f.grid_removals.empty() || f.overlay || f.wind_grid_upload;
}

// Hashes the ids of the named grids the view will show. An upload in the frame counts before the
// layer now held, so the stamp describes the state after preparation even when it is asked for
// earlier. Unnamed grids are skipped, because their uploads change the shared content marker
// instead.
std::uint64_t shown_grid_stamp(const MapRenderer& r, const MapFrame& f) {
  std::uint64_t h = 0;
  for (const auto& [kind, opacity] : f.grid_opacities) {
    std::uint64_t id = 0;
    const auto up = std::ranges::find(f.grid_uploads, kind, &GridUpload::kind);
    if (up != f.grid_uploads.end())
      id = up->id;
    else if (const auto it = r.grid_layers.find(kind); it != r.grid_layers.end())
      id = it->second.id;
    if (id == 0) continue;
    h = (h ^ id) * 0x100000001b3ull;
    h = (h ^ static_cast<std::uint64_t>(kind)) * 0x100000001b3ull;
  }
  return h;
}

namespace {

// FNV-1a over the fields one at a time, so no padding byte counts.
struct ViewKeyHash {
  std::uint64_t h = 0xcbf29ce484222325ull;
  template <class T>
  void add(const T& v) {
    // Structs are rejected at compile time, which forces callers to add them field by field.
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    for (unsigned char b : bytes) h = (h ^ b) * 0x100000001b3ull;
  }
};

}  // namespace

std::uint64_t map_view_key(const MapFrame& f, std::uint32_t width, std::uint32_t height) {
  ViewKeyHash k;
  k.add(f.view_id);
  k.add(width);
  k.add(height);
  k.add(f.camera.center_x);
  k.add(f.camera.center_y);
  k.add(f.camera.scale_x);
  k.add(f.camera.scale_y);
  k.add(f.tile_source);
  // Each list is preceded by its length, so that entries cannot pass from one list to the next
  // without changing the bytes hashed.
  k.add(f.visible_tiles.size());
  for (const TileQuad& t : f.visible_tiles) {
    k.add(t.min_x);
    k.add(t.min_y);
    k.add(t.max_x);
    k.add(t.max_y);
    k.add(t.z);
    k.add(t.x);
    k.add(t.y);
  }
  k.add(f.vector_draw_list.size());
  for (const VectorTileKey& t : f.vector_draw_list) {
    k.add(t.z);
    k.add(t.x);
    k.add(t.y);
  }
  k.add(f.grid_opacities.size());
  for (const auto& [kind, opacity] : f.grid_opacities) {
    k.add(kind);
    k.add(opacity);
  }
  k.add(f.vector_above_tiles);
  k.add(f.draw_radar);
  k.add(f.draw_overlay);
  return k.h;
}

namespace {

// Pixels of margin round a radar layer's box: its edges' rounding, and the
// smoothed read's reach across a cell's edge stays within its quads.
constexpr float kRadarBoxMargin = 2;

// The union of two world boxes seen through `camera` on a view of `width` x
// `height` pixels, with a margin, held to the view; empty when both are.
PixelBox radar_boxes_in_view(const Camera& camera, const std::array<float, 4>& a, const std::array<float, 4>& b,
                             std::uint32_t width, std::uint32_t height) {
  // A box whose minimum exceeds its maximum is empty. The union starts that way, and the first box
  // that is not empty replaces it.
  std::array<float, 4> u{1, 1, 0, 0};
  for (const auto* box : {&a, &b}) {
    const auto& [x0, y0, x1, y1] = *box;
    if (!(x0 <= x1 && y0 <= y1)) continue;
    u = u[0] <= u[2] ? std::array<float, 4>{std::min(u[0], x0), std::min(u[1], y0), std::max(u[2], x1),
                                            std::max(u[3], y1)}
                     : *box;
  }
  if (!(u[0] <= u[2] && u[1] <= u[3])) return {};
  // World to clip as the map's shaders place it, then to the viewport's pixels.
  const auto px = [&](float world, float centre, float scale, std::uint32_t size) {
    // Clip -1 to 1 becomes 0 to size. With centre 0.5, scale 4 and 800 pixels, world 0.375 to
    // 0.625 lands on 200 to 600; the margin widens that to 198 to 602, a width of 404.
    return ((world - centre) * scale + 1.0f) * 0.5f * static_cast<float>(size);
  };
  const float ax = px(u[0], camera.center_x, camera.scale_x, width), bx = px(u[2], camera.center_x, camera.scale_x, width);
  const float ay = px(u[1], camera.center_y, camera.scale_y, height), by = px(u[3], camera.center_y, camera.scale_y, height);
  const auto clamp_to = [](float v, std::uint32_t size) {
    return static_cast<std::int32_t>(std::clamp(v, 0.0f, static_cast<float>(size)));
  };
  // A camera or box that yields no finite position falls back to the whole view, which repaints
  // more than needed but misses nothing.
  if (!std::isfinite(ax) || !std::isfinite(bx) || !std::isfinite(ay) || !std::isfinite(by))
    return {0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  // min and max put the edges in order, since a negative scale swaps them. Clamping comes before
  // the integer cast, so a box far outside the view cannot overflow it.
  const std::int32_t x0 = clamp_to(std::floor(std::min(ax, bx) - kRadarBoxMargin), width);
  const std::int32_t x1 = clamp_to(std::ceil(std::max(ax, bx) + kRadarBoxMargin), width);
  const std::int32_t y0 = clamp_to(std::floor(std::min(ay, by) - kRadarBoxMargin), height);
  const std::int32_t y1 = clamp_to(std::ceil(std::max(ay, by) + kRadarBoxMargin), height);
  // A box entirely outside the view collapses at one edge and is reported as empty.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

// The world box of the pixels the view's radar layer colours as it is drawn
// now (empty when it draws none): its cover's, which colours what the whole
// quad does.
std::array<float, 4> drawn_radar_box(const ViewResources& view) {
  std::array<float, 4> box{1, 1, 0, 0};
  if (!view.draw_radar || !view.radar || view.radar->cover_vertices.empty()) return box;
  // Starts inside out, so that the first vertex sets all four sides.
  box = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const RadarCoverVertex& v : view.radar->cover_vertices) {
    box[0] = std::min(box[0], v.world[0]);
    box[1] = std::min(box[1], v.world[1]);
    box[2] = std::max(box[2], v.world[0]);
    box[3] = std::max(box[3], v.world[1]);
  }
  return box;
}

bool picture_stands(const LayerPicture& p, const MapRenderer& r, std::uint64_t key, std::uint32_t width,
                    std::uint32_t height) {
  // The size is compared directly as well as through the key, and the content by pointer, so any
  // later change to the shared caches disqualifies the picture.
  return p.drawn && p.width == width && p.height == height && p.content == r.shared_content && p.key == key;
}

// The picture shows the frame's radar layer and named grids.
bool picture_shows(const LayerPicture& p, std::uint64_t radar, std::uint64_t grids) {
  return p.radar == radar && p.grids == grids;
}

// Which of the view's pictures shows the frame: the one shown (-1) or a held
// one (its index); none when the layers must be drawn.
std::optional<std::ptrdiff_t> picture_for(const MapRenderer& r, const LayerCache& c, const MapFrame& f,
                                          std::uint32_t width, std::uint32_t height) {
  // Wind moves from frame to frame, and a frame with shared changes makes the pictures outdated,
  // so both cases call for drawing.
  if (f.wind_params || map_frame_changes_shared(f)) return std::nullopt;
  const std::uint64_t key = map_view_key(f, width, height);
  const std::uint64_t grids = shown_grid_stamp(r, f);
  // Without a radar layer in the frame the one the picture shows stands.
  if (!f.radar)
    return picture_stands(c, r, key, width, height) && c.grids == grids ? std::optional<std::ptrdiff_t>(-1)
                                                                        : std::nullopt;
  const std::uint64_t radar = f.radar->picture_key;
  // A key of 0 means the radar layer is unnamed, so no picture can be matched to it.
  if (radar == 0) return std::nullopt;
  // The picture on show is tried before the held ones, which spares a swap.
  if (picture_shows(c, radar, grids) && picture_stands(c, r, key, width, height)) return -1;
  for (std::size_t i = 0; i < c.held.size(); ++i)
    if (picture_shows(c.held[i], radar, grids) && picture_stands(c.held[i], r, key, width, height))
      return static_cast<std::ptrdiff_t>(i);
  return std::nullopt;
}

std::optional<std::ptrdiff_t> picture_for(const MapRenderer& r, const MapFrame& f, std::uint32_t width,
                                          std::uint32_t height) {
  const auto it = r.layer_caches.find(f.view_id);
  if (it == r.layer_caches.end()) return std::nullopt;
  return picture_for(r, it->second, f, width, height);
}

// Counts four bytes per pixel over the held pictures of every view; the picture each view shows is
// not included. One of 800 x 600 adds 1,920,000 bytes.
std::size_t held_picture_bytes(const MapRenderer& r) {
  std::size_t bytes = 0;
  for (const auto& [id, cache] : r.layer_caches)
    for (const LayerPicture& p : cache.held) bytes += std::size_t{p.width} * p.height * 4;
  return bytes;
}

// Held pictures that can no longer show the view (another camera, size or
// shared state) go at once, and beyond `keep - 1` the least lately shown.
void trim_held_pictures(const MapRenderer& r, LayerCache& c, const MapFrame& f, std::uint32_t width,
                        std::uint32_t height, std::size_t keep) {
  const std::uint64_t key = map_view_key(f, width, height);
  std::erase_if(c.held, [&](const LayerPicture& p) { return !picture_stands(p, r, key, width, height); });
  // `keep` includes the picture on show, hence the + 1. With keep = 3 and four held, two are
  // erased and two remain; with keep = 1 none are held.
  while (c.held.size() + 1 > keep) {
    const auto oldest = std::ranges::min_element(c.held, {}, &LayerPicture::used);
    c.held.erase(oldest);
  }
}

}  // namespace

// True when neither the shown nor a held picture fits the frame. Nothing is modified, so it can be
// asked before the frame is prepared.
bool layers_need_redraw(const MapRenderer& r, const MapFrame& f, std::uint32_t width, std::uint32_t height) {
  return !picture_for(r, f, width, height);
}

// Also true when a held picture fits, since showing it changes the screen although no layer is
// drawn.
bool layer_picture_changes(const MapRenderer& r, const MapFrame& f, std::uint32_t width, std::uint32_t height) {
  const auto found = picture_for(r, f, width, height);
  return !found || *found != -1;
}

// Narrows a repaint to the pixels that differ. No value means that the screen already shows the
// frame; the whole view is returned when the layers must be drawn or more than the radar differs.
// Otherwise it is the union of the old and new radar boxes, because the old echoes must vanish
// where the new ones do not cover them.
std::optional<PixelBox> layer_picture_change(const MapRenderer& r, const MapFrame& f, std::uint32_t width,
                                             std::uint32_t height) {
  const PixelBox whole{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  const auto it = r.layer_caches.find(f.view_id);
  if (it == r.layer_caches.end()) return whole;
  const LayerCache& c = it->second;
  const auto found = picture_for(r, c, f, width, height);
  if (!found) return whole;
  if (*found == -1) return std::nullopt;
  const LayerPicture& next = c.held[static_cast<std::size_t>(*found)];
  // The held picture stands for the view; the one on screen must too, with
  // the same named grids, for the radar layers to be all that differs.
  if (!picture_stands(c, r, next.key, width, height) || c.grids != next.grids) return whole;
  return radar_boxes_in_view(f.camera, c.radar_box, next.radar_box, width, height);
}

// Each drawing of the layers gets a new serial that stays with its picture through swaps, so an
// equal serial means equal pixels. 0 says that no stored picture fits the frame.
std::uint64_t layer_picture_serial(const MapRenderer& r, const MapFrame& f, std::uint32_t width,
                                   std::uint32_t height) {
  const auto it = r.layer_caches.find(f.view_id);
  if (it == r.layer_caches.end()) return 0;
  const LayerCache& c = it->second;
  const auto found = picture_for(r, c, f, width, height);
  if (!found) return 0;
  return *found == -1 ? c.serial : c.held[static_cast<std::size_t>(*found)].serial;
}

void show_layer_picture(MapRenderer& r, const MapFrame& f, std::uint32_t width, std::uint32_t height) {
  // The frame is prepared even though nothing is drawn, so the view's records stay current and a
  // later redraw starts from this frame's layers.
  prepare_map_callback(r, f);
  const auto it = r.layer_caches.find(f.view_id);
  if (it == r.layer_caches.end()) return;
  LayerCache& c = it->second;
  const auto found = picture_for(r, c, f, width, height);
  if (!found) return;
  // The cast limits the swap to the picture itself; the list of held pictures stays with the
  // cache.
  if (*found >= 0) std::swap(static_cast<LayerPicture&>(c), c.held[static_cast<std::size_t>(*found)]);
  // view_paints serves as a clock: a higher value means shown more recently, and the smallest is
  // replaced first.
  c.used = ++r.view_paints;
}

// Clears the mark picture_stands requires on the shown picture, for one view or, without an id,
// for each view. Its texture and framebuffer remain and can be drawn into again.
void force_layer_redraw(MapRenderer& r, std::optional<std::int32_t> view_id) {
  for (auto& [id, cache] : r.layer_caches)
    if (!view_id || id == *view_id) cache.drawn = false;
}

// Sends small synthetic sweeps through the normal prepare and paint path, so the programs of the
// given looks are built and stay in the renderer afterwards. It paints 3 x 3 pixels at the corner
// of the current target.
void warm_radar_draws(MapRenderer& r, std::span<const std::uint8_t> looks, int layers) {
  // Its own view, never a pane's: no pane's picture or layer is touched.
  constexpr std::int32_t kWarmView = std::numeric_limits<std::int32_t>::min();
  constexpr std::uint32_t kGates = 3, kRows = 3;
  GLint viewport[4] = {};
  // A redraw in paint_map_view_cached sets the viewport to the picture's size, so the caller's is
  // saved here and put back at the end.
  glGetIntegerv(GL_VIEWPORT, viewport);
  for (const std::uint8_t look : looks) {
    for (int i = 0; i < layers; ++i) {
      RadarUpload up;
      // One code for every cell, with the first 256 table entries opaque below, so that the sweep
      // has visible echoes.
      up.codes.assign(std::size_t{kGates} * kRows, 128);
      for (std::size_t c = 0; c < 256; ++c) up.lut[4 * c + 3] = 255;
      up.radar.gate_interval_km = 1;
      up.radar.gate_count = kGates;
      up.radar.az_bins = kRows;
      up.radar.smoothing = (look & 1) ? 1.0f : 0.0f;
      up.radar.srv = (look & 2) ? 1.0f : 0.0f;
      up.radar.tint = (look & 4) ? 1.0f : 0.0f;
      // The site at the map's centre, its 3 km within the view's 4 km.
      up.quad = {0.4999f, 0.4999f, 0.5001f, 0.5001f};
      up.rows = kRows;
      up.gates = kGates;
      // A new key each time: each is a new layer, as each switch brings.
      up.picture_key = static_cast<std::uint64_t>(i) + 1;
      MapFrame f;
      f.view_id = kWarmView;
      f.camera = {0.5f, 0.5f, 20000.0f, -20000.0f};
      f.draw_radar = true;
      f.radar = std::move(up);
      prepare_map_frame(r, f);
      paint_map_view_cached(r, f, 0, 0, 3, 3);
    }
  }
  glDisable(GL_SCISSOR_TEST);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  // Waits until the GPU has finished, so the cost is paid here and not in a later frame.
  glFinish();
  r.views.erase(kWarmView);
  r.layer_caches.erase(kWarmView);
}

// Brings the view to the target at (x, y), drawing its layers only when no picture fits. The frame
// must have been prepared. The caller's framebuffer is bound again at the end; the scissor is left
// set to `clip` if one is given and off otherwise.
void paint_map_view_cached(MapRenderer& r, const MapFrame& f, std::int32_t x, std::int32_t y, std::uint32_t width,
                           std::uint32_t height, std::optional<PixelBox> clip) {
  if (width == 0 || height == 0) return;
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  glDisable(GL_SCISSOR_TEST);
  LayerCache& c = r.layer_caches[f.view_id];
  LayerPicture& shown = c;
  // The moving wind draws every frame: no other frame's picture can serve.
  const std::size_t keep =
      f.wind_params ? 1 : std::clamp<std::size_t>(f.radar_pictures, 1, kMostViewPictures);
  // Trimming comes first, so the memory of outdated pictures is free again before the byte limit
  // is checked below.
  trim_held_pictures(r, c, f, width, height, keep);
  const auto found = picture_for(r, c, f, width, height);
  if (found && *found >= 0) std::swap(shown, c.held[static_cast<std::size_t>(*found)]);
  if (!found) {
    if (f.radar && keep > 1 && picture_stands(c, r, map_view_key(f, width, height), width, height)) {
      // The picture shown is another frame of the loop: it is kept, and this
      // frame drawn into a new picture, or over the one least lately shown.
      const std::size_t bytes = std::size_t{width} * height * 4;
      // Three outcomes: with room in count and bytes, the shown picture moves to the held list and
      // an empty one takes its place. Without room, it trades places with the least lately shown,
      // whose texture is then drawn over. With none held, the shown picture itself is overwritten.
      if (c.held.size() + 1 < keep && held_picture_bytes(r) + bytes <= kHeldPictureBytes) {
        c.held.push_back(std::move(shown));
        shown = LayerPicture{};
      } else if (!c.held.empty()) {
        std::swap(shown, *std::ranges::min_element(c.held, {}, &LayerPicture::used));
      }
    }
    // Textures are reused as long as the size is unchanged; a freshly emptied picture has no
    // framebuffer and gets one here.
    if (!c.fbo || c.width != width || c.height != height) {
      // The picture keeps the target's encoding, so blending and the copy
      // give the pixels a direct paint would.
      GLint encoding = GL_LINEAR;
      // Asked while the target is still bound for drawing. The default framebuffer names its
      // colour buffer GL_BACK_LEFT, other framebuffers use their first attachment.
      glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, target == 0 ? GL_BACK_LEFT : GL_COLOR_ATTACHMENT0,
                                            GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING, &encoding);
      c.colour = gl::make_texture_2d(encoding == GL_SRGB ? GL_SRGB8_ALPHA8 : GL_RGBA8, width, height, GL_RGBA,
                                     GL_UNSIGNED_BYTE, nullptr);
      c.fbo = gl::make_framebuffer(c.colour);
      c.width = width;
      c.height = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, c.fbo.id());
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    // Off for the clear, so that the grey is stored as given; paint_map_view sets the switch again
    // for its own drawing.
    glDisable(GL_FRAMEBUFFER_SRGB);
    glClearColor(kWindowClearGrey, kWindowClearGrey, kWindowClearGrey, kWindowClearAlpha);
    glClear(GL_COLOR_BUFFER_BIT);
    // Must come before the paint, which takes the renderer as const and can draw only a finished
    // layer.
    build_pending_radar(r, f.view_id);
    paint_map_view(r, f.view_id);
    c.key = map_view_key(f, width, height);
    c.content = r.shared_content;
    // A frame without a radar upload keeps the view's layer, so the key already stored still names
    // what was drawn.
    if (f.radar) c.radar = f.radar->picture_key;
    c.grids = shown_grid_stamp(r, f);
    const auto view = r.views.find(f.view_id);
    c.radar_box = view != r.views.end() ? drawn_radar_box(view->second) : std::array<float, 4>{1, 1, 0, 0};
    c.drawn = true;
    c.serial = ++r.layer_draws;
  }
  c.used = ++r.view_paints;
  // With encoding off, the copy moves the stored values unchanged instead of converting them a
  // second time.
  glDisable(GL_FRAMEBUFFER_SRGB);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, c.fbo.id());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
  // A frame that paints a small area again copies only that. The copy is
  // cut to the clip rather than scissored: a software rasteriser draws a
  // scissored blit as a textured quad, fragment by fragment, and copies an
  // unscissored one on its copy path (the pane's picture onto the window in
  // about half the time).
  std::int32_t x0 = x, y0 = y, x1 = x + static_cast<std::int32_t>(width), y1 = y + static_cast<std::int32_t>(height);
  if (clip) {
    // For a view at x = 100 and 800 wide, a clip from 300 to 350 copies the picture's columns 200
    // to 250 to the target's 300 to 350. A negative clip width or height counts as zero.
    x0 = std::max(x0, clip->x);
    y0 = std::max(y0, clip->y);
    x1 = std::min(x1, clip->x + std::max(clip->width, 0));
    y1 = std::min(y1, clip->y + std::max(clip->height, 0));
  }
  // A clip that misses the view leaves nothing to copy.
  if (x1 > x0 && y1 > y0)
    glBlitFramebuffer(x0 - x, y0 - y, x1 - x, y1 - y, x0, y0, x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (clip) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(clip->x, clip->y, std::max(clip->width, 0), std::max(clip->height, 0));
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

// Runs both preparations for a frame, map layers and wind. Call it before painting the view, since
// the painting functions do not apply the frame's uploads themselves.
void prepare_map_callback(MapRenderer& renderer, const MapFrame& frame) {
  prepare_map_frame(renderer, frame);
  prepare_wind_layer(renderer, frame);
}

}  // namespace gustline
