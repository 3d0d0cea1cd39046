#pragma once
// The state every window, panel, card and overlay owns (open flags, text
// buffers, scroll, sort), in one record the application holds behind the
// forward-declared handle of app/state/ui_handle.hpp, so the record never
// depends on what draws it. Each unit's member comes from its line of the
// unit list (app/ui/units/window_units.hpp) and is only declared here (the
// declarations the build makes from the list): the
// unit's state is held through a `UnitHold`, made in the list's folder
// (app/ui/units/unit_holds.cpp), so a file that reads a unit's state includes
// that unit's state header itself and a change of one state rebuilds its
// readers alone. What is written here is the shell's own state, shared by
// the units.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/pane/feature_detail.hpp"
#include "app/platform/instant.hpp"
#include "app/ui/units/unit_declarations.hpp"  // made from the list
#include "app/ui/units/window_units.hpp"
#include "app/ui/widgets/window_stacks.hpp"
#include "base/channel.hpp"
#include "base/result.hpp"

namespace gustline {

// An owning hold on one unit's state, complete only where the state's header
// is included: a const hold shows a const state, as the record's handle does.
// It reads as the state where a reference to the state is asked for.
template <class State>
class UnitHold {
 public:
  explicit UnitHold(std::unique_ptr<State> state) : state_(std::move(state)) {}

  State* operator->() { return state_.get(); }
  const State* operator->() const { return state_.get(); }
  State& operator*() { return *state_; }
  const State& operator*() const { return *state_; }
  operator State&() { return *state_; }
  operator const State&() const { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// The hold of a unit that is open while its state exists (the site dialog):
// it reads as the optional it holds.
template <class State>
class UnitHold<std::optional<State>> {
 public:
  explicit UnitHold(std::unique_ptr<std::optional<State>> state) : state_(std::move(state)) {}

  explicit operator bool() const { return state_->has_value(); }
  bool has_value() const { return state_->has_value(); }
  State* operator->() { return &**state_; }
  const State* operator->() const { return &**state_; }
  State& operator*() { return **state_; }
  const State& operator*() const { return **state_; }
  template <class... Args>
  State& emplace(Args&&... args) { return state_->emplace(std::forward<Args>(args)...); }
  void reset() { state_->reset(); }
  UnitHold& operator=(State state) {
    *state_ = std::move(state);
    return *this;
  }
  operator std::optional<State>&() { return *state_; }
  operator const std::optional<State>&() const { return *state_; }

 private:
  std::unique_ptr<std::optional<State>> state_;
};

struct UiState {
  // Made in the list's folder, where every unit's state is complete.
  UiState();
  UiState(UiState&&) noexcept;
  UiState& operator=(UiState&&) noexcept;
  UiState(const UiState&) = delete;
  UiState& operator=(const UiState&) = delete;
  ~UiState();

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

#define GUSTLINE_UI_STATE_MEMBER(folder, member, State, slot, Outcome, rows) \
  GUSTLINE_UNIT_IF_SOME(member, UnitHold<State> member;)
  GUSTLINE_WINDOW_UNITS(GUSTLINE_UI_STATE_MEMBER)
#undef GUSTLINE_UI_STATE_MEMBER
};

// Each unit's state by its type, for the parts of the unit's rows
// (app/ui/widgets/unit_parts.hpp); made where the row is, whose unit's
// state is complete there.
#define GUSTLINE_UI_STATE_OF(folder, member, State, slot, Outcome, rows)           \
  GUSTLINE_UNIT_IF_SOME(member, template <class Ui> State& unit_state(Ui& ui, std::type_identity<State>) { \
    return ui.member;                                                                  \
  })
GUSTLINE_WINDOW_UNITS(GUSTLINE_UI_STATE_OF)
#undef GUSTLINE_UI_STATE_OF

}  // namespace gustline
