#pragma once
// What the "Warning Verification" window shows of its form and the last
// report: the four score tiles, the summary and the two lists of warnings
// and storm reports, each row carrying where and when it happened.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/verification/verification_state.hpp"
#include "dezova/feeds/reports/verification.hpp"

namespace date {
class time_zone;
}

namespace gustline {

struct AppMapState;
struct AppSettings;
struct AppUi;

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
VerificationViewModel verification_view_model(const VerificationState& form,
                                              const std::optional<dezova::VerificationStats>& report,
                                              const date::time_zone* zone);

// The model of the window's state, its times in the zone of the active
// pane's site as the settings show times.
VerificationViewModel verification_view(const AppUi& ui, const AppMapState& map, const AppSettings& settings);

}  // namespace gustline
