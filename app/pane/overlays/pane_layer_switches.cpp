#include "app/pane/overlays/pane_layer_switches.hpp"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace gustline {
namespace {

using O = OverlayKind;

std::vector<OverlayKind> walk_the_list() {
  std::vector<OverlayKind> out;
  const auto add = [&](std::initializer_list<OverlayKind> kinds) {
    for (const OverlayKind k : kinds)
      if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
  };
#define GUSTLINE_PANE_LAYER(name, label, ...) add({__VA_ARGS__});
#define GUSTLINE_PANE_ROWS(...) add({__VA_ARGS__});
#include "app/pane/overlays/pane_layer_list.inc"
#undef GUSTLINE_PANE_ROWS
#undef GUSTLINE_PANE_LAYER
  return out;
}

}  // namespace

std::span<const OverlayKind> pane_row_switches() {
  static const std::vector<OverlayKind> walked = walk_the_list();
  return walked;
}

}  // namespace gustline
