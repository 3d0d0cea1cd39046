/*
 * Runs the wind particle layer in OpenGL, one simulation step per prepared frame and view.
 * prepare_wind_layer creates the shared programs on first use, uploads a new grid, advances the
 * positions, dims the old trails and draws the particles into them. It leaves the index of the
 * finished trail texture in the view, and draw_wind_composite later blends that texture over the
 * map, or does nothing if the index is absent. Positions and trails are texture pairs whose roles
 * swap after each step, because a texture can't be sampled while it is being rendered to.
 */
#include "app/render/wind_gpu.hpp"

#include <algorithm>
#include <vector>

#include "app/render/field_ramps.hpp"
#include "app/render/gl.hpp"
#include "app/render/map_renderer.hpp"
#include "app/render/shader_sources.hpp"
#include "base/log.hpp"

namespace gustline {

namespace {

constexpr std::string_view kWindGpuLog = "gustline::render";
constexpr GLuint kWindBinding = 2;
// Texture units: group 0's pos_tex, wind_tex, lut_tex, then group 1's src_tex.
constexpr GLint kPosUnit = 0, kWindUnit = 1, kLutUnit = 2, kSrcUnit = 3;

std::optional<gl::Handle> wind_program(const char* vs, const char* fs) {
  auto p = gl::make_program("shaders/wind.glsl", shader_source("wind.glsl"), vs, fs);
  if (!p) {
    base::log_error(kWindGpuLog, "wind layer disabled: {}", p.error());
    return std::nullopt;
  }
  // Block and sampler bindings are stored in the program object, so setting them once here serves
  // all later draws.
  gl::bind_block(*p, "Wind", kWindBinding);
  gl::bind_sampler_unit(*p, "pos_tex", kPosUnit);
  gl::bind_sampler_unit(*p, "wind_tex", kWindUnit);
  gl::bind_sampler_unit(*p, "lut_tex", kLutUnit);
  gl::bind_sampler_unit(*p, "src_tex", kSrcUnit);
  return std::move(*p);
}

gl::Handle rgba8_texture(std::uint32_t w, std::uint32_t h) {
  // Zero-filled so that new trails start fully transparent and nothing undefined is sampled.
  const std::vector<std::uint8_t> zero(std::size_t{w} * h * 4, 0);
  return gl::make_texture_2d(GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
}

void bind_unit(GLint unit, GLuint tex, GLuint sampler) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLuint>(unit));
  glBindTexture(GL_TEXTURE_2D, tex);
  // Sampler 0 leaves the texture's own filtering and wrapping in force; a sampler object overrides
  // them.
  glBindSampler(static_cast<GLuint>(unit), sampler);
}

// Group 0: the view's uniform, the given position texture, the grid, the table.
void bind_group0(const WindGpu& g, const WindView& v, std::uint64_t position) {
  glBindBufferBase(GL_UNIFORM_BUFFER, kWindBinding, v.uniform.id());
  bind_unit(kPosUnit, v.position_textures[position].id(), 0);
  bind_unit(kWindUnit, g.grid.id(), g.sampler.id());
  bind_unit(kLutUnit, g.lut.id(), 0);
}

void bind_group1(const WindGpu& g, GLuint src) {
  bind_unit(kSrcUnit, src, g.sampler.id());
}

void alpha_blend() {
  glEnable(GL_BLEND);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  // Alpha uses GL_ONE for the source so that coverage builds up in the target: 0.5 drawn over 0.5
  // gives 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

WindView make_view() {
  WindView v;
  v.uniform = gl::make_buffer(GL_UNIFORM_BUFFER, sizeof(Wind), nullptr, GL_DYNAMIC_DRAW);
  for (int i = 0; i < 2; ++i) {
    v.position_textures[i] = rgba8_texture(kWindPositionEdge, kWindPositionEdge);
    v.position_framebuffers[i] = gl::make_framebuffer(v.position_textures[i]);
  }
  return v;
}

WindTrails make_trails(std::uint32_t w, std::uint32_t h) {
  WindTrails t;
  for (int i = 0; i < 2; ++i) {
    t.textures[i] = rgba8_texture(w, h);
    t.framebuffers[i] = gl::make_framebuffer(t.textures[i]);
  }
  t.width = w;
  t.height = h;
  return t;
}

// Hides the view's wind without freeing anything: its positions and trail textures stay for when
// wind inputs return.
void drop_composite(MapRenderer& r, std::int32_t view_id) {
  if (!r.wind) return;
  const auto it = r.wind->views.find(view_id);
  if (it != r.wind->views.end() && it->second.trails) it->second.trails->composite.reset();
}

}  // namespace

Wind wind_uniform(const WindParams& p, std::uint64_t frame_counter) {
  Wind u{};
  u.bbox_min[0] = p.bbox_min[0];
  u.bbox_min[1] = p.bbox_min[1];
  u.bbox_max[0] = p.bbox_max[0];
  u.bbox_max[1] = p.bbox_max[1];
  u.center[0] = p.center[0];
  u.center[1] = p.center[1];
  u.scale[0] = p.scale[0];
  u.scale[1] = p.scale[1];
  // NaN falls to 0 as well.
  u.dt = p.dt > 0 ? std::min(p.dt, 0.25f) : 0.0f;
  u.world_per_px = p.world_per_px;
  u.px_per_sec_per_ms = 16.0f;
  u.max_step_px = 20.0f;
  u.respawn = 0.02f;
  // The mask keeps the seed small enough for a float to hold its fraction; the sequence repeats
  // after 4096 frames, and counter 4096 gives 0 again.
  u.seed = static_cast<float>(frame_counter & 4095) * 0.7913f;
  u.opacity = p.opacity;
  u.point_px = 2.0f;
  return u;
}

std::optional<WindGpu> create_wind_gpu() {
  WindGpu g;
  auto advect = wind_program("VS_FULLSCREEN", "FS_ADVECT");
  auto fade = wind_program("VS_FULLSCREEN", "FS_FADE");
  auto points = wind_program("VS_POINTS", "FS_POINTS");
  auto composite = wind_program("VS_FULLSCREEN", "FS_COMPOSITE");
  // Tested after all four builds, so a single run logs each program that fails.
  if (!advect || !fade || !points || !composite) return std::nullopt;
  g.advect = std::move(*advect);
  g.fade = std::move(*fade);
  g.points = std::move(*points);
  g.composite = std::move(*composite);
  g.vertex_array = gl::make_vertex_array();
  g.lut = gl::make_texture_2d(GL_RGBA8, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, speed_ramp_lut().data());
  g.sampler = gl::make_sampler(GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR);
  g.grid = rgba8_texture(kWindGridEdge, kWindGridEdge);
  return g;
}

void prepare_wind_layer(MapRenderer& r, const MapFrame& frame) {
  // 1: no inputs, no wind in this view.
  if (!frame.wind_params && !frame.wind_grid_upload) {
    drop_composite(r, frame.view_id);
    return;
  }
  // 2: the block is made on first use.
  if (!r.wind) {
    auto g = create_wind_gpu();
    // r.wind stays empty on failure, so the next frame with wind inputs tries again.
    if (!g) return;
    r.wind = std::make_unique<WindGpu>(std::move(*g));
  }
  WindGpu& g = *r.wind;

  // 3: a new grid.
  if (frame.wind_grid_upload) {
    const auto& px = frame.wind_grid_upload->pixels;
    // glTexSubImage2D reads a full 256 x 256 x 4 block from the pointer, so a shorter buffer would
    // be read past its end. On a refusal the previous grid stays in use.
    if (px.size() == kWindGridBytes) {
      glBindTexture(GL_TEXTURE_2D, g.grid.id());
      // Unpack settings are context-wide, and an earlier upload may have left others. The grid
      // itself is shared by all views, while the box it covers comes with each frame's parameters.
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWindGridEdge, kWindGridEdge, GL_RGBA, GL_UNSIGNED_BYTE,
                      px.data());
      glBindTexture(GL_TEXTURE_2D, 0);
    } else {
      base::log_warn(kWindGpuLog, "wind grid refused: {} bytes instead of {}", px.size(), kWindGridBytes);
    }
  }

