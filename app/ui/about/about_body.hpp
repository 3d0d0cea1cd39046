#pragma once
// The "About Gustline" page of the drawer: the program, its version, its
// links and the release-check row of its view. It answers the link the user
// clicked; the apply step opens it.

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/ui/about/about_state.hpp"
#include "app/ui/about/about_view.hpp"
#include "app/ui/widgets/window_stacks.hpp"

namespace gustline {

struct AboutOutcome {
  std::optional<std::string> link;  // the project page or the release page
};

void show_about_title(ImU32 header_colour);
void show_about_header(std::optional<ImTextureID> logo, ImU32 header_colour);
// "Version {} is available" in green and "Download"; true when it was clicked.
bool show_update_available(std::string_view version);

// The page's content under the drawer's header.
AboutOutcome show_about_window(std::optional<ImTextureID> logo, ImU32 header_colour, const AboutCheckRow& check);

// The page in the side drawer while open (none: shut, or under another page).
std::optional<AboutOutcome> draw_about_page(AboutState& state, DrawerState& drawer, ImU32 accent,
                                            const AboutCheckRow& check);

}  // namespace gustline
