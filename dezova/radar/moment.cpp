/*
 * Answers lookups on the moment table, by moment through moment_info and by text through a walk
 * over the rows that returns the first match.
 */
#include "dezova/radar/moment.hpp"

#include "base/ascii.hpp"

namespace dezova {

// moment_info uses the enum value as a row index, so a misplaced row would give another moment's
// data; this stops the build instead.
static_assert([] {
  for (std::size_t i = 0; i < kMomentCount; ++i)
    if (moment_index(kMoments[i].moment) != i) return false;
  return true;
}(), "the moment table's rows are in Moment order");

std::string_view moment_label(Moment m) {
  return moment_info(m).label;
}
std::string_view moment_name(Moment m) {
  return moment_info(m).name;
}
std::pair<float, float> value_range(Moment m) {
  return {moment_info(m).low, moment_info(m).high};
}
radar_archive::MomentSlot moment_source_slot(Moment m) {
  return moment_info(m).slot;
}

std::optional<Moment> moment_from_name(std::string_view name) {
  for (const auto& r : kMoments)
    if (r.name == name) return r.moment;
  return std::nullopt;
}

// Ignores case, unlike moment_from_name, which needs the stored spelling.
std::optional<Moment> parse_radar_moment_name(std::string_view t) {
  for (const auto& r : kMoments)
    if (base::ascii_iequals(t, r.word)) return r.moment;
  // The correlation coefficient's other name, as the products call it.
  if (base::ascii_iequals(t, "rho")) return Moment::CorrelationCoefficient;
  return std::nullopt;
}

}  // namespace dezova
