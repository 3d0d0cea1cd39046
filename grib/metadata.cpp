/*
 * Turns the numeric codes of a GRIB message into text and gathers the answers about one message
 * into a single metadata record. grib_message_metadata first has inventory_key compose a
 * colon-separated key from the parameter, valid time, levels, ensemble, probability and process
 * parts, then asks the message_ operations again for the typed fields. The name functions map a
 * code to a fixed literal and have a fallback text for codes they don't list, so they can't fail.
 * Errors travel up through GRIB_TRY, while parts of the key are optional and drop out quietly.
 * Nothing is kept between calls.
 */
#include "grib/metadata.hpp"

#include <fmt/core.h>

#include <chrono>
#include <cmath>

namespace grib {

// The returned views point at string literals, so they stay valid for the whole run. These texts
// end up in the inventory key through level_part, so changing one changes the keys of messages on
// that surface. An unlisted code gives an empty text, not an error.
std::string_view fixed_surface_name(FixedSurfaceType type) {
  switch (static_cast<std::uint8_t>(type)) {
    case 1:
      return "surface";
    case 2:
      return "cloud base";
    case 3:
      return "cloud top";
    case 4:
      return "zerodegreeisotherm";
    case 5:
      return "adiabaticcondensationlifted";
    case 6:
      return "maximumwindlevel";
    case 7:
      return "tropopause";
    case 8:
      return "top of atmosphere";
    case 9:
      return "seabottom";
    case 10:
      return "entire atmosphere";
    case 14:
      return "leveloffreeconvection";
    case 20:
      return "isothermallevel";
    // The text has to agree with level_part, which divides the value of surface 100 by 100 before
    // printing it in front of this unit.
    case 100:
      return "mb";
    case 101:
      return "meansealevel";
    case 102:
      return "specificaltitudeabovemeansealevel";
    case 103:
      return "above ground";
    case 104:
      return "sigmalevel";
    case 105:
      return "hybridlevel";
    case 106:
      return "depthbelowlandsurface";
    case 108:
      return "levelatspecifiedpressuredifferencefromgroundtolevel";
    case 109:
      return "potentialvorticitysurface";
    case 111:
      return "etalevel";
    case 114:
      return "snowlevel";
    case 115:
      return "sigmaheightlevel";
    case 150:
      return "generalizedverticalheightcoordinate";
    case 160:
      return "depthbelowsealevel";
    case 161:
      return "depthbelowwatersurface";
    case 166:
      return "mixinglayer";
    case 195:
      return "reservedlocal195";
    case 196:
      return "reservedlocal196";
    case 197:
      return "reservedlocal197";
    case 200:
      return "entireatmosphereassinglelayer";
    case 201:
      return "entireoceanassinglelayer";
    case 204:
      return "highesttroposphericfreezinglevel";
    case 211:
      return "boundarylayercloudlayer";
    case 212:
      return "lowcloudbottomlevel";
    case 213:
      return "lowcloudtoplevel";
    case 214:
      return "lowcloudlayer";
    case 215:
      return "cloud ceiling";
    case 220:
      return "planetary boundary layer";
    case 222:
      return "middlecloudbottomlevel";
    case 223:
      return "middlecloudtoplevel";
    case 224:
      return "middlecloudlayer";
    case 232:
      return "highcloudbottomlevel";
    case 233:
      return "highcloudtoplevel";
    case 234:
      return "highcloudlayer";
    case 241:
      return "sequence";
    case 242:
      return "convectivecloudbottomlevel";
    case 243:
      return "convectivecloudtoplevel";
    case 244:
      return "convectivecloudlayer";
    case 247:
      return "equilibriumlevel";
    default:
      return "";
  }
}

// Codes 0 to 18 index the first table directly and 192 to 196 index the second after subtracting
// 192, so 194 gives entry 2, "neighborhood probability". Entry order is therefore the code order,
// and the bounds below must grow together with the tables or a read runs past the end.
std::string_view generating_process_name(GeneratingProcess process) {
  static constexpr std::string_view kWmo[] = {"analysis",
                                              "initialization",
                                              "forecast",
                                              "bias corrected forecast",
                                              "ensemble forecast",
                                              "probability forecast",
                                              "forecast error",
                                              "analysis error",
                                              "observation",
                                              "climatological",
                                              "probability weighted forecast",
                                              "bias corrected ensemble forecast",
                                              "post-processed analysis",
                                              "post-processed forecast",
                                              "nowcast",
                                              "hindcast",
                                              "physical retrieval",
                                              "regression analysis",
                                              "difference between two forecasts"};
  static constexpr std::string_view kLocal[] = {
      "forecast confidence indicator", "probability matched mean", "neighborhood probability",
      "bias corrected downscaled ensemble forecast", "perturbed analysis for ensemble initialization"};
  const auto code = static_cast<std::uint8_t>(process);
  if (code <= 18) return kWmo[code];
  if (code >= 192 && code <= 196) return kLocal[code - 192];
  return "missing";
}

// The position in the table is the code: 0 is "average", 12 is "returnperiod". The bound matches
// the thirteen entries.
std::string_view statistical_process_name(StatisticalProcess process) {
  static constexpr std::string_view kNames[] = {
      "average",
      "accumulation",
      "maximum",
      "minimum",
      "value at the end of the time range minus value at the beginning",
      "rootmeansquare",
      "standarddeviation",
      "temporal variance",
      "value at the beginning of the time range minus value at the end",
      "ratio",
      "standardizedanomaly",
      "summation",
      "returnperiod"};
  const auto code = static_cast<std::uint8_t>(process);
  return code <= 12 ? kNames[code] : "missing";
}

// Uses the same two-range lookup as generating_process_name, with 192 to 204 in the second table:
// 193 gives "10%" and 204 gives "95%". Codes in neither range give the generic "derived".
std::string_view derived_forecast_abbrev(DerivedForecastType type) {
  static constexpr std::string_view kWmo[] = {"mean",   "wmean",    "stddev",          "nstddev",
                                              "spread", "lanomaly", "uwmeanclustered", "intquartrange",
                                              "min",    "max"};
  static constexpr std::string_view kLocal[] = {
      "mode",    "10%", "50%", "90%", "statweighted", "clim%", "devmeanfromclim", "extremeforecastidx",
      "eqwmean", "5%",  "25%", "75%", "95%"};
  const auto code = static_cast<std::uint8_t>(type);
  if (code <= 9) return kWmo[code];
  if (code >= 192 && code <= 204) return kLocal[code - 192];
  return "derived";
}

namespace {

// Whole number, an exact half going to the even neighbour.
std::string whole(double v) {
  // nearbyint follows the current rounding mode, which by default sends 2.5 to 2 and 3.5 to 4. The
  // number is already whole when it is formatted, so the format adds no rounding of its own.
  return fmt::format("{:.0f}", std::nearbyint(v));
}

// Code Table 4.5: an isobaric surface.
constexpr FixedSurfaceType kIsobaric{100};

// Gives one level of the key with its own leading colon, or nothing for a missing surface, so the
// caller can join both levels without testing them. A surface without a value keeps its name: type
// 1 with no value gives ": in surface", and with value 0 it gives ":0 in surface".
std::string level_part(const FixedSurface& s) {
  if (s.first == FixedSurfaceType::Missing) return "";
  std::string value;
  // Rounding happens in pascals, before the division, so up to two decimals of a millibar survive:
  // 25 Pa becomes 0.25. Sending the quotient through whole() would merge such upper levels into 0.
  if (s.second && s.first == kIsobaric) {
    // The value is in pascals and the key names the level in millibars.
    value = fmt::format("{}", std::nearbyint(*s.second) / 100.0);
  } else if (s.second) {
    value = whole(*s.second);
  }
  return fmt::format(":{} in {}", value, fixed_surface_name(s.first));
}

// Folds a failed answer and an absent value into the same nullopt, so an optional part of the key
// is left out in both cases. The caller of inventory_key asks these questions again with GRIB_TRY,
// and there an error does count.
template <class T>
std::optional<T> ignored(GribResult<std::optional<T>> r) {
  return r ? *r : std::nullopt;
}

// Evaluates expr once, returns its error from the enclosing function, or else moves the value into
// a new variable var. It expands to several statements and declares two names, so it needs a
// braced scope, can't be the body of a bare if, and needs a var not yet used in that scope. For a
// result that wraps an optional, an empty optional is a success and passes through.
#define GRIB_TRY(var, expr)                              \
  auto var##_r = (expr);                                 \
  if (!var##_r) return std::unexpected(var##_r.error()); \
  auto var = std::move(*var##_r)

// The parameter's texts. An edition-1 number that no table lists leaves them
// empty rather than failing: the values and the grid are still good, and
// the feeds know which field they asked for.
GribResult<GribParameter> parameter_texts(const GribMessage& m) {
  auto p = message_parameter(m);
  // Any lookup error of an edition-1 message ends here as a default GribParameter, while an
  // edition-2 error goes on to the caller. The key and the metadata both come through this
  // function, so they treat such a message alike.
  if (!p && std::holds_alternative<Grib1Message>(m)) return GribParameter{};
  return p;
}

// Each optional part is built as a string that is either empty or starts with its own colon, so
// absent parts leave no gap. Errors in the surfaces, parameter, derived type or generating process
// fail the whole key.
GribResult<std::string> inventory_key(const GribMessage& m) {
  GRIB_TRY(first, message_first_fixed_surface(m));
  GRIB_TRY(second, message_second_fixed_surface(m));
  std::string date;
  // Without a valid time the key simply has no date part.
  if (const auto valid = message_valid_time(m)) {
    // floor rounds towards the past, also for times before 1970, so the remainder after taking off
    // the day lies between 00:00 and 23:59. A truncating cast would give negative hours there.
    // Seconds are dropped.
    const auto t = std::chrono::floor<std::chrono::minutes>(*valid);
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const std::chrono::year_month_day ymd{day};
    const std::chrono::hh_mm_ss hms{t - day};
    date = fmt::format(":{:04}{:02}{:02}{:02}{:02}", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                       hms.hours().count(), hms.minutes().count());
  }
  GRIB_TRY(parameter, parameter_texts(m));
  const std::string& abbrev = parameter.abbrev;
  GRIB_TRY(derived, message_derived_forecast_type(m));
  const std::string derived_part = derived ? std::string(derived_forecast_abbrev(*derived)) : "";
  GRIB_TRY(process, message_generating_process(m));
  const auto stat = ignored(message_statistical_process(m));
  // The trailing space separates the statistic from the process name that follows it: codes 0 and
  // 2 give "average forecast".
  const std::string stat_part = stat ? std::string(statistical_process_name(*stat)) + " " : "";
  GRIB_TRY(first_again, message_first_fixed_surface(m));
  const std::string first_part = level_part(first_again);
  GRIB_TRY(second_again, message_second_fixed_surface(m));
  const std::string second_part = level_part(second_again);

  std::string ens;
  if (const auto p = ignored(message_perturbation_number(m))) ens = fmt::format(":ens{}", *p);
  std::string pctl;
  if (const auto p = ignored(message_percentile(m))) pctl = fmt::format(":pctl{}", *p);
  std::string prob;
  // The limits are looked at only when there is a probability type. Type 2 with limits 0 and 0.254
  // gives ":probt2_0.00000_0.25400"; the cast makes the type print as its number.
  if (const auto p = ignored(message_probability_type(m))) {
    prob = fmt::format(":probt{}", static_cast<unsigned>(*p));
    if (const auto lo = ignored(message_lower_limit(m))) prob += fmt::format("_{:.5f}", *lo);
    if (const auto hi = ignored(message_upper_limit(m))) prob += fmt::format("_{:.5f}", *hi);
  }
  const auto anomaly = message_is_anomaly(m);
  const std::string anom = anomaly && *anomaly ? ":anom" : "";
  std::string wave;
  if (const auto w = ignored(message_wave_period_range(m))) {
    // An open end leaves its place empty but keeps the dash, so a range from 10 with no upper end
    // gives ":per10-s".
    wave = ":per" + (w->first ? whole(*w->first) : "") + "-" + (w->second ? whole(*w->second) : "") + "s";
  }
  (void)first;
  (void)second;
  // The order of the parts is the format of the key. The colon before the process is written even
  // when everything optional is absent, and the process name needs the std::string because a
  // string and a string_view can't be added directly.
  return abbrev + date + first_part + second_part + ens + pctl + prob + wave + anom + ":" + stat_part +
         std::string(generating_process_name(process)) + derived_part;
}

}  // namespace

// All or nothing: the first GRIB_TRY that fails returns its error and drops the half-filled
// record. The order of the calls decides which error the caller sees when several would fail, and
// those of the key come first.
GribResult<GribMessageMetadata> grib_message_metadata(const GribMessage& m) {
  GRIB_TRY(key, inventory_key(m));
  GribMessageMetadata md;
  md.key = std::move(key);
  md.message_size = message_size(m);
  GRIB_TRY(parameter, parameter_texts(m));
  md.abbrev = std::move(parameter.abbrev);
  md.name = std::move(parameter.name);
  md.unit = std::move(parameter.unit);
  GRIB_TRY(process, message_generating_process(m));
  GRIB_TRY(stat, message_statistical_process(m));
  GRIB_TRY(time_unit, message_time_unit(m));
  GRIB_TRY(increment_unit, message_time_increment_unit(m));
  GRIB_TRY(forecast_time, message_forecast_time(m));
  GRIB_TRY(increment, message_time_increment(m));
  md.generating_process = process;
  md.statistical_process = stat;
  md.time_unit = time_unit;
  md.time_increment_unit = increment_unit;
  md.forecast_time = forecast_time;
  md.time_increment = increment;
  GRIB_TRY(discipline, message_discipline(m));
  md.discipline = discipline;
  md.discipline_name = discipline_name(discipline);
  GRIB_TRY(category_name, message_category_name(m));
  md.category_name = std::move(category_name);
  GRIB_TRY(category, message_category(m));
  GRIB_TRY(number, message_parameter_number(m));
  md.category = category;
  md.parameter_number = number;
  // These two skip GRIB_TRY on purpose of the fallback: an unreadable data template still leaves
  // usable metadata. They are tested separately, so number 3 without a name gives "3: Unknown",
  // and with both failing the text is "99: Unknown".
  const auto tn = message_data_template_number(m);
  const auto tname = message_data_template_name(m);
  md.data_template = fmt::format("{}: {}", tn ? *tn : 99, tname ? *tname : "Unknown");
  md.has_bitmap = message_has_bitmap(m);
  GRIB_TRY(reference, message_reference_date(m));
  GRIB_TRY(valid, message_valid_time(m));
  GRIB_TRY(interval_end, message_time_interval_end(m));
  md.reference_date = reference;
  md.forecast_date = valid;
  md.time_interval_end = interval_end;
  GRIB_TRY(first, message_first_fixed_surface(m));
  GRIB_TRY(second, message_second_fixed_surface(m));
  md.first_fixed_surface_type = first.first;
  md.first_fixed_surface_value = first.second;
  md.second_fixed_surface_type = second.first;
  md.second_fixed_surface_value = second.second;
  // A grid that can't answer one of these five questions fails the metadata as a whole, even
  // though the parameter and time fields are already filled.
  GRIB_TRY(proj, message_proj_string(m));
  GRIB_TRY(crs, message_crs(m));
  GRIB_TRY(regular, message_is_regular_grid(m));
  GRIB_TRY(shape, message_grid_shape(m));
  GRIB_TRY(projector, message_projector(m));
  md.proj_string = std::move(proj);
  md.crs = std::move(crs);
  md.is_regular_grid = regular;
  md.grid_shape = shape;
  md.projector = std::move(projector);
  GRIB_TRY(perturbation, message_perturbation_number(m));
  GRIB_TRY(ensemble, message_ensemble_size(m));
  GRIB_TRY(derived, message_derived_forecast_type(m));
  GRIB_TRY(percentile, message_percentile(m));
  GRIB_TRY(prob_type, message_probability_type(m));
  GRIB_TRY(prob_number, message_forecast_probability_number(m));
  GRIB_TRY(lower, message_lower_limit(m));
  GRIB_TRY(upper, message_upper_limit(m));
  GRIB_TRY(anomaly, message_is_anomaly(m));
  GRIB_TRY(wave, message_wave_period_range(m));
  md.perturbation_number = perturbation;
  md.ensemble_size = ensemble;
  md.derived_forecast_type = derived;
  md.percentile = percentile;
  md.probability_type = prob_type;
  md.forecast_probability_number = prob_number;
  md.lower_limit = lower;
  md.upper_limit = upper;
  md.is_anomaly = anomaly;
  md.wave_period_range = wave;
  md.message_offset = message_offset(m);
  return md;
}

}  // namespace grib
