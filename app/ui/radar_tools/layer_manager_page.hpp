#pragma once
// The "Layer Manager": the opacity of every gridded field that a pane shows,
// and for each configured placefile its switch, its place in the paint order
// and its opacity. The body edits a copy of those settings and says whether
// anything changed; the unit's apply writes them back and redraws the overlays.
// It is a side-drawer page, 420 points wide.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/settings/records.hpp"
#include "app/settings/settings.hpp"
#include "app/ui/widgets/window_stacks.hpp"

namespace gustline {

struct Pane;

inline constexpr const char* kLayerManagerTitle = "Layer Manager";
inline constexpr float kLayerManagerWidth = 420;

struct LayerWindowModel {
  struct Field {
    GridOverlayKind kind{};
    std::string label;
    float opacity = 1.0f;
  };
  std::vector<Field> fields;  // switched on in at least one pane, in kind order
  std::vector<PlacefileConfig> placefiles;
};
// The fields on in any pane with their stored opacity (1.0 when none), and
// the placefile list as configured.
LayerWindowModel layer_window_model(const Settings& settings, const std::vector<Pane>& panes);

// The name a placefile row shows: the address after its last "/".
std::string_view placefile_row_name(std::string_view url);
// "Opacity 80%".
std::string layer_opacity_tooltip(float opacity);

// One field's row: its label and the opacity slider (0.05..1); true when edited.
bool draw_field_opacity_row(const std::string& label, float& opacity);

struct LayerWindowOutcome {
  bool changed = false;  // the model was edited; write it back
  LayerWindowModel model;
};
LayerWindowOutcome layer_window_body(LayerWindowModel model);
// The page; no outcome while another page is on top.
std::optional<LayerWindowOutcome> show_layer_window(DrawerState& drawer, bool& open, LayerWindowModel model);

// Writes an edited model back: the fields' opacities and the placefile list.
void apply_layer_window_model(Settings& settings, const LayerWindowModel& model);

}  // namespace gustline
