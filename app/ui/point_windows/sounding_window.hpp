#pragma once
// The "Point Sounding" window's body: the header row (point, forecast-hour
// stepper, valid and run times, shear, CSV), the index cards in lines that
// fit the width, the observed-sounding row, then the Skew-T and the
// hodograph. Cards, texts and plot coordinates come from the plain functions
// below; the body draws them and returns what the user asked for.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/enums.hpp"
#include "app/ui/widgets/csv_export.hpp"
#include "dezova/feeds/models/sounding_indices.hpp"

namespace date {
class time_zone;
}

namespace gustline {

inline constexpr const char* kPointSoundingTitle = "Point Sounding";
inline constexpr float kPointSoundingWidth = 560;

struct SoundingIndexRow {
  std::string caption, value;
  bool operator==(const SoundingIndexRow&) const = default;
};
struct SoundingIndexPanel {
  std::vector<SoundingIndexRow> rows;  // empty when the fixed indices cannot be computed
  bool effective = false;              // the three effective-layer rows are there
  std::string note;                    // empty without rows
};
SoundingIndexPanel sounding_index_panel(const dezova::ModelSounding& sounding);
// A card's value: rounded to `decimals` (ties to even), the sign kept on a
// negative that rounds to zero ("-0 J/kg"), then the unit after a space.
std::string sounding_value_text(double value, int decimals, std::string_view unit = {});

// Cards that share one line of `width` points (132 each, at least one).
std::size_t sounding_cards_per_line(float width);

// "0–6 km shear ≈ 35 kt" from the first level at or above 500 hPa, in the
// Units setting's speed; none when no level reaches it.
std::optional<std::string> sounding_shear_label(const dezova::ModelSounding& sounding,
                                                VelocityUnit units = VelocityUnit::Knots);

struct SoundingPlotPoint {
  float x = 0, y = 0;
  bool operator==(const SoundingPlotPoint&) const = default;
};
struct SoundingPlotRect {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};
struct SkewTIsobar {
  float y = 0;
  std::string label;
};
struct SkewTPlot {
  std::vector<SkewTIsobar> isobars;
  std::vector<SoundingPlotPoint> temperature, dew_point, observed_temperature, observed_dew_point, parcel;
  std::vector<std::array<SoundingPlotPoint, 4>> buoyancy;
};
// The Skew-T in `rect`: levels above 195 hPa and values that are not finite
// stay out of every trace.
SkewTPlot skew_t_plot(const dezova::ModelSounding& model, const dezova::ModelSounding* observed,
                      SoundingPlotRect rect);

struct HodographPlot {
  SoundingPlotPoint centre;
  float radius = 0;  // 80 kt
  std::vector<SoundingPlotPoint> model, observed;
  std::optional<SoundingPlotPoint> first_level;
};
HodographPlot hodograph_plot(const dezova::ModelSounding& model, const dezova::ModelSounding* observed,
                             SoundingPlotRect rect);

struct PointSoundingView {
  bool sounding_fetching = false;
  const dezova::ModelSounding* sounding = nullptr;
  const std::string* sounding_error = nullptr;
  const dezova::ModelSounding* observed_sounding = nullptr;
  std::string_view observed_station;
  const std::string* observed_sounding_error = nullptr;
  bool show_observed_sounding = true;
  std::uint8_t sounding_forecast_hour = 0;
  const date::time_zone* display_zone = nullptr;
  VelocityUnit units = VelocityUnit::Knots;  // the Units setting
};

struct PointSoundingOutcome {
  std::optional<std::uint8_t> forecast_hour;  // with a refetch
  std::optional<bool> show_observed;
  std::optional<CsvExportRequest> csv;
};

// What the window draws from what it holds: the model's profile when it
// came, else the observed one on its own; and the line naming each failure
// beside it ("Sounding unavailable: …" with nothing to draw, "HRRR sounding
// unavailable: …" over the observed profile, "Observed sounding: …").
struct SoundingShown {
  const dezova::ModelSounding* lead = nullptr;
  bool lead_observed = false;
  bool model_fetching = false;
  std::optional<std::string> model_line;
  std::optional<std::string> observed_line;
};
SoundingShown sounding_shown(const PointSoundingView& view);

PointSoundingOutcome draw_point_sounding_body(const PointSoundingView& view);

}  // namespace gustline
