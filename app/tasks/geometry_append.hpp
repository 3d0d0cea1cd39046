#pragma once
// Joining blocks of tessellated geometry: vertices with indices into them,
// three per triangle.

#include <cstdint>
#include <vector>

namespace gustline {

// Appends the source block to the target, its indices moved past the
// target's vertices so they still name the same corners; the source is
// emptied.
template <class Vertex>
void append_vertex_records(std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices,
                           std::vector<Vertex>&& source_vertices,
                           std::vector<std::uint32_t>&& source_indices) {
  const auto base = static_cast<std::uint32_t>(vertices.size());
  vertices.insert(vertices.end(), source_vertices.begin(), source_vertices.end());
  indices.reserve(indices.size() + source_indices.size());
  for (std::uint32_t i : source_indices) indices.push_back(i + base);
  std::vector<Vertex>().swap(source_vertices);
  std::vector<std::uint32_t>().swap(source_indices);
}

}  // namespace gustline
