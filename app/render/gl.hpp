#pragma once
// Small helpers over OpenGL 3.3 core for the renderer's own sources. Includes
// the GL header: keep it out of widely included headers.

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/render/gl_handle.hpp"
#include "base/result.hpp"

namespace gustline::gl {

Handle make_buffer(GLenum target, std::size_t size, const void* data, GLenum usage);
template <class T>
Handle make_buffer(GLenum target, std::span<const T> items, GLenum usage = GL_STATIC_DRAW) {
  return make_buffer(target, items.size_bytes(), items.data(), usage);
}
void write_buffer(const Handle& buffer, GLenum target, std::size_t offset, std::size_t size,
                  const void* data);

// A 2D texture with nearest filtering and one level, filled from rows of
// `row_bytes` each (no padding). `data` may be null for an empty texture.
Handle make_texture_2d(GLenum internal_format, std::uint32_t width, std::uint32_t height, GLenum format,
                       GLenum type, const void* data);
Handle make_texture_3d(GLenum internal_format, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                       GLenum format, GLenum type, const void* data);
Handle make_sampler(GLenum min_filter, GLenum mag_filter);
Handle make_vertex_array();
Handle make_framebuffer(const Handle& color_texture);

// Compiles one program from `source`, once as the vertex stage with
// `vertex_define` defined and once as the fragment stage with `fragment_define`.
// `label` names the source in the error text.
base::Result<Handle> make_program(std::string_view label, std::string_view source,
                                  std::string_view vertex_define, std::string_view fragment_define);

// Binds the named uniform block to a binding point and the named samplers to
// texture units, in order; names the program does not use are skipped.
void bind_block(const Handle& program, const char* block, GLuint binding);
void bind_sampler_unit(const Handle& program, const char* sampler, GLint unit);

// The largest texture edge the renderer accepts (the device's limit, at most 8192).
std::uint32_t max_texture_edge();
std::uint32_t max_texture_edge_3d();

}  // namespace gustline::gl
