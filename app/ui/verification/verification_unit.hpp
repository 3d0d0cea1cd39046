#pragma once
// The verification window as a unit of the list (app/ui/units): the parts
// of the record it reads and writes, and its rows (its reply taken each
// frame before it draws).

#include "app/state/app_parts.hpp"
#include "app/ui/verification/verification_apply.hpp"
#include "app/ui/verification/verification_view.hpp"
#include "app/ui/widgets/unit_frame.hpp"

namespace gustline {

struct VerificationUnit {
  using Outcome = VerificationOutcome;
  static constexpr UnitRowNames rows{"verification reply", "verification", "verification outcome",
                                     DrawPlace::after_guides, ApplyPlace::after_guides};

  struct Parts {
    VerificationState& state;
    DrawerState& drawer;
    AppUi& ui;
    AppMapState& map;
    AppSettings& settings;
    AppServices& services;
    template <class Record>
    explicit Parts(Record& r)
        : state(r.ui->verification), drawer(r.ui->drawer), ui(r), map(r), settings(r), services(r) {}
  };

  static void intake(Parts& p, const UnitFrame&) { take_verification_reply(p.ui); }
  static std::optional<Outcome> draw(Parts& p, const UnitFrame&) {
    if (!p.state.open) return std::nullopt;
    return draw_verification_window(verification_view(p.ui, p.map, p.settings), p.state, p.drawer);
  }
  static void apply(Parts& p, const Outcome& outcome, const UnitFrame&) {
    apply_verification_outcome(p.ui, p.map, p.services, outcome);
  }
};

}  // namespace gustline
