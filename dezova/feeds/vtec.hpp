#pragma once
// The event identity of a warning product: its first operational P-VTEC line
// (/O.NEW.KOUN.TO.W.0045.240520T2100Z-240520T2145Z/).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dezova {

enum class VtecAction : std::uint8_t { New, Continued, Extended, Ended, Upgraded, Other };

struct VtecCode {
  std::string office;
  std::string phenomena;
  std::string significance;
  std::uint16_t event_number = 0;
  std::uint16_t year = 0;  // of the begin time, or of the end time when the begin is not set
  VtecAction action = VtecAction::Other;
  bool operator==(const VtecCode&) const = default;
};

VtecAction vtec_action_code(std::string_view action);

// Lines of another product class (test, experimental) and lines that do not
// read are passed over.
std::optional<VtecCode> read_vtec_line(std::string_view product_text);

}  // namespace dezova
