#pragma once
// The rows of the phase table made from the unit list
// (app/ui/units/window_units.hpp): for each unit of the list that names its
// unit type, an Intake row (when the unit takes answers before it draws) and
// a Draw row at the draw place its rows name, and an Apply row at its apply
// place. Each place of the table runs the rows of the units that name it,
// in the list's order. Each row builds the unit's `Parts` from the record,
// so a unit reads and writes what its parts name; the outcome waits in the
// unit's slot of `WindowOutcomes` between the two.

#include <algorithm>
#include <array>
#include <cstddef>

#include "app/frame/phases.hpp"
#include "app/ui/units/unit_rows.hpp"
#include "app/ui/units/window_units.hpp"
#include "app/ui/widgets/unit_frame.hpp"

namespace gustline {

inline UnitFrame unit_frame_of(FrameContext& c) {
  return {c.in.now, c.in.ui_time, c.accent, c.dark, &c.host, &c.unit_asks};
}

// A unit's step (`intake`, `draw`, `apply`, `settle`) takes the frame last,
// and only when it reads it.
#define GUSTLINE_UNIT_STEP(step, ...)                                        \
  [&]() -> decltype(auto) {                                                  \
    if constexpr (requires { Unit::step(__VA_ARGS__, frame); })              \
      return Unit::step(__VA_ARGS__, frame);                                 \
    else                                                                     \
      return Unit::step(__VA_ARGS__);                                        \
  }()
#define GUSTLINE_UNIT_HAS_STEP(step, ...) \
  (requires { Unit::step(__VA_ARGS__, frame); } || requires { Unit::step(__VA_ARGS__); })

template <class Unit, auto Slot, DrawPlace At>
constexpr auto unit_draw_rows() {
  if constexpr (Unit::rows.draw_at != At) {
    return std::array<FramePhase, 0>{};
  } else {
    constexpr FramePhase draw{Unit::rows.draw, PhaseKind::Draw, [](FrameContext& c) {
                                typename Unit::Parts parts(c.app);
                                const UnitFrame frame = unit_frame_of(c);
                                c.windows.*Slot = GUSTLINE_UNIT_STEP(draw, parts);
                              }};
    if constexpr (requires { &Unit::intake; }) {
      constexpr FramePhase intake{Unit::rows.intake, PhaseKind::Intake, [](FrameContext& c) {
                                    typename Unit::Parts parts(c.app);
                                    const UnitFrame frame = unit_frame_of(c);
                                    GUSTLINE_UNIT_STEP(intake, parts);
                                  }};
      return std::array{intake, draw};
    } else {
      return std::array{draw};
    }
  }
}

template <class Unit, auto Slot, ApplyPlace At>
constexpr auto unit_apply_rows() {
  if constexpr (Unit::rows.apply_at != At) {
    return std::array<FramePhase, 0>{};
  } else {
    return std::array{FramePhase{Unit::rows.apply, PhaseKind::Apply, [](FrameContext& c) {
                                   typename Unit::Parts parts(c.app);
                                   const UnitFrame frame = unit_frame_of(c);
                                   // An apply that takes the slot itself runs every frame.
                                   const auto& outcome = c.windows.*Slot;
                                   if constexpr (GUSTLINE_UNIT_HAS_STEP(apply, parts, outcome))
                                     GUSTLINE_UNIT_STEP(apply, parts, outcome);
                                   else if (outcome)
                                     GUSTLINE_UNIT_STEP(apply, parts, *outcome);
                                   if constexpr (requires { &Unit::settle; }) GUSTLINE_UNIT_STEP(settle, parts);
                                 }}};
  }
}
#undef GUSTLINE_UNIT_HAS_STEP
#undef GUSTLINE_UNIT_STEP

// One table of rows from several: the hand-written ones and the list's.
template <std::size_t... N>
constexpr auto join_phase_rows(const std::array<FramePhase, N>&... parts) {
  std::array<FramePhase, (N + ...)> out{};
  std::size_t at = 0;
  ((std::copy(parts.begin(), parts.end(), out.begin() + at), at += N), ...);
  return out;
}

// The list's rows of one place, in the list's order.
#define GUSTLINE_UNIT_DRAW_ROWS(folder, member, State, slot, Outcome, Unit) \
  GUSTLINE_UNIT_IF_SOME(Unit, unit_draw_rows<Unit, &WindowOutcomes::slot, At>(), )
#define GUSTLINE_UNIT_APPLY_ROWS(folder, member, State, slot, Outcome, Unit) \
  GUSTLINE_UNIT_IF_SOME(Unit, unit_apply_rows<Unit, &WindowOutcomes::slot, At>(), )
template <DrawPlace At>
constexpr auto list_draw_rows() {
  return join_phase_rows(GUSTLINE_WINDOW_UNITS(GUSTLINE_UNIT_DRAW_ROWS) std::array<FramePhase, 0>{});
}
template <ApplyPlace At>
constexpr auto list_apply_rows() {
  return join_phase_rows(GUSTLINE_WINDOW_UNITS(GUSTLINE_UNIT_APPLY_ROWS) std::array<FramePhase, 0>{});
}
#undef GUSTLINE_UNIT_DRAW_ROWS
#undef GUSTLINE_UNIT_APPLY_ROWS

// Whether every row of the list's units stands in `table`: a unit naming a
// place the table does not run would lose its rows without a word.
template <std::size_t N>
constexpr bool list_rows_placed(const std::array<FramePhase, N>& table) {
  const auto has = [&](std::string_view name) {
    return name.empty() || std::ranges::any_of(table, [&](const FramePhase& p) { return p.name == name; });
  };
  bool placed = true;
#define GUSTLINE_UNIT_PLACED(folder, member, State, slot, Outcome, Unit) \
  GUSTLINE_UNIT_IF_SOME(                                                 \
      Unit, placed = placed && has(Unit::rows.intake) && has(Unit::rows.draw) && has(Unit::rows.apply);)
  GUSTLINE_WINDOW_UNITS(GUSTLINE_UNIT_PLACED)
#undef GUSTLINE_UNIT_PLACED
  return placed;
}

}  // namespace gustline
