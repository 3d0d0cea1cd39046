/*
 * Finds an embedded shader's text by exact name, searching in list order.
 */
#include "app/render/shader_sources.hpp"

namespace gustline {

std::string_view shader_source(std::string_view name) {
  for (const auto& s : embedded_shaders())
    if (s.name == name) return s.text;
  return {};
}

}  // namespace gustline
