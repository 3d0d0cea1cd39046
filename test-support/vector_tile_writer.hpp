/*
 * Turns in-memory layers into the bytes of one tile. For each layer, write_vector_tile encodes the
 * features first, gathering their distinct keys and values into tables, and writes those tables
 * after them; a feature refers to its properties by table index. Geometry comes from mvt_geometry,
 * which turns absolute tile coordinates into commands and zigzagged steps from the previous point.
 */
#pragma once
// Writes vector tiles (the protobuf vector tile format) for tests and
// benchmarks with protozero's writer: layers with keys and typed values,
// features with command-encoded points, lines and polygons.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <protozero/pbf_writer.hpp>

namespace test_support {

// The three integer wrappers keep the wire encodings apart as variant alternatives: MvtInt 1 and
// MvtUint 1 compare unequal and get separate value entries.
struct MvtInt {
  std::int64_t v;
  bool operator==(const MvtInt&) const = default;
};
struct MvtSint {
  std::int64_t v;
  bool operator==(const MvtSint&) const = default;
};
struct MvtUint {
  std::uint64_t v;
  bool operator==(const MvtUint&) const = default;
};
using MvtValue = std::variant<std::string, float, double, MvtInt, MvtUint, MvtSint, bool>;

enum class MvtGeom : std::uint32_t { unknown = 0, point = 1, line = 2, polygon = 3 };

using MvtPath = std::vector<std::pair<std::int32_t, std::int32_t>>;

struct MvtFeature {
  MvtFeature() = default;
  MvtFeature(MvtGeom t, std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> p,
             std::vector<std::pair<std::string, MvtValue>> props = {})
      : type(t), paths(std::move(p)), properties(std::move(props)) {}

  MvtGeom type = MvtGeom::unknown;
  std::vector<MvtPath> paths;  // points: one path per point; polygons: rings (closed by ClosePath)
  std::vector<std::pair<std::string, MvtValue>> properties;
  // Goes out verbatim, so a test can encode command sequences that `paths` cannot express.
  std::vector<std::uint32_t> raw_geometry;  // used instead of `paths` when not empty
};

struct MvtLayer {
  std::string name;
  std::vector<MvtFeature> features;
  std::uint32_t extent = 4096;
  std::uint32_t version = 2;
};

// Interleaves signs so that small negative steps stay short as varints: 3 becomes 6, -3 becomes 5.
inline std::uint32_t mvt_zigzag(std::int32_t v) {
  return (static_cast<std::uint32_t>(v) << 1) ^ static_cast<std::uint32_t>(v >> 31);
}
// The low three bits hold the command, the rest its repeat count: id 2 with count 3 gives 26.
inline std::uint32_t mvt_command(std::uint32_t id, std::uint32_t count) {
  return (count << 3) | id;
}

// Every path needs at least one point, since its front() is read unchecked. A line (1,1), (4,1)
// gives 9, 2, 2, 10, 6, 0: move once by (1,1), then draw once by (3,0).
inline std::vector<std::uint32_t> mvt_geometry(const MvtFeature& f) {
  if (!f.raw_geometry.empty()) return f.raw_geometry;
  std::vector<std::uint32_t> g;
  // The cursor carries over from path to path and is not reset; ClosePath leaves it at the last
  // corner written, and the next ring's first step counts from there.
  std::int32_t cx = 0, cy = 0;
  auto delta = [&](std::pair<std::int32_t, std::int32_t> p) {
    g.push_back(mvt_zigzag(p.first - cx));
    g.push_back(mvt_zigzag(p.second - cy));
    cx = p.first;
    cy = p.second;
  };
  if (f.type == MvtGeom::point) {
    // Points share a single MoveTo whose count is the number of paths; only the first pair of each
    // path is used.
    g.push_back(mvt_command(1, static_cast<std::uint32_t>(f.paths.size())));
    for (const auto& p : f.paths) delta(p.front());
    return g;
  }
  for (const auto& path : f.paths) {
    g.push_back(mvt_command(1, 1));
    delta(path.front());
    g.push_back(mvt_command(2, static_cast<std::uint32_t>(path.size() - 1)));
    for (std::size_t i = 1; i < path.size(); ++i) delta(path[i]);
    if (f.type == MvtGeom::polygon) g.push_back(mvt_command(7, 1));
  }
  return g;
}

inline std::string write_vector_tile(const std::vector<MvtLayer>& layers) {
  std::string out;
  protozero::pbf_writer tile(out);
  for (const MvtLayer& l : layers) {
    // A nested writer fixes its message's length when it is destroyed, so each one must go out of
    // scope before its parent is written to again.
    protozero::pbf_writer layer(tile, 3);
    layer.add_uint32(15, l.version);
    layer.add_string(1, l.name);
    std::vector<std::string> keys;
    std::vector<MvtValue> values;
    // Returns the index of an equal entry, appending when there is none. A NaN equals nothing,
    // itself included, so each one adds an entry.
    auto index_of = [](auto& list, const auto& v) {
      for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == v) return static_cast<std::uint32_t>(i);
      list.push_back(v);
      return static_cast<std::uint32_t>(list.size() - 1);
    };
    for (const MvtFeature& f : l.features) {
      protozero::pbf_writer feature(layer, 2);
      std::vector<std::uint32_t> tags;
      // Tags are key and value indexes in turn: a first feature with a=1, b=1 (same type) gives 0,
      // 0, 1, 0.
      for (const auto& [k, v] : f.properties) {
        tags.push_back(index_of(keys, k));
        tags.push_back(index_of(values, v));
      }
      feature.add_packed_uint32(2, tags.begin(), tags.end());
      feature.add_enum(3, static_cast<std::int32_t>(f.type));
      const auto g = mvt_geometry(f);
      feature.add_packed_uint32(4, g.begin(), g.end());
    }
    for (const auto& k : keys) layer.add_string(3, k);
    for (const auto& v : values) {
      protozero::pbf_writer value(layer, 4);
      std::visit(
          [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string>) value.add_string(1, x);
            if constexpr (std::is_same_v<T, float>) value.add_float(2, x);
            if constexpr (std::is_same_v<T, double>) value.add_double(3, x);
            if constexpr (std::is_same_v<T, MvtInt>) value.add_int64(4, x.v);
            if constexpr (std::is_same_v<T, MvtUint>) value.add_uint64(5, x.v);
            if constexpr (std::is_same_v<T, MvtSint>) value.add_sint64(6, x.v);
            if constexpr (std::is_same_v<T, bool>) value.add_bool(7, x);
          },
          v);
    }
    layer.add_uint32(5, l.extent);
  }
  return out;
}

// A closed square ring, corners clockwise on screen (y down).
inline MvtPath mvt_square(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  // The first corner is not repeated, as ClosePath joins the ring for polygons; drawn as a line it
  // stays open.
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

}  // namespace test_support
