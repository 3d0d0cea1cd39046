// What a frame does to the renderer's caches and views, the uniform block
// layouts the shaders expect, and refused uploads.

#include <gtest/gtest.h>

#include <cstddef>

#include "app/render/mercator.hpp"
#include "app/render/shader_sources.hpp"
#include "app/render/wind_gpu.hpp"
#include "app/tests/render/gl_fixture.hpp"

namespace gustline {
namespace {

using test::Rgba;

// Every cell has the same code and the table's red equals the code, so a drawn pixel tells which
// upload it came from: code 100 shows as red 100.
RadarUpload small_radar(std::uint8_t code) {
  RadarUpload r;
  r.rows = 4;
  r.gates = 10;
  r.codes.assign(40, code);
  for (int i = 2; i < 256; ++i) {
    r.lut[4 * i] = static_cast<std::uint8_t>(i);
    r.lut[4 * i + 3] = 255;
  }
  r.radar.gate_count = 10;
  r.radar.az_bins = 4;
  r.radar.gate_interval_km = 200;
  // The quad spans 0.4 to 0.6 of the world both ways, wider than what world_camera shows.
  r.quad = {0.4f, 0.4f, 0.6f, 0.6f};
  return r;
}

Camera world_camera() {
  // A point is centre + ndc / scale, so a scale of 20 shows 0.45 to 0.55. The y scale is negative
  // because world y grows downward and ndc y upward.
  return {0.5f, 0.5f, 20, -20};  // a tenth of the world across
}

TEST(FramePreparation, ViewsKeepTheirOwnCameraRadarAndLists) {
  GUSTLINE_OFFSCREEN(off, 16);
  MapFrame a;
  a.view_id = 0;
  a.radar = small_radar(100);
  a.draw_radar = true;
  a.camera = world_camera();
  const auto view0 = off.render(a);
  EXPECT_EQ(off.at(view0, 8, 8), (Rgba{100, 0, 0, 255}));

  MapFrame b;
  b.view_id = 7;
  b.radar = small_radar(200);
  b.draw_radar = true;
  b.camera = {0.1f, 0.1f, 20, -20};  // looks elsewhere
  // Prepared but not painted: if the two views shared a camera or radar layer, the next paint of
  // view 0 would change.
  off.prepare(b);
  EXPECT_EQ(off.renderer().views.size(), 2u);

  // Painting view 0 again, without preparing it, gives the same image.
  EXPECT_EQ(off.paint(0), view0);
  // A frame without a radar upload keeps the view's layer.
  MapFrame again = a;
  // draw_radar is still set; only the upload is gone, so the layer has to come from the view's
  // cache.
  again.radar.reset();
  EXPECT_EQ(off.render(again), view0);
}

TEST(FramePreparation, UnknownViewDrawsNothing) {
  GUSTLINE_OFFSCREEN(off, 8);
  const auto px = off.paint(42);
  for (std::uint32_t y = 0; y < 8; ++y)
    for (std::uint32_t x = 0; x < 8; ++x) ASSERT_EQ(off.at(px, x, y), test::kBackground);
  // Painting must not create an entry for the view it failed to find.
  EXPECT_TRUE(off.renderer().views.empty());
}

TEST(FramePreparation, DrawRadarNeedsAnUploadedLayer) {
  GUSTLINE_OFFSCREEN(off, 8);
  MapFrame f;
  f.draw_radar = true;
  f.draw_overlay = true;
  off.prepare(f);
  // The view stores whether there is something to draw, not just what the frame asked for.
  EXPECT_FALSE(off.renderer().views.at(0).draw_radar);
  EXPECT_FALSE(off.renderer().views.at(0).draw_overlay);
}

TEST(FramePreparation, ShortOrOversizedUploadsAreRefused) {
  GUSTLINE_OFFSCREEN(off, 16);
  MapFrame f;
  f.camera = world_camera();
  f.draw_radar = true;

  // The code count must equal rows times gates, 4 x 10 = 40, so 39 and 41 are both refused. Each
  // case starts from a fresh upload so that only one thing is wrong at a time.
  f.radar = small_radar(100);
  f.radar->codes.pop_back();  // short sweep
  off.prepare(f);
  EXPECT_FALSE(off.renderer().views.at(0).radar.has_value());
  f.radar = small_radar(100);
  f.radar->codes.push_back(3);  // one byte too many
  off.prepare(f);
  EXPECT_FALSE(off.renderer().views.at(0).radar.has_value());
  f.radar = small_radar(100);
  f.radar->radar.gate_count = 11;  // the record claims more gates than the texture holds
  off.prepare(f);
  EXPECT_FALSE(off.renderer().views.at(0).radar.has_value());
  f.radar = small_radar(100);
  // Zero rows and zero codes agree with each other, so this has to be refused for being empty and
  // not for a size mismatch.
  f.radar->rows = 0;
  f.radar->codes.clear();
  off.prepare(f);
  EXPECT_FALSE(off.renderer().views.at(0).radar.has_value());
  f.radar.reset();

  // A 2 x 2 RGBA image needs 16 bytes; this one has 15 and the next 17.
  TileUpload tile{TileKey{0, 0, 0, 0}, RgbaImage{std::vector<std::uint8_t>(15), 2, 2}};
  f.tile_uploads = {tile};
  // Each bad tile gets its own key, so each one would leave its own cache entry if it were
  // accepted.
  tile.key.z = 1;
  tile.image.pixels.resize(17);
  f.tile_uploads.push_back(tile);
  tile.key.z = 2;
  tile.image = RgbaImage{std::vector<std::uint8_t>(16), 1u << 20, 1};  // beyond any texture edge
  f.tile_uploads.push_back(tile);

  GridUpload grid;
  grid.kind = GridOverlayKind::Vil;
  grid.nx = 3;
  grid.ny = 3;
  grid.mrms.nx = 3;
  grid.mrms.ny = 3;
  // A 3 x 3 grid needs nine codes and gets eight. The second grid has all nine, so only its record
  // can be the reason to refuse it.
  grid.codes.assign(8, 5);
  f.grid_uploads = {grid};
  grid.kind = GridOverlayKind::Hca;
  grid.codes.assign(9, 5);
  grid.mrms.nx = 30;  // the record disagrees with the codes
  f.grid_uploads.push_back(grid);

  OverlayGeometry overlay;
  overlay.vertices.resize(3);
  // Three vertices allow indices 0 to 2. The vector tile below reuses the same bad list, so both
  // kinds of mesh are checked.
  overlay.indices = {0, 1, 3};  // names a vertex that is not there
  f.overlay = overlay;
  VectorTileUpload vt{VectorTileKey{3, 1, 1}, overlay.vertices, overlay.indices};
  f.vector_uploads = {vt};

  // One frame carries all the bad uploads, and every cache must still be empty afterwards.
  off.prepare(f);
  EXPECT_TRUE(off.renderer().tile_textures.empty());
  EXPECT_TRUE(off.renderer().grid_layers.empty());
  EXPECT_FALSE(off.renderer().overlay_mesh.has_value());
  EXPECT_TRUE(off.renderer().vector_meshes.empty());
  EXPECT_FALSE(off.renderer().views.at(0).draw_radar);
}

TEST(FramePreparation, VectorTileWithoutIndicesRemovesItsMesh) {
  GUSTLINE_OFFSCREEN(off, 8);
  VectorTileUpload vt{VectorTileKey{3, 1, 1}, std::vector<ColorVertex>(3), {0, 1, 2}};
  MapFrame f;
  f.vector_uploads = {vt};
  off.prepare(f);
  EXPECT_EQ(off.renderer().vector_meshes.size(), 1u);
  // An upload with no indices counts as a removal of the mesh already held under that key.
  f.vector_uploads[0].indices.clear();
  off.prepare(f);
  EXPECT_TRUE(off.renderer().vector_meshes.empty());
  f.vector_uploads[0].indices = {0, 1, 2};
  off.prepare(f);
  MapFrame g;
  // The second key was never uploaded; removing it must do no harm.
  g.vector_removals = {vt.key, VectorTileKey{9, 9, 9}};
  off.prepare(g);
  EXPECT_TRUE(off.renderer().vector_meshes.empty());
}

TEST(FramePreparation, DroppingTheRendererReleasesEveryObjectOnce) {
  auto dev = create_headless_gpu_device();
  ASSERT_TRUE(dev) << dev.error();
  // The counters are cumulative, so the starting values are taken after the device exists and only
  // differences are compared.
  const auto created = gl::created_handle_count(), deleted = gl::deleted_handle_count();
  {
    auto r = build_map_renderer(TargetFormat::rgba8_srgb);
    ASSERT_TRUE(r) << r.error();
    MapFrame f;
    f.tile_uploads.push_back({TileKey{0, 0, 0, 0}, RgbaImage{std::vector<std::uint8_t>(4, 9), 1, 1}});
    f.radar = small_radar(50);
    f.overlay = OverlayGeometry{std::vector<ColorVertex>(3), {0, 1, 2}};
    f.wind_params = WindParams{{0, 0}, {1, 1}, {0.5f, 0.5f}, {2, -2}, 32, 32, 0.016f, 1.0f / 256, 1};
    // The same frame is prepared for two views, so shared objects are uploaded twice and their
    // replacements have to be released as well. The wind state is kept per view, hence two
    // entries.
    for (int view = 0; view < 2; ++view) {
      f.view_id = view;
      prepare_map_callback(*r, f);
    }
    ASSERT_TRUE(r->wind);
    EXPECT_EQ(r->wind->views.size(), 2u);
    // Without a lower bound the final comparison would also hold if nothing had been counted.
    EXPECT_GT(gl::created_handle_count() - created, 30u);
  }
  // The renderer has gone out of scope while the device is still alive, so its GL objects could be
  // deleted with a context present. A leak leaves this side larger, a double delete the other.
  EXPECT_EQ(gl::created_handle_count() - created, gl::deleted_handle_count() - deleted);
}

// Offsets of the uniform blocks' members as the GL driver laid them out.
std::vector<GLint> block_offsets(GLuint program, const std::vector<std::string>& names, GLint* size,
                                 const char* block) {
  const GLuint index = glGetUniformBlockIndex(program, block);
  EXPECT_NE(index, GL_INVALID_INDEX) << block;
  glGetActiveUniformBlockiv(program, index, GL_UNIFORM_BLOCK_DATA_SIZE, size);
  std::vector<const char*> ptrs;
  for (const auto& n : names) ptrs.push_back(n.c_str());
  std::vector<GLuint> indices(names.size());
  glGetUniformIndices(program, static_cast<GLsizei>(names.size()), ptrs.data(), indices.data());
  // A name the program doesn't have keeps the offset -1, so the caller's comparison fails as well
  // as the check here.
  std::vector<GLint> offsets(names.size(), -1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_NE(indices[i], GL_INVALID_INDEX) << names[i];
    // GL_INVALID_INDEX is not a valid uniform index to query, so the lookup is skipped for it.
    if (indices[i] != GL_INVALID_INDEX)
      glGetActiveUniformsiv(program, 1, &indices[i], GL_UNIFORM_OFFSET, &offsets[i]);
  }
  return offsets;
}

TEST(UniformLayouts, ShadersAgreeWithTheCpuRecords) {
  GUSTLINE_OFFSCREEN(off, 8);
  const auto& r = off.renderer();
  GLint size = 0;
  auto cam = block_offsets(r.tile_pipeline.id(), {"Camera.center", "Camera.scale"}, &size, "Camera");
  // Two pairs of floats, 2 x 8 = 16 bytes.
  EXPECT_EQ(size, 16);
  EXPECT_EQ(cam, (std::vector<GLint>{offsetof(Camera, center_x), offsetof(Camera, scale_x)}));

  auto radar =
      block_offsets(r.radar_pipeline.id(),
                    {"Radar.radar_lat", "Radar.first_gate_km", "Radar.az_bins", "Radar.smoothing",
                     "Radar.motion_e", "Radar.tint", "Radar.flag_nx", "Radar.flag_west", "Radar.flag_south"},
                    &size, "Radar");
  EXPECT_EQ(size, 80);
  EXPECT_EQ(radar, (std::vector<GLint>{0, 8, 16, 24, 32, 40, 44, 52, 64}));
  // The shader's offsets and the C++ record are both held to the same literal numbers, so moving a
  // member on one side alone is caught.
  EXPECT_EQ(offsetof(Radar, flag_south), 64u);
  EXPECT_EQ(offsetof(Radar, motion_e), 32u);

  auto mrms =
      block_offsets(r.mrms_pipeline.id(), {"Mrms.lon_west", "Mrms.nx", "Mrms.opacity"}, &size, "Mrms");
  EXPECT_EQ(size, 48);
  EXPECT_EQ(mrms,
            (std::vector<GLint>{offsetof(Mrms, lon_west), offsetof(Mrms, nx), offsetof(Mrms, opacity)}));
  // A literal as well as offsetof, so the test also fails if the shader and the record move
  // together.
  EXPECT_EQ(offsetof(Mrms, opacity), 24u);

  auto wind = create_wind_gpu();
  ASSERT_TRUE(wind);
  auto w = block_offsets(
      wind->advect.id(),
      {"Wind.bbox_min", "Wind.bbox_max", "Wind.center", "Wind.scale", "Wind.dt", "Wind.world_per_px",
       "Wind.px_per_sec_per_ms", "Wind.max_step_px", "Wind.respawn", "Wind.seed"},
      &size, "Wind");
  // Four pairs take bytes 0 to 31 and single floats follow, the last of them, point_px, at 60,
  // which ends the block at 64.
  EXPECT_EQ(size, 64);
  EXPECT_EQ(w, (std::vector<GLint>{0, 8, 16, 24, 32, 36, 40, 44, 48, 52}));
  // The points program has its own copy of the block, so it is checked against the same record.
  auto wp = block_offsets(wind->points.id(), {"Wind.opacity", "Wind.point_px"}, &size, "Wind");
  EXPECT_EQ(wp, (std::vector<GLint>{offsetof(Wind, opacity), offsetof(Wind, point_px)}));
  EXPECT_EQ(offsetof(Wind, point_px), 60u);
}

TEST(ShaderSources, EveryMapShaderIsBuiltIn) {
  for (const char* name :
       {"map_common.glsl", "tiles.glsl", "radar.glsl", "overlay.glsl", "mrms.glsl", "wind.glsl"})
    EXPECT_FALSE(shader_source(name).empty()) << name;
  // An unknown name gives an empty source, which is why the loop above tests for emptiness.
  EXPECT_TRUE(shader_source("missing.glsl").empty());
}

}  // namespace
}  // namespace gustline
