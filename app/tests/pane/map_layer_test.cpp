// The map layers' runner: the list's order is the draw order, the legends
// follow every layer's shapes, the hovers come in the list's order after
// both, and a layer is prepared again only when its key changed or it has
// none.

#include "app/pane/overlays/map_layer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace gustline;

// What the fake layers read: a key per layer (none: no key) and a log of
// every prepare.
struct FakeInputs {
  std::map<std::string, std::optional<std::uint64_t>> keys;
  std::vector<std::string> prepared;
  std::uint8_t frame = 0;
};

// A layer that marks its shapes with its name (the rectangle's colour red
// byte) and the frame it was prepared in (green), its legend likewise
// (blue), and hovers its name.
template <char Name>
class FakeLayer : public MapLayer<FakeInputs> {
 public:
  std::optional<std::uint64_t> key(const FakeInputs& in) const override {
    const auto it = in.keys.find(std::string(1, Name));
    return it == in.keys.end() ? std::nullopt : it->second;
  }
  void prepare(FakeInputs& in) override {
    in.prepared.push_back(std::string(1, Name));
    shapes_ = {RectShape{.colour = {static_cast<std::uint8_t>(Name), in.frame, 0, 255}}};
  }
  void draw(const FakeInputs&, PaneDrawList& out) const override { out.add(shapes_); }
  void legend(const FakeInputs&, PaneDrawList& out) const override {
    if (Name == 'b') out.add(legend_, PaneDrawList::Scale::Pixels);
  }
  void hit_test(const FakeInputs&, std::vector<PaneHover>& out) const override {
    out.push_back({Name == 'c' ? PaneHover::Kind::Readout : PaneHover::Kind::Tooltip, std::string(1, Name)});
  }

 private:
  ShapeList shapes_;
  ShapeList legend_{RectShape{.colour = {0, 0, static_cast<std::uint8_t>(Name), 255}}};
};

constexpr std::array<OverlayKind, 2> kFakeSwitchesA{OverlayKind::Cells, OverlayKind::Tracks};
constexpr std::array<OverlayKind, 1> kFakeSwitchesC{OverlayKind::Cells};
const std::array<MapLayerEntry<FakeInputs>, 3> kFakeList{{
    {"a", kFakeSwitchesA, make_map_layer<FakeLayer<'a'>, FakeInputs>},
    {"b", {}, make_map_layer<FakeLayer<'b'>, FakeInputs>},
    {"c", kFakeSwitchesC, make_map_layer<FakeLayer<'c'>, FakeInputs>},
}};

// (name, frame prepared in, legend) of each piece, in paint order.
std::vector<std::array<int, 3>> pieces_of(const PaneDrawList& list) {
  std::vector<std::array<int, 3>> out;
  for (const auto& piece : list.pieces) {
    const auto& c = std::get<RectShape>(piece.shapes->at(0)).colour;
    out.push_back({c.r, c.g, piece.scale == PaneDrawList::Scale::Pixels ? c.b : 0});
  }
  return out;
}

TEST(MapLayerList, DrawsLegendsAndHoversInTheListsOrder) {
  PaneLayers<FakeInputs> layers;
  FakeInputs in;
  PaneDrawList draw;
  std::vector<PaneHover> hovers;
  layers.run(kFakeList, in, draw, hovers);
  EXPECT_EQ(in.prepared, (std::vector<std::string>{"a", "b", "c"}));
  // Every layer's shapes, then the legend box after all of them.
  EXPECT_EQ(pieces_of(draw), (std::vector<std::array<int, 3>>{{'a', 0, 0}, {'b', 0, 0}, {'c', 0, 0}, {0, 0, 'b'}}));
  EXPECT_EQ(hovers, (std::vector<PaneHover>{{PaneHover::Kind::Tooltip, "a"},
                                            {PaneHover::Kind::Tooltip, "b"},
                                            {PaneHover::Kind::Readout, "c"}}));
  EXPECT_EQ(map_layer_switches<FakeInputs>(kFakeList),
            (std::vector<OverlayKind>{OverlayKind::Cells, OverlayKind::Tracks}));
}

TEST(MapLayerList, PreparesAgainOnlyWhenTheKeyChangedOrIsNone) {
  PaneLayers<FakeInputs> layers;
  FakeInputs in;
  in.keys = {{"a", 7}, {"c", 1}};  // b has none
  const auto frame = [&](std::uint8_t n) {
    in.frame = n;
    in.prepared.clear();
    PaneDrawList draw;
    std::vector<PaneHover> hovers;
    layers.run(kFakeList, in, draw, hovers);
    return pieces_of(draw);
  };
  frame(1);
  EXPECT_EQ(in.prepared, (std::vector<std::string>{"a", "b", "c"}));
  // Equal keys draw the picture prepared before; a layer without a key is
  // prepared every frame.
  EXPECT_EQ(frame(2), (std::vector<std::array<int, 3>>{{'a', 1, 0}, {'b', 2, 0}, {'c', 1, 0}, {0, 0, 'b'}}));
  EXPECT_EQ(in.prepared, (std::vector<std::string>{"b"}));
  in.keys["c"] = 2;
  EXPECT_EQ(frame(3), (std::vector<std::array<int, 3>>{{'a', 1, 0}, {'b', 3, 0}, {'c', 3, 0}, {0, 0, 'b'}}));
  EXPECT_EQ(in.prepared, (std::vector<std::string>{"b", "c"}));
  // A key that goes away prepares each frame; one that comes back after a
  // frame without it prepares once more, since none held no picture's key.
  in.keys.erase("a");
  frame(4);
  in.keys["a"] = 7;
  frame(5);
  EXPECT_EQ(in.prepared, (std::vector<std::string>{"a", "b"}));
  frame(6);
  EXPECT_EQ(in.prepared, (std::vector<std::string>{"b"}));
}

TEST(MapLayerKey, SamePlainValuesSameKeyAndAnyChangeAnother) {
  const auto key = [](double x, float y, std::uint64_t id) { return LayerKeyHash().add(x).add(y).add(id).value(); };
  EXPECT_EQ(key(1.5, 2.0f, 9), key(1.5, 2.0f, 9));
  EXPECT_NE(key(1.5, 2.0f, 9), key(1.5, 2.0f, 8));
  EXPECT_NE(key(1.5, 2.0f, 9), key(1.25, 2.0f, 9));
  EXPECT_NE(key(1.5, 2.0f, 9), key(1.5, 2.5f, 9));
}

}  // namespace
