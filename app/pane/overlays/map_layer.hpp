#pragma once
// The map pane's overlays in one form, drawn from one ordered list.
//
// A layer is a type with four steps over what the pane hands every layer
// this frame (`Inputs`, the pane's own record of the frame):
// - `key`: an identity of what the layer draws; while it stays equal the
//   layer's prepared picture is drawn again without preparing it anew. A
//   layer that cannot name one (it reads the pointer, the clock, the
//   frame's label register) answers none and is prepared every frame.
// - `prepare`: builds what it draws (shapes, meshes, label places) and does
//   what its picture sets off in the record.
//   A layer whose prepare costs builds off the frame (`OffFrameLayer`, below):
//   `prepare` copies what it reads and starts the build, `receive` takes the
//   picture once it is back.
// - `draw`: hands its shapes to the pane's draw list, in the list's order.
// - `hit_test`: what the pointer finds on it (tooltips, the readout box),
//   in the list's order after every layer drew.
// The list is the draw order, the order of the legend boxes (`legend`, after
// every layer drew) and of what hovers, and names each layer's switches.

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/pane/camera.hpp"
#include "app/pane/shape_list.hpp"
#include "app/settings/enums.hpp"
#include "app/tasks/off_frame.hpp"

namespace gustline {

// What a pane's layers hand the painter, in the order it paints them. The
// shapes stay the layers' own (a kept picture is not copied each frame), so
// the list is painted before the layers run again.
struct PaneDrawList {
  // Marks: their texts follow the interface's zoom. Pixels: laid out at
  // their own size (the legends' column).
  enum class Scale : std::uint8_t { Marks, Pixels };
  struct Piece {
    const ShapeList* shapes = nullptr;
    Scale scale = Scale::Marks;
  };
  std::vector<Piece> pieces;
  void add(const ShapeList& shapes, Scale scale = Scale::Marks) { pieces.push_back({&shapes, scale}); }
};

// What the pointer finds over a pane, shown in the order found: a tooltip
// line, or the cursor readout's box.
struct PaneHover {
  enum class Kind : std::uint8_t { Tooltip, Readout };
  Kind kind = Kind::Tooltip;
  std::string text;
  bool operator==(const PaneHover&) const = default;
};

template <class Inputs>
class MapLayer {
 public:
  virtual ~MapLayer() = default;
  virtual std::optional<std::uint64_t> key(const Inputs&) const { return std::nullopt; }
  virtual void prepare(Inputs& in) = 0;
  // Each frame after the key's check: takes a picture built off the frame.
  virtual void receive(const Inputs&) {}
  virtual void draw(const Inputs&, PaneDrawList&) const {}
  virtual void legend(const Inputs&, PaneDrawList&) const {}
  virtual void hit_test(const Inputs&, std::vector<PaneHover>&) const {}
};

// A line of the layer list: the layer's name, the switches it draws under
// (none: always drawn, or under a pane's own setting) and how one is made.
template <class Inputs>
struct MapLayerEntry {
  std::string_view name;
  std::span<const OverlayKind> switches;
  std::unique_ptr<MapLayer<Inputs>> (*make)();
};

template <class Layer, class Inputs>
std::unique_ptr<MapLayer<Inputs>> make_map_layer() {
  return std::make_unique<Layer>();
}

// A layer whose prepare costs: on the frame `snapshot` copies what it reads
// (plain values, or shared data nobody changes: a feed's answer by its
// identity), and `Build` makes the picture from that copy alone on the
// runner's pool, so a layer made again or gone meanwhile is never touched
// from there. The frame draws the newest picture that came back: while a
// prepare is under way the one before is drawn, as a map tile is while its
// newer one loads. A prepare superseded by a newer key is cancelled: it is
// not built if it has not started, and its picture is never taken. Without
// a runtime (a record built by hand) the picture is built at once.
template <class Inputs, class Snapshot, class Picture, Picture (*Build)(const Snapshot&)>
class OffFrameLayer : public MapLayer<Inputs> {
 public:
  void prepare(Inputs& in) override {
    if (cancelled_) cancelled_->store(true);
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    auto copy = std::make_shared<const Snapshot>(snapshot(in));
    job_.start(
        runner(in),
        [copy = std::move(copy), cancelled = cancelled_]() -> std::optional<Picture> {
          if (cancelled->load()) return std::nullopt;
          return Build(*copy);
        },
        std::nullopt);
  }
  void receive(const Inputs&) override {
    if (std::optional<std::optional<Picture>> back = job_.take(); back && *back) {
      picture_ = std::move(**back);
      ++taken_;
    }
  }
  // A prepare started whose picture is not back yet.
  bool preparing() const { return job_.pending(); }
  // The pictures taken so far: a new one since a count seen is a new picture.
  std::uint64_t taken() const { return taken_; }

 protected:
  virtual OffFrameRunner runner(const Inputs&) const = 0;
  virtual Snapshot snapshot(const Inputs&) const = 0;
  // The newest picture back; none before the first.
  const std::optional<Picture>& picture() const { return picture_; }

