/*
 * Expands the layer list into vectors of switches through two macros, then flattens them without
 * repeats.
 */
#include "app/pane/overlays/pane_layer_switches.hpp"

#include <algorithm>

namespace gustline {
namespace {

using O = OverlayKind;

// Both macros yield one braced line and drop the name and label.
std::vector<std::vector<OverlayKind>> read_the_list() {
  return {
#define GUSTLINE_PANE_LAYER(name, label, ...) {__VA_ARGS__},
#define GUSTLINE_PANE_ROWS(...) {__VA_ARGS__},
#include "app/pane/overlays/pane_layer_list.inc"
#undef GUSTLINE_PANE_ROWS
#undef GUSTLINE_PANE_LAYER
  };
}

std::vector<OverlayKind> walk_the_list() {
  std::vector<OverlayKind> out;
  for (const auto& line : pane_list_lines())
    for (const OverlayKind k : line)
      if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
  return out;
}

}  // namespace

std::span<const std::vector<OverlayKind>> pane_list_lines() {
  // Built on the first call and kept until exit, so the returned spans stay valid.
  static const std::vector<std::vector<OverlayKind>> lines = read_the_list();
  return lines;
}

std::span<const OverlayKind> pane_row_switches() {
  static const std::vector<OverlayKind> walked = walk_the_list();
  return walked;
}

}  // namespace gustline
