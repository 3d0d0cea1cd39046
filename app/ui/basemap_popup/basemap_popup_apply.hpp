#pragma once
// The map's basemap popup carries out its picker's outcome through the
// pickers' one writer (app/ui/widgets/basemap_choice) and closes on a choice.

#include "app/state/app_parts.hpp"
#include "app/ui/widgets/basemap_picker.hpp"

namespace gustline {

void apply_basemap_popup_outcome(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                                 const BasemapPickerOutcome& outcome);

}  // namespace gustline
