/*
 * Creates OpenGL buffers, textures, samplers, vertex arrays, framebuffers and programs, and hands
 * each back in a Handle that records which delete call it needs. New names are wrapped before
 * further setup, so an early return leaves them with an owner. Apart from the counters, the
 * functions need a current GL context on the calling thread. Those that bind an object or program
 * reset that binding to 0 rather than restoring the earlier one, so callers must bind again what
 * they still need.
 */
#include "app/render/gl.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace gustline::gl {

namespace {

// Tallies for comparing objects made with objects deleted. Relaxed order is enough because no
// other data is published through them.
std::atomic<std::uint64_t> g_created{0};
std::atomic<std::uint64_t> g_deleted{0};

// Programs and shaders have separate query calls, so the flag must match the id.
std::string info_log(GLuint id, bool program) {
  GLint len = 0;
  if (program)
    glGetProgramiv(id, GL_INFO_LOG_LENGTH, &len);
  else
    glGetShaderiv(id, GL_INFO_LOG_LENGTH, &len);
  // The reported length counts the closing null and is 0 when there is no log; at least one byte
  // keeps the buffer non-empty.
  std::string text(static_cast<std::size_t>(std::max(len, 1)), '\0');
  GLsizei got = 0;
  if (program)
    glGetProgramInfoLog(id, len, &got, text.data());
  else
    glGetShaderInfoLog(id, len, &got, text.data());
  // The count written leaves out the null, so this cuts the text to its real characters.
  text.resize(static_cast<std::size_t>(std::max(got, 0)));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
  return text;
}

// Vertex and fragment code share one source, and the define selects the stage.
base::Result<Handle> compile(GLenum stage, std::string_view label, std::string_view source,
                             std::string_view define) {
  Handle shader(Kind::shader, glCreateShader(stage));
  // #version has to come before the code, so the source must not carry its own. #line restarts the
  // numbering, so driver messages give line numbers within the source itself.
  const std::string head = fmt::format("#version 330 core\n#define {}\n#line 1\n", define);
  const char* parts[2] = {head.data(), source.data()};
  // Explicit lengths are needed because a string_view need not end in a null.
  const GLint lengths[2] = {static_cast<GLint>(head.size()), static_cast<GLint>(source.size())};
  glShaderSource(shader.id(), 2, parts, lengths);
  glCompileShader(shader.id());
  GLint ok = GL_FALSE;
  glGetShaderiv(shader.id(), GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE)
    return base::fail(fmt::format("{} ({}): {}", label, define, info_log(shader.id(), false)));
  return shader;
}

}  // namespace

// The id is cleared before deletion, so a second call does nothing and the object is counted once.
void Handle::reset() {
  if (id_ == 0) return;
  const GLuint id = id_;
  id_ = 0;
  g_deleted.fetch_add(1, std::memory_order_relaxed);
  switch (kind_) {
    case Kind::buffer:
      glDeleteBuffers(1, &id);
      break;
    case Kind::texture:
      glDeleteTextures(1, &id);
      break;
    case Kind::vertex_array:
      glDeleteVertexArrays(1, &id);
      break;
    case Kind::framebuffer:
      glDeleteFramebuffers(1, &id);
      break;
    case Kind::program:
      glDeleteProgram(id);
      break;
    case Kind::shader:
      glDeleteShader(id);
      break;
    case Kind::sampler:
      glDeleteSamplers(1, &id);
      break;
  }
}

void note_created() {
  g_created.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t created_handle_count() {
  return g_created.load(std::memory_order_relaxed);
}

std::uint64_t deleted_handle_count() {
  return g_deleted.load(std::memory_order_relaxed);
}

// Null data reserves storage with undefined contents. With GL_ELEMENT_ARRAY_BUFFER both binds also
// change the bound vertex array, which ends up without an index buffer.
Handle make_buffer(GLenum target, std::size_t size, const void* data, GLenum usage) {
  GLuint id = 0;
  glGenBuffers(1, &id);
  Handle h(Kind::buffer, id);
  glBindBuffer(target, id);
  glBufferData(target, static_cast<GLsizeiptr>(size), data, usage);
  glBindBuffer(target, 0);
  return h;
}

// The range must fit the size given at creation; GL rejects a write past the end, since this call
// cannot grow a buffer.
void write_buffer(const Handle& buffer, GLenum target, std::size_t offset, std::size_t size,
                  const void* data) {
  glBindBuffer(target, buffer.id());
  glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
  glBindBuffer(target, 0);
}

namespace {

// Acts on the texture bound to target. The default minifying filter expects mipmaps, and with only
// level 0 uploaded the texture would be incomplete; integer formats need nearest filtering as
// well.
void nearest_single_level(GLenum target) {
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, 0);
}

}  // namespace

