/*
 * Writes the 3D view's crop into its camera, which the next drawn view copies.
 */
#include "app/ui/radar_tools/radar_tools_state.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/unit_requests.hpp"

namespace gustline {

void set_volume3d_crop(UiState& ui, const std::array<float, 6>& crop) { ui.radar_tools->volume3d.camera.crop = crop; }

}  // namespace gustline