 private:
  OffFrameJob<std::optional<Picture>> job_;
  std::shared_ptr<std::atomic<bool>> cancelled_;
  std::optional<Picture> picture_;
  std::uint64_t taken_ = 0;
};

// The camera and the rectangle a picture in pane points was made under.
struct PaneView {
  double center_x = 0.5, center_y = 0.5, zoom = 8;
  PaneRect rect;
  bool operator==(const PaneView&) const = default;
};

// Shapes in pane points and the view they were made under.
struct ViewPicture {
  ShapeList shapes;
  PaneView view;
};

inline PaneView pane_view_of(const Pane& pane, const PaneRect& rect) {
  return {pane.center_x, pane.center_y, pane.zoom, rect};
}

// A picture made under `built` placed under `now`: moved with the map and
// scaled by the zoom's change (the shapes' own sizes too), as a tile of the
// zoom before is drawn while the new one loads. The layer's next picture is
// made under the new view; this one only stands in for it meanwhile.
inline ShapeList shapes_under_view(const ShapeList& shapes, const PaneView& built, const PaneView& now) {
  if (built == now) return shapes;
  const double s0 = world_points(built.zoom), s1 = world_points(now.zoom);
  const double k = s1 / s0;
  // As the layers project: across the east-west seam the world is not
  // wrapped, so the stand-in lies where the next picture will.
  const double dx_world = built.center_x - now.center_x;
  const double dy_world = built.center_y - now.center_y;
  const double c0x = built.rect.min_x + built.rect.width() / 2.0, c0y = built.rect.min_y + built.rect.height() / 2.0;
  const double c1x = now.rect.min_x + now.rect.width() / 2.0, c1y = now.rect.min_y + now.rect.height() / 2.0;
  const double ox = c1x - k * c0x + dx_world * s1, oy = c1y - k * c0y + dy_world * s1;
  const auto x = [&](float v) { return static_cast<float>(k * v + ox); };
  const auto y = [&](float v) { return static_cast<float>(k * v + oy); };
  const auto size = [&](float v) { return static_cast<float>(k * v); };
  ShapeList out = shapes;
  for (Shape& shape : out)
    std::visit(
        [&](auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, ShapeMesh>) {
            for (ShapeVertex& v : s.vertices) v.x = x(v.x), v.y = y(v.y);
          } else if constexpr (std::is_same_v<S, PolylineShape>) {
            for (std::size_t i = 0; i + 1 < s.points.size(); i += 2) s.points[i] = x(s.points[i]), s.points[i + 1] = y(s.points[i + 1]);
          } else if constexpr (std::is_same_v<S, CircleShape>) {
            s.x = x(s.x), s.y = y(s.y), s.radius = size(s.radius);
          } else if constexpr (std::is_same_v<S, TextShape>) {
            s.x = x(s.x), s.y = y(s.y);
          } else {
            s.min_x = x(s.min_x), s.min_y = y(s.min_y), s.max_x = x(s.max_x), s.max_y = y(s.max_y);
          }
        },
        shape);
  return out;
}

// One pane's layers, made from the list once and kept across frames, each
// with the key of the picture it holds.
template <class Inputs>
class PaneLayers {
 public:
  // Every layer prepared (where its key changed or is none) and drawn, then
  // the legends, in the list's order; the hovers in the list's order after.
  void run(std::span<const MapLayerEntry<Inputs>> list, Inputs& in, PaneDrawList& draw,
           std::vector<PaneHover>& hovers) {
    if (layers_.size() != list.size()) {
      layers_.clear();
      for (const auto& entry : list) layers_.push_back({entry.make(), std::nullopt});
    }
    for (Held& held : layers_) {
      const std::optional<std::uint64_t> k = held.layer->key(in);
      if (!k || k != held.key) held.layer->prepare(in);
      held.key = k;
      held.layer->receive(in);
      held.layer->draw(in, draw);
    }
    for (const Held& held : layers_) held.layer->legend(in, draw);
    for (const Held& held : layers_) held.layer->hit_test(in, hovers);
  }
  std::size_t size() const { return layers_.size(); }

 private:
  struct Held {
    std::unique_ptr<MapLayer<Inputs>> layer;
    std::optional<std::uint64_t> key;
  };
  std::vector<Held> layers_;
};

// The switches the list draws under, in the list's order, each once.
template <class Inputs>
std::vector<OverlayKind> map_layer_switches(std::span<const MapLayerEntry<Inputs>> list) {
  std::vector<OverlayKind> out;
  for (const auto& entry : list)
    for (OverlayKind k : entry.switches)
      if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
  return out;
}

// FNV-1a over the bytes of plain values: a layer's key from its inputs.
class LayerKeyHash {
 public:
  template <class T>
  LayerKeyHash& add(const T& value) {
    // Plain numbers only: a struct's padding bytes are not its value.
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof(T); ++i) hash_ = (hash_ ^ bytes[i]) * 1099511628211ull;
    return *this;
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 14695981039346656037ull;
};

}  // namespace gustline