Handle make_texture_2d(GLenum internal_format, std::uint32_t width, std::uint32_t height, GLenum format,
                       GLenum type, const void* data) {
  GLuint id = 0;
  glGenTextures(1, &id);
  Handle h(Kind::texture, id);
  glBindTexture(GL_TEXTURE_2D, id);
  nearest_single_level(GL_TEXTURE_2D);
  // Rows are read as tightly packed. With GL's default alignment of 4, a 5-byte row would be
  // stepped over as 8 bytes and the image would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal_format), static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, format, type, data);
  glBindTexture(GL_TEXTURE_2D, 0);
  return h;
}

// Slices follow one another without gaps: one-byte texels at 5 x 4 x 3 take 60 bytes, 20 per
// slice.
Handle make_texture_3d(GLenum internal_format, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                       GLenum format, GLenum type, const void* data) {
  GLuint id = 0;
  glGenTextures(1, &id);
  Handle h(Kind::texture, id);
  glBindTexture(GL_TEXTURE_3D, id);
  nearest_single_level(GL_TEXTURE_3D);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
  glTexImage3D(GL_TEXTURE_3D, 0, static_cast<GLint>(internal_format), static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), static_cast<GLsizei>(depth), 0, format, type, data);
  glBindTexture(GL_TEXTURE_3D, 0);
  return h;
}

// While bound to a unit, a sampler overrides the texture's own filters and wrapping there, so a
// texture made with nearest filtering can still be read smoothly.
Handle make_sampler(GLenum min_filter, GLenum mag_filter) {
  GLuint id = 0;
  glGenSamplers(1, &id);
  glSamplerParameteri(id, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(id, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(id, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(id, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min_filter));
  glSamplerParameteri(id, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(mag_filter));
  glSamplerParameterf(id, GL_TEXTURE_MIN_LOD, 0.0f);
  glSamplerParameterf(id, GL_TEXTURE_MAX_LOD, 32.0f);
  return Handle(Kind::sampler, id);
}

Handle make_vertex_array() {
  GLuint id = 0;
  glGenVertexArrays(1, &id);
  return Handle(Kind::vertex_array, id);
}

// The texture is attached, not owned, so it has to outlive the framebuffer's use.
Handle make_framebuffer(const Handle& color_texture) {
  GLuint id = 0;
  glGenFramebuffers(1, &id);
  Handle h(Kind::framebuffer, id);
  glBindFramebuffer(GL_FRAMEBUFFER, id);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_texture.id(), 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return h;
}

// Errors carry the label and the driver's log. If the fragment stage fails, the vertex shader is
// still held by its own handle.
base::Result<Handle> make_program(std::string_view label, std::string_view source,
                                  std::string_view vertex_define, std::string_view fragment_define) {
  auto vs = compile(GL_VERTEX_SHADER, label, source, vertex_define);
  if (!vs) return base::fail(vs.error());
  auto fs = compile(GL_FRAGMENT_SHADER, label, source, fragment_define);
  if (!fs) return base::fail(fs.error());
  Handle program(Kind::program, glCreateProgram());
  glAttachShader(program.id(), vs->id());
  glAttachShader(program.id(), fs->id());
  glLinkProgram(program.id());
  // An attached shader is not freed until it is detached; the linked program no longer needs
  // either one.
  glDetachShader(program.id(), vs->id());
  glDetachShader(program.id(), fs->id());
  GLint ok = GL_FALSE;
  glGetProgramiv(program.id(), GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) return base::fail(fmt::format("{}: link: {}", label, info_log(program.id(), true)));
  return program;
}

// A block the linker dropped as unused has no index and is skipped, so one setup can serve
// programs with different blocks.
void bind_block(const Handle& program, const char* block, GLuint binding) {
  const GLuint index = glGetUniformBlockIndex(program.id(), block);
  if (index != GL_INVALID_INDEX) glUniformBlockBinding(program.id(), index, binding);
}

// The unit is a plain number such as 2, not GL_TEXTURE2. glUniform1i writes to the program in use,
// hence the switch, which leaves no program active.
void bind_sampler_unit(const Handle& program, const char* sampler, GLint unit) {
  const GLint loc = glGetUniformLocation(program.id(), sampler);
  if (loc < 0) return;
  glUseProgram(program.id());
  glUniform1i(loc, unit);
  glUseProgram(0);
}

// Caps what the driver reports: 16384 becomes 8192, while 4096 stays. If the query writes nothing,
// the result is 1 rather than 0.
std::uint32_t max_texture_edge() {
  GLint v = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &v);
  return static_cast<std::uint32_t>(std::clamp(v, 1, 8192));
}

// Volumes have their own, usually lower, driver limit and a tighter cap here.
std::uint32_t max_texture_edge_3d() {
  GLint v = 0;
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &v);
  return static_cast<std::uint32_t>(std::clamp(v, 1, 2048));
}

}  // namespace gustline::gl
