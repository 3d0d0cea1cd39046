// Placefile text: the never-failing line parser, object blocks included.
#include "dezova/features/placefile.hpp"
#include "fuzz/entries.hpp"

namespace gustline::fuzz {

int fuzz_placefile(const std::uint8_t* data, std::size_t size) {
  const auto placefile = dezova::parse_placefile(text_of(data, size));
  // Every item must keep the invariants the drawing code relies on.
  for (const auto& item : placefile.items) {
    if (const auto* line = std::get_if<dezova::placefile_shape::Line>(&item.shape);
        line && line->points.size() < 2)
      __builtin_trap();
    if (const auto* tri = std::get_if<dezova::placefile_shape::Triangles>(&item.shape);
        tri && (tri->vertices.empty() || tri->vertices.size() % 3 != 0))
      __builtin_trap();
  }
  return kDecoded;
}

}  // namespace gustline::fuzz
