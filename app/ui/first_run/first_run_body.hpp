#pragma once
// The first-run guide "Welcome to Gustline": which radar to open to, picked
// from the site list or found through a local gpsd, then straight to the
// map or with the tour. It writes only its own state (the search, the
// highlighted row) and answers what was clicked; the apply step does it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/ui/first_run/first_run_state.hpp"
#include "app/ui/first_run/first_run_view.hpp"

namespace gustline {

enum class FirstRunChoice : std::uint8_t { ShowRadar = 0, WithTour = 1, Nothing = 2 };

struct FirstRunOutcome {
  std::optional<std::string> picked_site;  // a row clicked: becomes `default_site` at once
  bool locate_clicked = false;             // "Use my location"
  FirstRunChoice choice = FirstRunChoice::Nothing;
  bool closed = false;  // the window's close button, without a choice
};

// The location control: the button, or the searching line while a fix
// receiver is held.
void show_locate_me_button(const FirstRunState& state, FirstRunOutcome& out);
// The page's body; `chosen_site` is the current `default_site`.
FirstRunOutcome show_first_run_page(FirstRunState& state, std::string_view chosen_site, float screen_width);
// The guide's own window, in the middle of the screen the first time.
FirstRunOutcome show_first_run_window(FirstRunState& state, std::string_view chosen_site);

}  // namespace gustline
