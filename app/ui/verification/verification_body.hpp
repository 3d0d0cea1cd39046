#pragma once
// The "Warning Verification" window's body: the office and day form with
// "Verify", the last error, the four score tiles, the summary and the two
// lists of warnings and storm reports, each row a click that flies the map
// there at the moment it was issued or reported.

#include <optional>
#include <string>

#include "app/ui/widgets/window_stacks.hpp"
#include "app/ui/verification/verification_view.hpp"
#include "app/ui/widgets/csv_export.hpp"

namespace gustline {

inline constexpr const char* kVerificationTitle = "Warning Verification";
inline constexpr float kVerificationWidth = 560;  // in the side drawer


struct VerificationOutcome {
  bool refresh = false;  // "Verify"
  std::optional<std::string> office, day;
  std::optional<bool> unwarned_only;
  // A row clicked: fly there at that moment.
  std::optional<VerificationRow> fly_to;
  std::optional<CsvExportRequest> csv;  // stats, warnings and reports
};
// One tile: the value in 20-point text over the label dimmed, the tooltip
// over both, 12 points of space after.
void show_stat_tile(const VerificationTile& tile);
// `report` is the result the view was made of; its CSV is written only
// when a button asks.
VerificationOutcome draw_verification_body(const VerificationViewModel& view, const VerificationState& form,
                                           const dezova::VerificationStats* report);

// The window in the side drawer while open (none: not drawn, or under
// another page); its close writes the open flag.
std::optional<VerificationOutcome> draw_verification_window(const VerificationViewModel& view,
                                                            VerificationState& state, DrawerState& drawer);

}  // namespace gustline
