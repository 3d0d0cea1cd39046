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
// - `draw`: hands its shapes to the pane's draw list, in the list's order.
// - `hit_test`: what the pointer finds on it (tooltips, the readout box),
//   in the list's order after every layer drew.
// The list is the draw order, the order of the legend boxes (`legend`, after
// every layer drew) and of what hovers, and names each layer's switches.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/pane/shape_list.hpp"
#include "app/settings/enums.hpp"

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
