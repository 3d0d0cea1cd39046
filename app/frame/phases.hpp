#pragma once
// The frame as one ordered table of steps. `update_frame` walks it; a reader
// sees the whole order here, and a step that lands takes its row.
//
// Window steps come in two kinds. A `Draw` step draws its window, writes
// only that window's own state and leaves what the user did in the context;
// the `Apply` steps after every draw carry those outcomes out on the record,
// so no window sees another's outcome of the same frame.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/actions/action_host.hpp"
#include "app/actions/key_actions.hpp"
#include "app/frame/captures.hpp"
#include "app/frame/escape_step.hpp"
#include "app/frame/frame.hpp"
#include "app/frame/windows.hpp"
#include "app/ui/widgets/unit_frame.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"

namespace gustline {

// What the steps of one frame hand on to the steps after them.
struct FrameContext {
  App& app;
  const FrameInput& in;
  FrameOutcome& out;
  ActionHost& host;
  // Read before the settings window draws: the key that ends a capture there only rebinds.
  bool key_capture = false;
  ImU32 accent = 0;
  bool dark = true;
  std::int64_t unix_now = 0;  // the frame's wall time in whole seconds
  bool wind_on = false;       // wind particles animate: the next frame soon
  bool cheat_sheet_drawn = false;
  std::optional<std::filesystem::path> settings_found_voice{};  // the settings window's work found it
  std::optional<SettingsWindowOutcome> settings_window{};
  WindowOutcomes windows{};
  UnitAsks unit_asks{};  // what the list's units asked of the frame
  std::vector<KeyPress> leftover_keys{};  // the presses no binding took
  EscapeTarget escaped{};
  std::optional<double> pane_repaint{};  // seconds until a pane's playback steps
  CaptureStep captures{};
};

enum class PhaseKind : std::uint8_t {
  Intake,     // takes what arrived, starts what is due; draws nothing
  Draw,       // draws a window; its outcome waits in the context
  Apply,      // carries out the outcomes of the Draw steps
  After,      // reads the whole frame's input: keys, the map, saves, captures, pace
};

struct FramePhase {
  std::string_view name;
  PhaseKind kind;
  void (*run)(FrameContext&);
};

// Every step of a frame, in the order it runs.
std::span<const FramePhase> frame_phases();

}  // namespace gustline
