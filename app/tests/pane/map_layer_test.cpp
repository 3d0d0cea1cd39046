// The map layers' runner: the list's order is the draw order, the legends
// follow every layer's shapes, the hovers come in the list's order after
// both, and a layer is prepared again only when its key changed or it has
// none.

#include "app/pane/overlays/map_layer.hpp"

#include <gtest/gtest.h>

#include "base/runtime.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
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

namespace offframe {

using namespace gustline;

// What the off-frame fake reads: the live value the frame copies, and where
// its builds count themselves (shared with the pool's threads).
struct Tally {
  std::mutex mutex;
  std::condition_variable changed;
  int builds = 0;
  std::vector<std::thread::id> threads;
  int repaints = 0;
};
struct LiveInputs {
  std::uint8_t value = 1;  // the record's field the layer draws
  base::Runtime* runtime = nullptr;
  std::shared_ptr<Tally> tally = std::make_shared<Tally>();
  std::shared_future<void> gate;  // the builds wait for it
};
struct Copied {
  std::uint8_t value = 0;
  std::shared_ptr<Tally> tally;
  std::shared_future<void> gate;
};
ShapeList build_copied(const Copied& c) {
  // A limit, not a pace: a build on the frame would otherwise hold the test.
  if (c.gate.valid()) c.gate.wait_for(std::chrono::seconds(60));
  {
    std::lock_guard lock(c.tally->mutex);
    ++c.tally->builds;
    c.tally->threads.push_back(std::this_thread::get_id());
  }
  return {RectShape{.colour = {c.value, 0, 0, 255}}};
}

class SlowLayer : public OffFrameLayer<LiveInputs, Copied, ShapeList, build_copied> {
 public:
  std::optional<std::uint64_t> key(const LiveInputs& in) const override { return in.value; }
  void draw(const LiveInputs&, PaneDrawList& out) const override {
    if (picture()) out.add(*picture());
  }

