#pragma once
// The GLSL sources of shaders/, built into the executable at build time.

#include <span>
#include <string_view>

namespace gustline {

struct EmbeddedShader {
  std::string_view name;  // file name under shaders/, e.g. "radar.glsl"
  std::string_view text;
};

const std::span<const EmbeddedShader> embedded_shaders();

// The text of shaders/<name>; empty when there is no such file.
std::string_view shader_source(std::string_view name);

}  // namespace gustline
