/*
 * Formats times and storm cell attributes as display text. A site is first resolved to a time
 * zone, or to null, and the time formatter reads null as UTC, so a failed lookup still gives a
 * usable label. The cell text converts the product's units to the chosen ones and leaves out what
 * the cell lacks.
 */
#include "app/pane/time_labels.hpp"

#include <date/date.h>
#include <date/tz.h>
#include <fmt/format.h>

#include <optional>

#include "app/alerts/feature_time.hpp"
#include "app/pane/overlays/display_units.hpp"
#include "dezova/features/radar_time_zones.hpp"
#include "dezova/products/level3/storm_cell.hpp"

namespace gustline {

namespace {

constexpr std::string_view kTimeLabelsDash = "—";

// The format is parsed at run time, so it must suit a single float; a bad one throws instead of
// failing the build.
std::string time_labels_with_unit(const std::optional<float>& value, std::string_view format,
                                  std::string_view unit) {
  if (!value) return std::string(kTimeLabelsDash);
  return fmt::format(fmt::runtime(format), *value) + std::string(unit);
}

}  // namespace

std::string format_local_time_label(std::chrono::sys_seconds t, const date::time_zone* zone) {
  if (zone == nullptr) return date::format("%Y-%m-%d %H:%MZ", t);
  // The date is taken after conversion to local time: 02:00 UTC on May 21 reads as May 20 in a
  // zone five hours behind. The abbreviation is looked up for the same instant, so it follows
  // daylight saving.
  const auto local = zone->to_local(t);
  const date::year_month_day ymd{date::floor<date::days>(local)};
  return fmt::format("{} {}, {} {}", date::format("%b", ymd.month()), static_cast<unsigned>(ymd.day()),
                     format_zone_clock(t, *zone), zone->get_info(t).abbrev);
}

const date::time_zone* site_time_zone(const std::optional<std::string>& site, TimeDisplay display) {
  if (display == TimeDisplay::Utc || !site) return nullptr;
  const auto name = dezova::radar_site_code_lookup(*site);
  if (!name) return nullptr;
  // The lookup throws for an unknown name; catching it here makes the times fall back to UTC.
  try {
    return date::locate_zone(*name);
  } catch (const std::exception&) {
    return nullptr;  // a zone name the installed database lacks
  }
}

std::string storm_cell_detail_text(const dezova::StormCell& cell, VelocityUnit units) {
  // The product speaks nautical miles, knots and kft; the screen the Units setting.
  const ScreenUnit distance = screen_distance_unit(units), speed = screen_speed_unit(units);
  const auto aloft = [&](const std::optional<float>& kft) {
    return kft ? screen_aloft_text(*kft, units) : std::string(kTimeLabelsDash);
  };
  std::string text;
  // Both halves are needed for the line. The range goes from nautical miles to kilometres and then
  // to the display unit, so 10 nm passes through 18.52 km.
  if (cell.azimuth_deg && cell.range_nm)
    text += fmt::format("\nPosition: {:.0f}° / {:.0f} {}\n", *cell.azimuth_deg,
                        *cell.range_nm * kKmPerNauticalMile * distance.per_base, distance.text);
  // Knots are first divided down to metres per second, the base that the speed unit's factor
  // expects.
  if (cell.movement_deg && cell.movement_kt)
    text += fmt::format("\nMovement: {:.0f}° @ {:.0f} {}\n", *cell.movement_deg,
                        *cell.movement_kt * (speed.per_base / kKnotsPerMetrePerSecond), speed.text);
  if (cell.max_dbz)
    text += fmt::format("Max reflectivity: {} @ {}\n", time_labels_with_unit(cell.max_dbz, "{:.1f}", " dBZ"),
                        aloft(cell.max_dbz_height_kft));
  // One of the two heights is enough for the line; the absent one shows as a dash.
  if (cell.top_kft || cell.base_kft) text += fmt::format("Top / base: {} / {}\n", aloft(cell.top_kft), aloft(cell.base_kft));
  if (cell.vil)
    text += fmt::format("Cell-based VIL: {}\n", time_labels_with_unit(cell.vil, "{:.1f}", " kg/m²"));
  if (cell.poh || cell.posh) {
    const auto whole = [](const std::optional<std::int32_t>& v) {
      return v ? std::to_string(*v) : std::string(kTimeLabelsDash);
    };
    text += fmt::format("POH / POSH: {} / {}%\n", whole(cell.poh), whole(cell.posh));
  }
  // Hail size stays in inches whatever the Units setting says.
  if (cell.hail_in) text += fmt::format("Max hail size: {:.2f} in\n", *cell.hail_in);
  if (cell.tvs) text += "TVS: " + *cell.tvs + "\n";
  if (cell.meso) text += "Mesocyclone: " + *cell.meso + "\n";
  // Each line ends in a break, so the last one is trimmed here. A cell with no attributes leaves
  // an empty string.
  const auto end = text.find_last_not_of(" \t\n\v\f\r");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

}  // namespace gustline
