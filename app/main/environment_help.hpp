/*
 * Holds one constant block of help text that pairs each environment variable with its effect, laid
 * out by hand in two columns.
 */
#pragma once
// The environment variables the program reads, as --help lists them (the
// README's "Using Gustline" has the same list).

#include <string_view>

namespace gustline {

// The literals join into one string in static storage, so a view of it stays valid for the whole
// run. It starts with a line break, which sets the section apart from text printed before it, and
// ends with one. Descriptions start after 23 characters; a longer name, such as the GPU
// fallback's, pushes its own further right, and continued lines are indented by the same 23
// spaces.
inline constexpr std::string_view kEnvironmentHelp =
    "\nEnvironment:\n"
    "  GUSTLINE_LOG         what is logged: a level (error, warn, info, debug, trace),\n"
    "                       per target (info,gustline::tiles=debug), a /regex on messages\n"
    "  GUSTLINE_LOG_STYLE   always or never colours the log levels (else: on a terminal)\n"
    "  GUSTLINE_BACKTRACE   1: a crash report holds the stack\n"
    "  GUSTLINE_GPU_FALLBACK  set: headless renders use the software rasteriser\n"
    "  GUSTLINE_CPU_WIND    set: wind particles are drawn without the GPU\n"
    "  GUSTLINE_BASEMAP     the basemap of headless renders (dark, light, osm, ...)\n"
    "  GUSTLINE_CAM         the view of headless renders: LON,LAT,ZOOM\n"
    "  GUSTLINE_GOTO        a gustline:// link the window opens at start\n"
    "  XDG_CONFIG_HOME      settings: $XDG_CONFIG_HOME/gustline/config (~/.config)\n"
    "  XDG_DATA_HOME        palettes, voices, marker icons: $XDG_DATA_HOME/gustline\n"
    "                       (~/.local/share)\n"
    "  XDG_STATE_HOME       window layout and the log file gustline.log:\n"
    "                       $XDG_STATE_HOME/gustline (~/.local/state)\n"
    "  XDG_CACHE_HOME       downloaded data and tiles: $XDG_CACHE_HOME/gustline (~/.cache)\n"
    "  GUSTLINE_TEST_*      seams of the project's own tests; never set them otherwise\n";

}  // namespace gustline
