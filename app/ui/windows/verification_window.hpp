#pragma once
// The "Warning Verification" window's body: the office and day form with
// "Verify", the last error, the four score tiles, the summary and the two
// lists of warnings and storm reports, each row a click that flies the map
// there at the moment it was issued or reported.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/ui_state.hpp"
#include "app/ui/windows/csv_export.hpp"
#include "dezova/feeds/reports/verification.hpp"

namespace date {
class time_zone;
}

namespace gustline {

inline constexpr std::array<std::uint8_t, 3> kVerifiedRowColour{120, 220, 140};
inline constexpr std::array<std::uint8_t, 3> kMissedRowColour{230, 130, 130};

struct VerificationTile {
  std::string label, value, tooltip;
  bool operator==(const VerificationTile&) const = default;
};

struct VerificationRow {
  std::string text;
  bool good = false;  // verified, or warned: drawn green, else red
  double lon = 0, lat = 0;
  std::chrono::sys_seconds at{};
};

struct VerificationViewModel {
  bool loading = false;
  std::optional<std::string> error;
  bool has_result = false;
  std::vector<VerificationTile> tiles;  // POD, FAR, CSI, avg lead
  std::string summary;
  bool unwarned_only = false;
  bool show_warnings = true;
  std::vector<VerificationRow> warnings;
  std::vector<VerificationRow> reports;
};
VerificationViewModel verification_view_model(const VerificationFormState& form,
                                              const std::optional<dezova::VerificationStats>& report,
                                              const date::time_zone* zone);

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
VerificationOutcome draw_verification_body(const VerificationViewModel& view, const VerificationFormState& form,
                                           const dezova::VerificationStats* report);

}  // namespace gustline
