#pragma once
// Which open flag a window kind stands for. Every path that opens a window
// by its kind (the catalogue, key bindings, a workspace's drawer page, the
// menus) sets the flag this gives, so a window has one flag and one way in.
// Each unit names the kinds it owns beside its state (`window_flag` in its
// `_state.hpp`); the record's members are asked in the order of the unit list.

#include "app/settings/enums.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {

// The open flag of the window of `kind`; none for the site dialog, which is
// open while its state exists.
inline bool* window_open_flag(UiState& ui, WindowKind kind) {
  bool* flag = nullptr;
  const auto ask = [&](auto& state) {
    if constexpr (requires { window_flag(state, kind); })
      if (!flag) flag = window_flag(state, kind);
  };
#define GUSTLINE_WINDOW_FLAG_OF(member, State, slot, Outcome, rows) \
  GUSTLINE_UNIT_IF_SOME(member, ask(ui.member);)
  GUSTLINE_WINDOW_UNITS(GUSTLINE_WINDOW_FLAG_OF)
#undef GUSTLINE_WINDOW_FLAG_OF
  return flag;
}

// Whether the window of `kind` is open.
inline bool window_open(const UiState& ui, WindowKind kind) {
  if (kind == WindowKind::Site) return ui.site_dialog.has_value();
  // Only read: the flags of the record as the window kinds name them.
  const bool* flag = window_open_flag(const_cast<UiState&>(ui), kind);
  return flag && *flag;
}

}  // namespace gustline
