#pragma once
// The first-run guide "Welcome to Gustline": which radar to open to, picked
// from the site list or found through a local gpsd, then straight to the
// map or with the tour. The list filter is a plain function; the page
// returns what was clicked and the frame applies it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/notices/notice_state.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {

inline constexpr const char* kWelcomeTitle = "Welcome to Gustline";

// The NEXRAD sites whose identifier, place name or state holds the query
// (A..Z compared in capitals, other bytes as they are), in table order.
std::vector<const dezova::RadarSite*> first_run_site_rows(std::string_view query);
// "KBMX  —  Birmingham, AL"
std::string first_run_row_text(const dezova::RadarSite& site);

enum class FirstRunChoice : std::uint8_t { ShowRadar = 0, WithTour = 1, Nothing = 2 };

struct FirstRunOutcome {
  std::optional<std::string> picked_site;  // a row clicked: becomes `default_site` at once
  bool locate_clicked = false;             // "Use my location"
  FirstRunChoice choice = FirstRunChoice::Nothing;
};

// The location control: the button, or the searching line while a fix
// receiver is held.
void show_locate_me_button(const FirstRunState& state, FirstRunOutcome& out);
// The page's body; `chosen_site` is the current `default_site`.
FirstRunOutcome show_first_run_page(FirstRunState& state, std::string_view chosen_site, float screen_width);

}  // namespace gustline
