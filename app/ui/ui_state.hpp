#pragma once
// The state every window, panel, card and overlay owns (open flags, text
// buffers, scroll, sort), in one record the application holds behind the
// forward-declared handle of app/state/ui_handle.hpp, so the record never
// depends on what draws it. Plain data and light headers only: window bodies
// read it and the apply steps write it. Each unit's member comes from its
// line of the unit list (app/ui/units/window_units.hpp); what is written
// here is the shell's own state, shared by the units.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pane/feature_detail.hpp"
#include "app/platform/instant.hpp"
#include "app/ui/units/unit_states.hpp"
#include "app/ui/units/window_units.hpp"
#include "app/ui/widgets/window_stacks.hpp"
#include "base/channel.hpp"
#include "base/result.hpp"

namespace gustline {

struct UiState {
  // The side drawer's stack of windows and the popovers' places.
  DrawerState drawer;
  PopoverState popovers;
  // A list (a combo's, a popup menu's) stood open as the last frame ended:
  // the next Escape is the list's, which the toolkit closes.
  bool list_open = false;
  bool streamer_mode = false;
  bool streamer_tour = false;
  std::optional<Instant> tour_last_step;
  std::uint64_t tour_index = 0;  // the warning the tour showed last, kept across tours
  // The window's full-screen state as the shell last saw it, and the state
  // asked of the shell (it takes the request at the next frame).
  bool fullscreen = false;
  std::optional<bool> fullscreen_request;
  // Where the popover of the map feature last clicked stands.
  std::optional<std::array<float, 2>> popover_anchor;
  // Set by the settings window's "Download a voice" button; the frame takes it.
  bool voice_download_requested = false;

#define GUSTLINE_UI_STATE_MEMBER(member, State, slot, Outcome, rows) \
  GUSTLINE_UNIT_IF_SOME(member, State member;)
  GUSTLINE_WINDOW_UNITS(GUSTLINE_UI_STATE_MEMBER)
#undef GUSTLINE_UI_STATE_MEMBER
};

}  // namespace gustline
