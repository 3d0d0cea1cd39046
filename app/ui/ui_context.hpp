#pragma once
// The UI's frame state that outlives one frame but belongs to one window:
// the harness's recorder, the motion governor and the repaint asks of the
// frame being drawn. It hangs off the ImGui context it serves (the shell and
// the headless harness each attach one right after making their context),
// so two windows, or two tests one after another, never share it. UI
// thread only.

#include <optional>

#include "app/ui/motion_flags.hpp"

namespace gustline {

class UiRecorder;

struct UiContextState {
  UiRecorder* recorder = nullptr;
  MotionGovernor motion;
  std::optional<double> frame_request;  // seconds: the soonest ask of the frame
  // The interface's scale (the setting, or the screen's): a text drawn at a
  // size of its own (a heading) is drawn that much larger.
  float zoom = 1.0f;
};

// The state of the current ImGui context; none without a context or before
// one was attached.
UiContextState* ui_context_state();
// Attaches `state` to the current ImGui context; the owner keeps it alive
// as long as the context.
void attach_ui_context_state(UiContextState& state);

// The interface's scale of the current context (1 without one): a size a
// body sets in points of its own (a button's width, a window's cap) is
// multiplied by it, as the style's sizes and the fonts are.
float ui_zoom();

}  // namespace gustline
