#pragma once
// Which open flag a window kind stands for. Every path that opens a window
// by its kind (the catalogue, key bindings, a workspace's drawer page, the
// menus) sets the flag this gives, so a window has one flag and one way in.
// Each unit names the kinds it owns beside its state (`window_flag` in its
// `_state.hpp`); the record's members are asked in the order of the unit list
// (app/ui/units/window_flags.cpp, where every unit's state is complete).

#include "app/settings/enums.hpp"

namespace gustline {

struct UiState;

// The open flag of the window of `kind`; none for the site dialog, which is
// open while its state exists.
bool* window_open_flag(UiState& ui, WindowKind kind);

// Whether the window of `kind` is open.
bool window_open(const UiState& ui, WindowKind kind);

}  // namespace gustline
