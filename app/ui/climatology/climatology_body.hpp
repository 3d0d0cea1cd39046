#pragma once
// The "Tornado climatology" drawer page: the body over the view while the
// page is open; its CSV buttons come back as the outcome.

#include <optional>

#include "app/ui/climatology/climatology_state.hpp"
#include "app/ui/climatology/climatology_view.hpp"
#include "app/ui/widgets/window_stacks.hpp"
#include "app/ui/widgets/csv_export.hpp"

namespace gustline {

struct ClimatologyOutcome {
  std::optional<CsvExportRequest> csv;  // the selection copied or saved
};
// No outcome while the page is shut or another page is on top.
std::optional<ClimatologyOutcome> show_climatology_window(DrawerState& drawer, ClimatologyState& state,
                                                          const ClimatologyView& view);

}  // namespace gustline