  // 4: a grid alone draws nothing.
  if (!frame.wind_params) {
    drop_composite(r, frame.view_id);
    return;
  }
  const WindParams& p = *frame.wind_params;
  auto [vit, first] = g.views.try_emplace(frame.view_id);
  WindView& v = vit->second;
  if (first) v = make_view();

  // The passes below render into their own targets, so the caller's draw framebuffer and viewport
  // are kept and put back at the end. Blend, scissor, depth-test and sRGB state are not restored.
  GLint saved_fb = 0, saved_viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &saved_fb);
  glGetIntegerv(GL_VIEWPORT, saved_viewport);
  glDisable(GL_FRAMEBUFFER_SRGB);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(g.vertex_array.id());

  // 5: the uniform.
  v.frame_counter += 1;
  const Wind u = wind_uniform(p, v.frame_counter);
  gl::write_buffer(v.uniform, GL_UNIFORM_BUFFER, 0, sizeof u, &u);

  // 6-7: advection from position texture k into 1 - k.
  const std::uint64_t k = v.position_index;
  glBindFramebuffer(GL_FRAMEBUFFER, v.position_framebuffers[1 - k].id());
  glViewport(0, 0, kWindPositionEdge, kWindPositionEdge);
  // The texels hold positions rather than colours, so blending would mix old places with new ones.
  glDisable(GL_BLEND);
  glUseProgram(g.advect.id());
  bind_group0(g, v, k);
  bind_group1(g, v.position_textures[k].id());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // From here position_index names the new positions, while k still names the old ones; the points
  // pass binds both.
  v.position_index = 1 - k;

  // 8: trail textures of the view's size.
  const std::uint32_t w = std::max<std::uint32_t>(p.width_px, 1), h = std::max<std::uint32_t>(p.height_px, 1);
  // A view larger than the driver's limit gets smaller trail textures instead of a failed
  // allocation.
  const std::uint32_t max_edge = gl::max_texture_edge();
  const std::uint32_t tw = std::min(w, max_edge), th = std::min(h, max_edge);
  // A change of size starts blank trails, but the particles keep their positions.
  if (!v.trails || v.trails->width != tw || v.trails->height != th) v.trails = make_trails(tw, th);
  WindTrails& t = *v.trails;

  // 9: the old trails dimmed, then the particles at their positions before this step.
  const std::uint64_t ti = t.trail_index;
  glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffers[1 - ti].id());
  glViewport(0, 0, static_cast<GLsizei>(tw), static_cast<GLsizei>(th));
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // Blending is still off from the advection pass, so the dimmed copy replaces the target; it is
  // switched on afterwards for the points.
  glUseProgram(g.fade.id());
  bind_group0(g, v, k);
  bind_group1(g, t.textures[ti].id());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  alpha_blend();
  glUseProgram(g.points.id());
  // src_tex now gets the new positions, while pos_tex keeps the old ones bound by bind_group0
  // above.
  bind_group1(g, v.position_textures[v.position_index].id());
  // Six vertices make the two triangles of a particle's quad, one instance per particle.
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, kWindParticleCount);

  // 10: what the composite reads.
  t.trail_index = 1 - ti;
  t.composite = t.trail_index;

  // A sampler object left on a unit would override the filtering of whatever texture is bound
  // there next.
  for (GLint unit = 0; unit <= kSrcUnit; ++unit) bind_unit(unit, 0, 0);
  glUseProgram(0);
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved_fb));
  glViewport(saved_viewport[0], saved_viewport[1], saved_viewport[2], saved_viewport[3]);
}

void draw_wind_composite(const MapRenderer& r, std::int32_t view_id) {
  if (!r.wind) return;
  const WindGpu& g = *r.wind;
  const auto it = g.views.find(view_id);
  // Absent when the view has never been stepped or its latest frame brought no wind inputs.
  if (it == g.views.end() || !it->second.trails || !it->second.trails->composite) return;
  const WindView& v = it->second;
  glBindVertexArray(g.vertex_array.id());
  alpha_blend();
  glUseProgram(g.composite.id());
  // Reads the uniform that this view's last preparation wrote; nothing is written here.
  glBindBufferBase(GL_UNIFORM_BUFFER, kWindBinding, v.uniform.id());
  bind_group1(g, v.trails->textures[*v.trails->composite].id());
  glDrawArrays(GL_TRIANGLES, 0, 3);
  bind_unit(kSrcUnit, 0, 0);
}

}  // namespace gustline
