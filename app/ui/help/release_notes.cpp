// The release notes the help hub's "What's new" shows: markdown with CR LF
// line ends, one "## <version> - <date>" section per release, newest first.

#include <string>

#include "app/ui/help/help_view.hpp"

namespace gustline {
namespace {

// One entry per line, without its line end. The order matters: latest_release_notes takes the
// first entry that starts with "## " as the newest release, so a new section goes above the others
// and below the introduction. With this table it returns the text from 0.12.0-beta.1 down to the
// storm popover line and stops at the 0.11.0 heading. Subheadings need three # signs, or they
// would end the section early.
constexpr const char* kReleaseNoteLines[] = {
    "# Changelog",
    "",
    "Every release of the workstation, newest first. Settings files carry over between releases.",
    "",
    "## 0.12.0-beta.1 - 2026-11-30",
    "",
    "A beta of the drawer-based layout: tools you read rather than watch now open as pages down the left edge.",
    "",
    "### Windows",
    "",
    "- Help, About, Settings and the site list open in the side drawer; Back returns to the page underneath.",
    "- Map clicks open popovers beside the pointer that never cover the top bar or the scrubber.",
    "- Press ? for a card of every key binding over the dimmed map.",
    "",
    "### First start",
    "",
    "- A fresh install asks which radar to open to, or finds the nearest one through a local gpsd.",
    "- A 60-second tour walks through the timeline, the products, the panel and the storm popover.",
    "",
    "## 0.11.0 - 2026-08-25",
    "",
    "Alert rules and the local server.",
    "",
    "- Rules decide what may interrupt you, with quiet hours and urgent-only pushes.",
    "- The local server answers with snapshots, loops and the home status.",
    "",
    "## 0.10.0 - 2026-06-02",
    "",
    "- Cross-sections and constant-altitude slices from any volume.",
    "- The 3D reflectivity view.",
    "",
    "## 0.9.0 - 2026-04-14",
    "",
    "- Multiple panes, each with its own site, product and tilt.",
    "- Workspaces save the arrangement, panes and all.",
    "",
    "## 0.8.0 - 2026-02-20",
    "",
    "- Placefiles and plug-in layers with their own refresh intervals.",
    "",
    "## 0.7.0 - 2025-12-11",
    "",
    "- Lightning, model fields and the mosaic as gridded overlays.",
    "",
    "## 0.6.0 - 2025-10-06",
    "",
    "- Storm cells with their tracks, attributes and the follow mode.",
    "",
    "## 0.5.0 - 2025-08-18",
    "",
    "- Level III products and the terminal radars.",
    "",
    "## 0.4.0 - 2025-06-30",
    "",
    "- Warnings on the map, the alert panel and desktop notifications.",
    "",
    "## 0.3.0 - 2025-05-12",
    "",
    "- Velocity dealiasing and the dual-pol moments.",
    "",
    "## 0.2.0 - 2025-03-24",
    "",
    "- The live feed follows the volume being written, sweep by sweep.",
    "",
    "## 0.1.1 - 2025-02-10",
    "",
    "- Fixes a crash on volumes without a velocity sweep.",
    "",
    "## 0.1.0 - 2025-01-27",
    "",
    "- First release: archived Level II volumes on a tiled map.",
};

// Every entry gets a line end, the last one too, and an empty entry becomes a bare CR LF, which
// keeps the blank lines between paragraphs.
std::string release_notes_joined() {
  std::string out;
  for (const char* line : kReleaseNoteLines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

}  // namespace

// The view points into a string that lives until the program ends, so callers may keep it; a view
// of a local string would dangle on return.
std::string_view release_notes_text() {
  // Built on the first call and reused afterwards, which matters because help_view_model asks for
  // the text each time it runs. The language makes this initialisation happen once even if threads
  // race to it.
  static const std::string notes = release_notes_joined();
  return notes;
}

}  // namespace gustline
