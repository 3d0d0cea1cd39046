/*
 * Returns before touching the drawer when the open flag is off; otherwise show_drawer_page runs
 * the callback, which wraps the body's CSV request in the outcome.
 */
#include "app/ui/climatology/climatology_body.hpp"

#include "app/ui/widgets/drawer_page.hpp"

namespace gustline {

std::optional<ClimatologyOutcome> show_climatology_window(DrawerState& drawer, ClimatologyState& state,
                                                          const ClimatologyView& view) {
  if (!state.open) return std::nullopt;
  return show_drawer_page(drawer, kClimatologyTitle, state.open, 0, kClimatologyWidth, [&] {
    return ClimatologyOutcome{tornado_climatology_body(view.page, view.tornadoes)};
  });
}

}  // namespace gustline
