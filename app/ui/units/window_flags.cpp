#include "app/ui/window_flags.hpp"

#include <optional>

#include "app/ui/ui_state.hpp"
#include "app/ui/units/unit_states.hpp"  // made from the list

namespace gustline {

bool* window_open_flag(UiState& ui, WindowKind kind) {
  bool* flag = nullptr;
  const auto ask = [&](auto& state) {
    if constexpr (requires { window_flag(state, kind); })
      if (!flag) flag = window_flag(state, kind);
  };
#define GUSTLINE_WINDOW_FLAG_OF(folder, member, State, slot, Outcome, rows) \
  GUSTLINE_UNIT_IF_SOME(member, ask(static_cast<State&>(ui.member));)
  GUSTLINE_WINDOW_UNITS(GUSTLINE_WINDOW_FLAG_OF)
#undef GUSTLINE_WINDOW_FLAG_OF
  return flag;
}

bool window_open(const UiState& ui, WindowKind kind) {
  if (kind == WindowKind::Site) return ui.site_dialog.has_value();
  // Only read: the flags of the record as the window kinds name them.
  const bool* flag = window_open_flag(const_cast<UiState&>(ui), kind);
  return flag && *flag;
}

}  // namespace gustline
