/*
 * Keeps a code volume and its colour table in GL textures and draws them with a single
 * three-vertex call. The uniform buffer and vertex array are made up front, the program waits for
 * the first upload, and the textures wait for an upload that passes the size check. Painting reads
 * whatever the last prepare step left in these resources, so prepare comes before paint in a
 * frame.
 */
#include "app/render/raymarch.hpp"

#include "app/render/gl.hpp"
#include "app/render/shader_sources.hpp"
#include "base/log.hpp"

namespace gustline {

namespace {
constexpr std::string_view kRaymarchLog = "gustline::render";
constexpr GLuint kUniformBinding = 0;
}  // namespace

RaymarchResources create_raymarch_resources() {
  RaymarchResources res;
  res.uniform = gl::make_buffer(GL_UNIFORM_BUFFER, sizeof(RaymarchUniforms), nullptr, GL_DYNAMIC_DRAW);
  res.vertex_array = gl::make_vertex_array();
  return res;
}

void create_raymarch_pipeline(RaymarchResources& res, const VolumeUpload& up) {
  if (!res.pipeline) {
    auto p = gl::make_program("shaders/raymarch.glsl", shader_source("raymarch.glsl"), "VERTEX", "FRAGMENT");
    if (!p) {
      // The pipeline stays empty here, so painting draws nothing and the next upload tries the
      // build again.
      base::log_error(kRaymarchLog, "3D view disabled: {}", p.error());
      return;
    }
    gl::bind_block(*p, "Uniforms", kUniformBinding);
    gl::bind_sampler_unit(*p, "volume_tex", 1);
    gl::bind_sampler_unit(*p, "lut_tex", 2);
    res.pipeline = std::move(*p);
  }
  // The edges are bounded before the product is formed, and in 64 bits, so it cannot wrap round
  // and match a short code array. The texture call gets a bare pointer and cannot check the length
  // itself.
  const std::uint64_t max = gl::max_texture_edge_3d();
  if (up.n == 0 || up.m == 0 || up.n > max || up.m > max ||
      up.codes.size() != std::uint64_t{up.n} * up.n * up.m) {
    base::log_warn(kRaymarchLog, "volume refused: {} codes for {} x {} x {} voxels", up.codes.size(), up.n,
                   up.n, up.m);
    return;
  }
  res.volume =
      gl::make_texture_3d(GL_R8UI, up.n, up.n, up.m, GL_RED_INTEGER, GL_UNSIGNED_BYTE, up.codes.data());
  res.lut = gl::make_texture_2d(GL_RGBA8, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, up.lut.data());
}

void prepare_raymarch(RaymarchResources& res, const VolumeUpload* upload, const RaymarchUniforms& uniforms) {
  if (upload) create_raymarch_pipeline(res, *upload);
  gl::write_buffer(res.uniform, GL_UNIFORM_BUFFER, 0, sizeof uniforms, &uniforms);
}

void paint_raymarch(const RaymarchResources& res) {
  if (!res.pipeline || !res.volume) return;
  // Premultiplied "over" for colour and alpha alike.
  glEnable(GL_BLEND);
  glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(res.pipeline->id());
  glBindVertexArray(res.vertex_array.id());
  glBindBufferBase(GL_UNIFORM_BUFFER, kUniformBinding, res.uniform.id());
  // Units 1 and 2 must match the sampler units set when the program was built.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_3D, res.volume.id());
  // A sampler object left on the unit would override the texture's own filter settings, and an
  // integer texture cannot be sampled with linear filtering.
  glBindSampler(1, 0);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, res.lut.id());
  glBindSampler(2, 0);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glUseProgram(0);
  glBindVertexArray(0);
}

}  // namespace gustline
