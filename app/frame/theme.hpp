#pragma once
// The look of the window from the settings `theme`, `density` and `accent`
// (and the desktop's light or dark preference for the System theme), and the
// UI scale kept in step with the settings.

#include <array>
#include <cstdint>
#include <optional>

#include <imgui.h>

#include "app/settings/settings.hpp"

namespace gustline {

struct ThemeColours {
  Rgb base, line, surface, raised, text, faint, deep, accent;
};

// A theme's palette; System resolves to Light or Dark by `os_dark`.
ThemeColours theme_colours(UiTheme theme, bool os_dark);
// Whether the style built for `theme` is a light one.
bool theme_is_light(UiTheme theme, bool os_dark);

// What every tooltip and popup keeps clear of the window's edges, in points
// before the interface's zoom: the toolkit's own 3 put a tooltip of a button
// by the edge (the bell's) against the frame.
inline constexpr float kUiEdgeMargin = 8;

// The complete style for the inputs.
void build_style(ImGuiStyle& style, UiTheme theme, Density density, const std::optional<Rgb>& accent,
                 bool os_dark);

// Text sizes of a density: body, heading, monospace, small.
struct TextSizes {
  float body, heading, mono, small;
};
TextSizes density_text_sizes(Density density);

// The accent of the look in use: the user's `accent`, else the theme's.
ImU32 ui_accent_colour(const Settings& settings, bool os_dark);

// The motion switches from the settings, at the start of the frame (the
// governor's trip stays for the window's life).
void motion_phase(const Settings& settings);

}  // namespace gustline
