// Vector tiles written with protozero in the tests, decoded into triangles and
// labels: geometry against hand-worked areas and bounds, colours against the
// style tables, the painter's order of the layers and the label rules.

#include "app/tiles/vector_tile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "test-support/compress.hpp"
#include "test-support/vector_tile_writer.hpp"

namespace gustline {
namespace {

using namespace test_support;

std::array<float, 3> linear(std::uint32_t c) {
  return {srgb_to_linear(static_cast<std::uint8_t>(c >> 16)),
          srgb_to_linear(static_cast<std::uint8_t>(c >> 8)), srgb_to_linear(static_cast<std::uint8_t>(c))};
}

bool has_colour(const VectorVertex& v, std::uint32_t c) {
  const auto l = linear(c);
  return v.r == l[0] && v.g == l[1] && v.b == l[2];
}

// Triangle area (world units squared) of the triangles whose first corner has colour `c`.
double area_of(const DecodedVectorTile& t, std::uint32_t c) {
  double a = 0;
  for (std::size_t i = 0; i + 2 < t.indices.size(); i += 3) {
    const auto& p = t.vertices[t.indices[i]];
    const auto& q = t.vertices[t.indices[i + 1]];
    const auto& r = t.vertices[t.indices[i + 2]];
    if (!has_colour(p, c)) continue;
    a += std::abs((double(q.x) - p.x) * (double(r.y) - p.y) - (double(r.x) - p.x) * (double(q.y) - p.y)) / 2;
  }
  return a;
}

// Whether a triangle of colour `c` covers the point.
bool covers(const DecodedVectorTile& t, std::uint32_t c, double x, double y) {
  for (std::size_t i = 0; i + 2 < t.indices.size(); i += 3) {
    const auto& p = t.vertices[t.indices[i]];
    const auto& q = t.vertices[t.indices[i + 1]];
    const auto& r = t.vertices[t.indices[i + 2]];
    if (!has_colour(p, c)) continue;
    auto side = [](double ax, double ay, double bx, double by, double px, double py) {
      return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    const double d1 = side(p.x, p.y, q.x, q.y, x, y), d2 = side(q.x, q.y, r.x, r.y, x, y),
                 d3 = side(r.x, r.y, p.x, p.y, x, y);
    if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
  }
  return false;
}

struct Bounds {
  double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  std::size_t count = 0;
};
Bounds bounds_of(const DecodedVectorTile& t, std::uint32_t c) {
  Bounds b;
  for (const auto& v : t.vertices) {
    if (!has_colour(v, c)) continue;
    b.x0 = std::min<double>(b.x0, v.x), b.x1 = std::max<double>(b.x1, v.x);
    b.y0 = std::min<double>(b.y0, v.y), b.y1 = std::max<double>(b.y1, v.y);
    ++b.count;
  }
  return b;
}

MvtFeature polygon(std::vector<MvtPath> rings, std::string cls = {}) {
  MvtFeature f{MvtGeom::polygon, std::move(rings), {}};
  if (!cls.empty()) f.properties.push_back({"class", cls});
  return f;
}

MvtFeature line(MvtPath path, std::vector<std::pair<std::string, MvtValue>> props = {}) {
  return MvtFeature{MvtGeom::line, {std::move(path)}, std::move(props)};
}

MvtFeature point(std::int32_t x, std::int32_t y, std::vector<std::pair<std::string, MvtValue>> props) {
  return MvtFeature{MvtGeom::point, {{{x, y}}}, std::move(props)};
}

std::string_view vector_tile_view(const std::vector<std::uint8_t>& b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

constexpr TileId kTile{3, 5, 4};  // 1/16 of the world per side

TEST(VectorTileDecode, EmptyOrUnreadableInputGivesTheBackdropAlone) {
  const auto dark = linear(0x111318);
  const std::string broken_gzip = "\x1f\x8b not gzip at all";
  for (std::string_view bytes :
       {std::string_view(), std::string_view(broken_gzip), std::string_view("\xff\xff\xff", 3)}) {
    const auto t = decode_vector_tile(bytes, kTile, VectorStyle::Dark, 4);
    ASSERT_EQ(t.vertices.size(), 4u);
    EXPECT_EQ(t.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_TRUE(t.labels.empty());
    EXPECT_FLOAT_EQ(t.vertices[0].x, 3 / 16.0f);
    EXPECT_FLOAT_EQ(t.vertices[0].y, 5 / 16.0f);
    EXPECT_FLOAT_EQ(t.vertices[2].x, 4 / 16.0f);
    EXPECT_FLOAT_EQ(t.vertices[2].y, 6 / 16.0f);
    EXPECT_EQ(t.vertices[1].r, dark[0]);
    EXPECT_EQ(t.vertices[1].a, 1.0f);
  }
  const auto world = decode_vector_tile({}, TileId{0, 0, 0}, VectorStyle::Light, 0);
  ASSERT_EQ(world.vertices.size(), 4u);
  EXPECT_EQ(world.vertices[2].x, 1.0f);
  EXPECT_EQ(world.vertices[2].y, 1.0f);
  EXPECT_TRUE(decode_vector_tile({}, kTile, VectorStyle::HybridSatellite, 4).vertices.empty());
}

TEST(VectorTileDecode, PolygonHolesStayOpenAndGzipReadsTheSame) {
  // A 2048-unit square with a 1024-unit hole, in a tile of extent 4096.
  const std::string tile = write_vector_tile(
      {{"water", {polygon({mvt_square(1024, 1024, 3072, 3072), mvt_square(1536, 1536, 2560, 2560)})}}});
  const std::string gz = std::string(vector_tile_view(pack(Packing::gzip, {tile.begin(), tile.end()})));
  for (const std::string& bytes : {tile, gz}) {
    const auto t = decode_vector_tile(bytes, kTile, VectorStyle::Liberty, 4);
    const double unit = 1.0 / 16 / 4096;  // world units per extent unit
    EXPECT_NEAR(area_of(t, 0xA8CCDF), (2048.0 * 2048 - 1024.0 * 1024) * unit * unit, 1e-12);
    const double ox = 3 / 16.0, oy = 5 / 16.0;
    EXPECT_TRUE(covers(t, 0xA8CCDF, ox + 1200 * unit, oy + 1200 * unit));
    EXPECT_FALSE(covers(t, 0xA8CCDF, ox + 2048 * unit, oy + 2048 * unit));  // inside the hole
    EXPECT_FALSE(covers(t, 0xA8CCDF, ox + 3500 * unit, oy + 1200 * unit));  // outside
    const Bounds b = bounds_of(t, 0xA8CCDF);
    EXPECT_NEAR(b.x0, ox + 1024 * unit, 1e-9);
    EXPECT_NEAR(b.y1, oy + 3072 * unit, 1e-9);
    for (const auto& v : t.vertices) EXPECT_EQ(v.a, 1.0f);
  }
}

TEST(VectorTileDecode, LayersArePaintedInTableOrderWhateverTheTileOrder) {
  const MvtPath road = {{0, 2048}, {4096, 2048}};
  const std::string tile = write_vector_tile({
      {"boundary", {line(road, {{"admin_level", MvtInt{2}}})}},
      {"transportation", {line(road, {{"class", std::string("motorway")}})}},
      {"building", {polygon({mvt_square(0, 0, 100, 100)})}},
      {"landcover", {polygon({mvt_square(0, 0, 4096, 4096)}, "wood")}},
      {"waterway", {line(road)}},
  });
  const auto t = decode_vector_tile(tile, kTile, VectorStyle::Dark, 4);
  // The first vertex of each block, in the order the blocks were appended.
  std::vector<std::uint32_t> order;
  const std::uint32_t colours[] = {0x111318, 0x151C17, 0x1D2028, 0x1B2733, 0x0D1015, 0x3D4450, 0x5A6470};
  for (const auto& v : t.vertices)
    for (std::uint32_t c : colours)
      if (has_colour(v, c) && (order.empty() || order.back() != c)) order.push_back(c);
  // backdrop, landcover, building, waterway, motorway casing, motorway, country line
  EXPECT_EQ(order, (std::vector<std::uint32_t>{0x111318, 0x151C17, 0x1D2028, 0x1B2733, 0x0D1015, 0x3D4450,
                                               0x5A6470}));
  for (std::uint32_t i : t.indices) ASSERT_LT(i, t.vertices.size());
  ASSERT_EQ(t.indices.size() % 3, 0u);
}

TEST(VectorTileDecode, LineWidthsAreThePixelWidthsAtTheDisplayZoom) {
  const std::string tile = write_vector_tile(
      {{"transportation", {line({{512, 2048}, {3584, 2048}}, {{"class", std::string("primary")}})}}});
  for (double zoom : {4.0, 6.0}) {
    const auto t = decode_vector_tile(tile, kTile, VectorStyle::Light, zoom);
    const double px = 1.0 / (256.0 * std::exp2(zoom));
    const Bounds road = bounds_of(t, 0xF9DFB0);  // primary road, 1.6 px
    ASSERT_GT(road.count, 0u);
    EXPECT_NEAR(road.y1 - road.y0, 1.6 * px, 6e-8) << zoom;  // f32 world positions
    // Round caps reach half the width beyond both ends.
    EXPECT_NEAR(road.x1 - road.x0, 3072.0 / 16 / 4096 + 1.6 * px, 6e-8) << zoom;
    const Bounds casing = bounds_of(t, 0xD8CFC0);  // 1.6 + 1.8 px
    EXPECT_NEAR(casing.y1 - casing.y0, 3.4 * px, 6e-8) << zoom;
  }
}

TEST(VectorTileDecode, BoundaryRules) {
  const MvtPath path = {{0, 100}, {4096, 100}};
  auto tile_with = [&](std::vector<std::pair<std::string, MvtValue>> props) {
    return write_vector_tile({{"boundary", {line(path, std::move(props))}}});
  };
  struct Case {
    std::vector<std::pair<std::string, MvtValue>> props;
    std::uint8_t z;
    std::uint32_t colour;  // Bright palette
    bool drawn;
  };
  const Case cases[] = {
      {{{"admin_level", MvtInt{2}}}, 4, 0xB2ACA4, true},  // integer level
      {{{"admin_level", std::string("2")}, {"maritime", MvtInt{1}}}, 4, 0xB2ACA4, false},
      {{{"admin_level", std::string("2")}, {"maritime", MvtInt{0}}}, 4, 0xB2ACA4, true},
      {{{"admin_level", MvtUint{6}}}, 6, 0xDEDAD2, false},  // county lines left out up to z6
      {{{"admin_level", MvtUint{6}}}, 7, 0xDEDAD2, true},
      {{{"admin_level", MvtSint{4}}}, 7, 0xD0CAC2, true},
      {{{"admin_level", 4.9}}, 7, 0xD0CAC2, true},  // a double is cut to its integer
      {{{"admin_level", MvtInt{8}}}, 7, 0xB2ACA4, false},
  };
  for (const Case& c : cases) {
    const auto t = decode_vector_tile(tile_with(c.props), TileId{0, 0, c.z}, VectorStyle::Bright, c.z);
    EXPECT_EQ(bounds_of(t, c.colour).count > 0, c.drawn) << int(c.z);
    EXPECT_EQ(t.vertices.size() > 4, c.drawn) << int(c.z);
  }
}

TEST(VectorTileDecode, PropertyTextOfEveryValueType) {
  const FeatureProperties props = {{"s", std::string_view("Tulsa")},
                                   {"f", 3.9f},
                                   {"d", -2.5},
                                   {"nan", std::nan("")},
                                   {"big", 1e30},
                                   {"i", VtInt{-7}},
                                   {"u", std::uint64_t{18446744073709551615ull}},
                                   {"z", VtSint{-9}},
                                   {"b", true},
                                   {"n", VtNull{}},
                                   {"s", std::string_view("Last")}};
  const std::pair<std::string_view, std::string_view> cases[] = {{"s", "Last"},
                                                                 {"f", "3"},
                                                                 {"d", "-2"},
                                                                 {"nan", "0"},
                                                                 {"big", "9223372036854775807"},
                                                                 {"i", "-7"},
                                                                 {"u", "18446744073709551615"},
                                                                 {"z", "-9"},
                                                                 {"b", ""},
                                                                 {"n", ""},
                                                                 {"missing", ""}};
  for (const auto& [key, want] : cases) EXPECT_EQ(feature_property_text(&props, key), want) << key;
  EXPECT_EQ(feature_property_text(nullptr, "s"), "");
}

TEST(VectorTileDecode, PlaceAndPointOfInterestLabels) {
  std::vector<MvtFeature> places = {
      point(2048, 1024,
            {{"class", std::string("city")}, {"name", std::string("Oklahoma City")}, {"rank", MvtInt{3}}}),
      point(100, 200,
            {{"class", std::string("town")},
             {"name:en", std::string("Norman")},
             {"name", std::string("x")},
             {"rank", 3.0f}}),
      point(5, 5, {{"class", std::string("village")}, {"name", std::string("Slaughterville")}}),
      point(6, 6, {{"class", std::string("town")}}),  // no name at all
      point(7, 7,
            {{"class", std::string("city")},
             {"name:en", std::string("")},
             {"name", std::string("Tulsa")},
             {"rank", MvtUint{2}}}),
      line({{0, 0}, {10, 10}}, {{"class", std::string("city")}, {"name", std::string("Not a point")}}),
  };
  std::vector<MvtFeature> pois;
  for (int i = 0; i < 13; ++i)
    pois.push_back(point(
        i, i,
        {{"class", std::string(i % 2 ? "hospital" : "fire_station")}, {"name", "poi " + std::to_string(i)}}));
  pois.insert(pois.begin(), point(1, 1, {{"class", std::string("bench")}, {"name", std::string("skip me")}}));
  const std::string tile = write_vector_tile({{"poi", pois}, {"place", places}});
  const auto t = decode_vector_tile(tile, kTile, VectorStyle::Dark, 4);
  ASSERT_EQ(t.labels.size(), 3u + 12u);
  EXPECT_EQ(t.labels[0].text, "Oklahoma City");
  EXPECT_EQ(t.labels[0].rank, 3);
  EXPECT_TRUE(t.labels[0].is_city);
  EXPECT_EQ(t.labels[0].min_zoom, 0.0f);
  EXPECT_FLOAT_EQ(t.labels[0].x, (3 + 0.5) / 16);
  EXPECT_FLOAT_EQ(t.labels[0].y, (5 + 0.25) / 16);
  EXPECT_EQ(t.labels[1].text, "Norman");
  EXPECT_EQ(t.labels[1].rank, 100);  // a rank stored as a float is not a rank
  EXPECT_EQ(t.labels[1].min_zoom, 9.0f);
  EXPECT_FALSE(t.labels[1].is_city);
  EXPECT_EQ(t.labels[2].text, "Tulsa");
  EXPECT_EQ(t.labels[2].rank, 2);
  EXPECT_EQ(t.labels[3].text, "poi 0");
  EXPECT_EQ(t.labels[3].rank, 500);
  EXPECT_EQ(t.labels[3].min_zoom, 14.0f);
  EXPECT_EQ(t.labels.back().text, "poi 11");

  // Points of interest without places give no labels at all.
  const std::string only_poi = write_vector_tile({{"poi", pois}});
  EXPECT_TRUE(decode_vector_tile(only_poi, kTile, VectorStyle::Dark, 4).labels.empty());
}

TEST(VectorTileDecode, BrokenPartsDropOnlyWhatTheyConcern) {
  MvtFeature bad_geometry = polygon({});
  bad_geometry.raw_geometry = {mvt_command(1, 5), 2, 2};  // five points promised, one given
  MvtFeature bad_command = polygon({});
  bad_command.raw_geometry = {mvt_command(3, 1), 2, 2};
  const std::string tile =
      write_vector_tile({{"water", {bad_geometry, bad_command, polygon({mvt_square(0, 0, 4096, 4096)})}},
                         {"park", {line({{0, 0}, {4096, 4096}})}}});  // a line in a fill layer is not drawn
  const auto t = decode_vector_tile(tile, TileId{0, 0, 0}, VectorStyle::Positron, 0);
  EXPECT_NEAR(area_of(t, 0xD6DDE2), 1.0, 1e-9);
  EXPECT_EQ(bounds_of(t, 0xE7EAE7).count, 0u);

  // A layer of an unknown version makes the layer list unreadable: backdrop only.
  MvtLayer v3{"water", {polygon({mvt_square(0, 0, 4096, 4096)})}};
  v3.version = 3;
  const auto t3 =
      decode_vector_tile(write_vector_tile({{"water", {polygon({mvt_square(0, 0, 10, 10)})}}, v3}),
                         TileId{0, 0, 0}, VectorStyle::Positron, 0);
  EXPECT_EQ(t3.vertices.size(), 4u);

  // Another extent scales the same way.
  MvtLayer small{"water", {polygon({mvt_square(0, 0, 256, 128)})}};
  small.extent = 512;
  const auto ts = decode_vector_tile(write_vector_tile({small}), TileId{0, 0, 0}, VectorStyle::Positron, 0);
  EXPECT_NEAR(area_of(ts, 0xD6DDE2), 0.5 * 0.25, 1e-9);
}

// A field of the wrong wire type is skipped, never read with the getter of
// another type (protozero asserts on that), and a field cut at the end of its
// message is not read past it: the tile still decodes whatever it holds, here
// nothing but the backdrop. Each tile sits in a heap block of its own size, so
// the sanitizer sees a read past its end.
TEST(VectorTileDecode, FieldsOfTheWrongWireTypeAreSkipped) {
  const std::string_view cases[] = {
      std::string_view("\x1a\x01\x08", 3),                            // a layer name as a varint, cut
      std::string_view("\x1a\x02\x08\x05", 4),                        // a layer name as a varint
      std::string_view("\x1a\x02\x78\x02\x1a\x02\x28\x00", 8),        // a zero extent of its own, no name
      std::string_view("\x1a\x04\x22\x02\x08\x05", 6),                // a string value as a varint
      std::string_view("\x1a\x03\x22\x01\x15", 5),                    // a float value cut
      std::string_view("\x1a\x02\x12\x00\x1a\x03\x2a\x01\x00", 9),    // an extent length-delimited
      std::string_view("\x1a\x0b\x0a\x05water\x12\x02\x10\x05", 13),  // feature tags as a varint
      std::string_view("\x1a\x0b\x0a\x05water\x12\x02\x22\x00", 13),  // no geometry: a fill of nothing
      std::string_view("\x1a\x03\x22\x01\x38", 5),  // a bool value's tag, no varint after it
  };
  for (const auto bytes : cases) {
    const std::unique_ptr<char[]> exact(new char[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    const auto t =
        decode_vector_tile(std::string_view(exact.get(), bytes.size()), kTile, VectorStyle::Dark, 4);
    EXPECT_EQ(t.vertices.size(), 4u) << testing::PrintToString(std::string(bytes));
    EXPECT_TRUE(t.labels.empty());
  }
}

}  // namespace
}  // namespace gustline