 private:
  OffFrameRunner runner(const LiveInputs& in) const override {
    return {in.runtime, [tally = in.tally] {
              std::lock_guard lock(tally->mutex);
              ++tally->repaints;
              tally->changed.notify_all();
            }};
  }
  Copied snapshot(const LiveInputs& in) const override { return {in.value, in.tally, in.gate}; }
};

const std::array<MapLayerEntry<LiveInputs>, 1> kSlowList{{{"slow", {}, make_map_layer<SlowLayer, LiveInputs>}}};

// The red bytes drawn this frame (none: the layer drew nothing).
std::vector<int> drawn(PaneLayers<LiveInputs>& layers, LiveInputs& in) {
  PaneDrawList draw;
  std::vector<PaneHover> hovers;
  layers.run(kSlowList, in, draw, hovers);
  std::vector<int> out;
  for (const auto& piece : draw.pieces)
    for (const Shape& s : *piece.shapes) out.push_back(std::get<RectShape>(s).colour.r);
  return out;
}

void wait_for_repaints(Tally& tally, int n) {
  std::unique_lock lock(tally.mutex);
  ASSERT_TRUE(tally.changed.wait_for(lock, std::chrono::seconds(60), [&] { return tally.repaints >= n; }));
}

// A layer that costs builds its picture on the runtime's pool from a copy
// made on the frame: the frame goes on drawing what it had meanwhile, draws
// the picture from the frame after it came back, and builds nothing more
// while its key holds. A build superseded by a newer key never shows.
TEST(MapLayerOffFrame, BuildsFromTheFramesCopyOffTheFrameAndDrawsItOnceBack) {
  base::Runtime runtime({.worker_threads = 1, .blocking_threads = 2});
  PaneLayers<LiveInputs> layers;
  LiveInputs in;
  in.runtime = &runtime;
  std::promise<void> open;
  in.gate = open.get_future().share();

  EXPECT_TRUE(drawn(layers, in).empty()) << "nothing is back yet: the frame does not wait";
  // The record changes after the copy was taken (the key too, so it does
  // not hold): the first build still draws the copy's value.
  in.value = 2;
  EXPECT_TRUE(drawn(layers, in).empty());
  in.value = 1;  // back to the first key: a third build, the second superseded
  EXPECT_TRUE(drawn(layers, in).empty());
  open.set_value();
  wait_for_repaints(*in.tally, 3);
  EXPECT_EQ(drawn(layers, in), std::vector<int>{1}) << "the newest key's picture, once back";
  {
    std::lock_guard lock(in.tally->mutex);
    EXPECT_LE(in.tally->builds, 3);
    for (const auto id : in.tally->threads) EXPECT_NE(id, std::this_thread::get_id()) << "built off the frame";
  }
  // The key holds: drawn again, nothing built.
  const int builds = [&] {
    std::lock_guard lock(in.tally->mutex);
    return in.tally->builds;
  }();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(drawn(layers, in), std::vector<int>{1});
  {
    std::lock_guard lock(in.tally->mutex);
    EXPECT_EQ(in.tally->builds, builds);
  }
  // A new key: the picture before stands in until the new one is back.
  std::promise<void> second;
  in.gate = second.get_future().share();
  in.value = 5;
  EXPECT_EQ(drawn(layers, in), std::vector<int>{1});
  second.set_value();
  wait_for_repaints(*in.tally, 4);
  EXPECT_EQ(drawn(layers, in), std::vector<int>{5});
}

// Without a runtime (a record built by hand) the picture is built at once
// and drawn in the same frame.
TEST(MapLayerOffFrame, WithoutARuntimeTheFrameBuildsAndDrawsAtOnce) {
  PaneLayers<LiveInputs> layers;
  LiveInputs in;
  in.value = 7;
  EXPECT_EQ(drawn(layers, in), std::vector<int>{7});
  EXPECT_EQ(drawn(layers, in), std::vector<int>{7});
  EXPECT_EQ(in.tally->builds, 1);
}

// A picture made under one view stands in under another where a picture
// made under that view would put it: moved by a pan (across the east-west
// seam too, where the layers do not wrap the world) and scaled by a zoom.
TEST(MapLayerOffFrame, APictureMadeUnderOneViewIsPlacedWhereTheMapMovedIt) {
  const PaneRect rect{100, 50, 900, 650};
  const Pane at = [] {
    Pane p;
    p.center_x = 0.999, p.center_y = 0.4, p.zoom = 6;
    return p;
  }();
  const LonLatPoint a = screen_to_lonlat(at, rect, 400, 300), b = screen_to_lonlat(at, rect, 600, 420);
  const auto picture = [&](const Pane& p) {
    const ScreenPoint pa = project_to_screen(p, rect, a.lon, a.lat), pb = project_to_screen(p, rect, b.lon, b.lat);
    return ShapeList{PolylineShape{{pa.x, pa.y, pb.x, pb.y}}, CircleShape{pa.x, pa.y, 4}};
  };
  const PaneView built = pane_view_of(at, rect);
  struct Case {
    const char* what;
    double dx, dy, zoom;
  };
  for (const Case& c : {Case{"a pan across the seam", 0.002, -0.001, 6}, Case{"a zoom in", 0, 0, 7},
                        Case{"a pan and zoom out", -0.0005, 0.0003, 5.5}}) {
    SCOPED_TRACE(c.what);
    Pane now = at;
    now.center_x = std::fmod(at.center_x + c.dx + 1, 1.0), now.center_y = at.center_y + c.dy, now.zoom = c.zoom;
    const ShapeList want = picture(now);
    const ShapeList got = shapes_under_view(picture(at), built, pane_view_of(now, rect));
    const auto& wl = std::get<PolylineShape>(want[0]).points;
    const auto& gl = std::get<PolylineShape>(got[0]).points;
    ASSERT_EQ(gl.size(), wl.size());
    for (std::size_t i = 0; i < wl.size(); ++i) EXPECT_NEAR(gl[i], wl[i], 0.05f) << i;
    EXPECT_NEAR(std::get<CircleShape>(got[1]).radius, 4 * std::exp2(c.zoom - 6), 1e-3);
  }
  EXPECT_EQ(shapes_under_view(picture(at), built, built), picture(at)) << "the same view: as made";
}

}  // namespace offframe
