// The record of the windows' state made where every unit's state is
// complete: each member of the unit list holds a state of its own.

#include "app/ui/ui_state.hpp"

#include "app/ui/units/unit_states.hpp"  // made from the list

namespace gustline {

#define GUSTLINE_UI_STATE_MAKE(folder, member, State, slot, Outcome, rows) \
  GUSTLINE_UNIT_IF_SOME(member, , member(std::make_unique<State>()))
UiState::UiState() : drawer() GUSTLINE_WINDOW_UNITS(GUSTLINE_UI_STATE_MAKE) {}
#undef GUSTLINE_UI_STATE_MAKE
UiState::UiState(UiState&&) noexcept = default;
UiState& UiState::operator=(UiState&&) noexcept = default;
UiState::~UiState() = default;

}  // namespace gustline
