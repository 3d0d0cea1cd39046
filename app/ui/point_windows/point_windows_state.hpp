#pragma once
// The point windows' own state: which of the "Forecast" popover, the
// "Point Sounding" and the "Tropical products" windows are open (the
// "Forecast Discussion" opens by the window flag of its kind), whether the
// sounding shows the balloon's traces, and the storm and product the
// tropical window has picked. What they show is the record's.

#include <cstdint>
#include <optional>
#include <string>

namespace gustline {

struct PointWindowsUiState {
  bool forecast_open = false;
  bool sounding_open = false;
  bool tropical_open = false;
  bool show_observed_sounding = true;
  std::optional<std::string> selected_tropical_storm;
  std::uint8_t tropical_product_kind = 0;  // kTropicalAdvisory or kTropicalDiscussion
};

}  // namespace gustline
