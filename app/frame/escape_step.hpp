#pragma once
// Escape closes whatever is in front, one thing a press: the cheat sheet, the
// tour's card, a popover, the point forecast, the feature details card, the
// basemap picker, the welcome window, the site dialog, the event library,
// the chase replay, the active map tool, the top page of the side drawer
// (the page under it shows again), then the side panel. A list that stood
// open (a combo's, a popup menu's) is in front of them all: the toolkit
// closes it, and that press closes nothing else. Escape is never bound; in
// a text field it leaves the field and closes what is in front in the same
// press.

#include <cstdint>
#include <span>

#include "app/actions/key_actions.hpp"

namespace gustline {

struct AppMapState;
struct AppUi;

enum class EscapeTarget : std::uint8_t {
  Nothing,
  List,  // closed by the toolkit
  CheatSheet,  // closed by its own step
  Tour,
  Popover,
  Forecast,
  FeatureDetails,
  BasemapPicker,
  Welcome,
  SiteDialog,
  EventLibrary,
  ChaseReplay,
  MapTool,  // ended by the tool's own step
  DrawerPage,
  Panel,
};

// What is in front after the frame `frame_nr` drew: drawer pages and
// popovers count only when that frame drew them.
EscapeTarget escape_target(const AppUi& ui, const AppMapState& map, std::uint64_t frame_nr);

// Closes `target`; a drawer page or popover closes at its next call, as its
// own Close would.
void close_escape_target(AppUi& ui, EscapeTarget target);

// The frame's step: when this frame's presses hold Escape, what is in front,
// closed unless its own step does that. Nothing when Escape was not pressed.
// Then notes whether a list stands open as the frame ends, for the next
// frame's press (the toolkit closes a list before the frame draws).
EscapeTarget escape_step(AppUi& ui, const AppMapState& map, std::span<const KeyPress> presses,
                         std::uint64_t frame_nr);

// A list (a combo's, a popup menu's: any popup but a modal one) open in the
// current ImGui context.
bool toolkit_list_open();

}  // namespace gustline
