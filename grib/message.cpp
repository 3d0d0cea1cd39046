/*
 * Answers questions about one GRIB message of either edition through a common set of functions.
 * read_grib_message recognises the edition and yields a variant; each operation then runs the
 * branch for the edition held. Edition 2 answers are found anew on each call by walking the
 * borrowed buffer to the section concerned and building a template from it, while edition 1
 * answers come from sections already copied into the message. Values are unpacked per field: the
 * sections in force for that field are gathered, the data are decoded, and the bit map spreads
 * them over the grid. Failures travel as GribError values.
 */
#include "grib/message.hpp"

#include <fmt/core.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "grib/edition1/grib1_parameters.hpp"
#include "grib/sections/section.hpp"
#include "grib/templates/data_representation/data_representation_template.hpp"
#include "grib/templates/grid_definition/grib1_grid_template.hpp"

namespace grib {

namespace {

// Merges several lambdas into one callable by inheriting all their call operators, so that
// std::visit selects the lambda whose parameter matches the edition held.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Aggregate deduction is C++20, but clang 16 does not do it for this form yet.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Runs the edition's branch of an operation.
template <class Grib2Branch, class Grib1Branch>
auto by_edition(const GribMessage& m, Grib2Branch&& grib2, Grib1Branch&& grib1) {
  // std::visit needs the same return type from both branches, which is why many of the lambdas
  // passed here spell theirs out. The branches are only borrowed for the duration of the call.
  return std::visit(Overloaded{std::forward<Grib2Branch>(grib2), std::forward<Grib1Branch>(grib1)}, m);
}

// Builds the template from the first section 4 that follows the indicator. In a message with
// several fields the product operations therefore describe the first one, whichever field is being
// unpacked.
GribResult<ProductDefinitionTemplate> product_template(const Grib2Message& m) {
  SectionWalk walk(m.buffer, m.offset);
  std::optional<Section> indicator;
  while (auto s = walk.next()) {
    if (s->number == 0) {
      indicator = s;
      break;
    }
  }
  if (!indicator) return message_error("Failed to read discipline value from indicator section");
  // The discipline stands only in the indicator section, yet a category and parameter number have
  // no meaning without it, so it is read first and handed to the template.
  const std::uint8_t discipline = read_u8(indicator->bytes, 7);
  const auto s4 = find_section(m.buffer, m.offset, 4, indicator->offset + indicator->bytes.size());
  if (!s4) return message_error("Product definition section not found when reading variable data");
  auto t = select_product_definition_template(s4->bytes, discipline);
  if (!t) return message_error("Only HorizontalAnalysisForecast templates are supported at this time");
  // The section must hold the whole fixed part of its template before the template is given out,
  // because the accessors read their octets later. The dereference relies on product_layout
  // knowing each template number that the selection accepts.
  const std::size_t needed = product_layout(t->template_number())->min_length;
  if (s4->bytes.size() < needed) {
    return message_error(fmt::format("Product definition section of {} octets is shorter than template 4.{}",
                                     s4->bytes.size(), t->template_number()));
  }
  return std::move(*t);
}

// An operation answered by the product definition template in edition 2 and
// by `grib1` from the edition-1 sections, which carry no such template.
template <class F, class G>
auto with_product(const GribMessage& m, F&& f, G&& grib1)
    -> GribResult<decltype(f(std::declval<ProductDefinitionTemplate&>()))> {
  // Edition 1 has to be answered before the template is asked for, since message_product_template
  // returns an error for it.
  if (const auto* g1 = std::get_if<Grib1Message>(&m)) return grib1(*g1);
  auto t = message_product_template(m);
  if (!t) return std::unexpected(t.error());
  return f(*t);
}

// The edition-1 answer of an operation that edition 1 has no field for.
template <class T>
auto edition1_constant(T value) {
  // The value is captured by copy because the returned callable outlives this parameter.
  return [value](const Grib1Message&) { return value; };
}
// The nullopt converts to a successful result holding an empty optional, not to an error: "edition
// 1 does not say" differs from "could not be read". One constant serves the optional results of
// all types.
constexpr auto kEdition1Absent = [](const Grib1Message&) { return std::nullopt; };

// Applies `f` to the grid template of either edition. The template is destroyed on return, so `f`
// must not return a reference, view or pointer into it.
template <class F>
auto with_grid(const GribMessage& m, F&& f)
    -> GribResult<decltype(f(std::declval<GridDefinitionTemplate&>()))> {
  auto t = message_grid_template(m);
  if (!t) return std::unexpected(t.error());
  return f(**t);
}

// Reads the year from octets 13-14 and month, day, hour, minute and second from octets 15 to 19,
// hence the minimum of 19. Year octets 07 E8 give 7 * 256 + 232 = 2024.
GribResult<GribTime> reference_date(const Grib2Message& m) {
  const auto s1 = find_section(m.buffer, m.offset, 1);
  if (!s1) return message_error("Identification section not found when reading reference date");
  const Bytes b = s1->bytes;
  if (b.size() < 19) return message_error("Identification section too short to hold the reference date");
  const auto t = utc_time(read_be_u16(b, 13), read_u8(b, 15), read_u8(b, 16), read_u8(b, 17), read_u8(b, 18),
                          read_u8(b, 19));
  if (!t) return message_error("Identification section holds no valid reference date");
  return *t;
}

}  // namespace

// Recognises a message at the first octet of the buffer; nothing is searched for further on.
// Edition 1 is split into sections at once, whereas for edition 2 only the indicator is checked
// and later sections are looked up when an operation needs them. The result borrows the buffer,
// which must outlive it.
std::optional<GribMessage> read_grib_message(Bytes buffer) {
  if (buffer.size() < 8 || std::memcmp(buffer.data(), "GRIB", 4) != 0) return std::nullopt;
  // Octet 8 holds the edition number in both editions, so it can be read before the layout is
  // known.
  switch (buffer[7]) {
    case 1:
      return read_grib1_message(buffer);
    case 2:
      // The indicator of edition 2 has a fixed length of 16 octets and counts as section 0. A
      // buffer that ends right after it holds no further section and is refused.
      if (section_length(buffer, 0) == 16u && section_number(buffer, 0) == 0u && buffer.size() > 16) {
        return Grib2Message{buffer, 0};
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// The cast relies on the enumerators having these codes as their values. Any other code, such as
// 4, becomes Missing, so an unlisted number never turns into an enumerator-less value.
Discipline discipline_from_code(std::uint8_t code) {
  switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 10:
    case 209:
      return static_cast<Discipline>(code);
    default:
      return Discipline::Missing;
  }
}

std::string_view discipline_name(Discipline d) {
  switch (d) {
    case Discipline::Meteorological:
      return "meteorological";
    case Discipline::Hydrological:
      return "hydrological";
    case Discipline::LandSurface:
      return "landsurface";
    case Discipline::Space:
      return "space";
    case Discipline::Oceanographic:
      return "oceanographic";
    case Discipline::MultiRadarMultiSensor:
      return "multiradarmultisensor";
    case Discipline::Missing:
      return "missing";
  }
  // Reached only by a value outside the enumerators; the switch has no default, which lets the
  // compiler warn when an enumerator is added without a name.
  return "missing";
}

// Requires the indicator to be the very first section, while product_template walks on until it
// meets one. Edition 1 has no discipline field and is reported as meteorological.
GribResult<Discipline> message_discipline(const GribMessage& msg) {
  return by_edition(
      msg,
      [](const Grib2Message& m) -> GribResult<Discipline> {
        SectionWalk walk(m.buffer, m.offset);
        const auto s = walk.next();
        if (!s || s->number != 0) return message_error("Indicator section not found when reading discipline");
        return discipline_from_code(read_u8(s->bytes, 7));
      },
      [](const Grib1Message&) -> GribResult<Discipline> { return Discipline::Meteorological; });
}

GribResult<GribTime> message_reference_date(const GribMessage& msg) {
  return by_edition(
      msg, [](const Grib2Message& m) { return reference_date(m); },
      [](const Grib1Message& m) -> GribResult<GribTime> {
        const auto t = read_grib1_reference_date(m.pds);
        // The edition 1 reader reports plain text, which is wrapped here so that callers see the
        // same error type for both editions.
        if (!t) return message_error(t.error());
        return *t;
      });
}

// Edition 2 adds the template's forecast time to the reference date; edition 1 derives the time
// from the unit, period and range octets of its product section.
GribResult<GribTime> message_valid_time(const GribMessage& msg) {
  return by_edition(
      msg,
      [&](const Grib2Message& m) -> GribResult<GribTime> {
        // The template is read before the date, so when both are unusable the caller gets the
        // template's error.
        auto t = product_template(m);
        if (!t) return std::unexpected(t.error());
        const auto ref = reference_date(m);
        if (!ref) return ref;
        const auto valid = t->forecast_datetime(*ref);
        if (!valid) return message_error("Valid time lies outside the representable dates");
        return *valid;
      },
      [](const Grib1Message& m) { return grib1_valid_time(m); });
}

GribResult<ProductDefinitionTemplate> message_product_template(const GribMessage& msg) {
  return by_edition(
      msg, [](const Grib2Message& m) { return product_template(m); },
      [](const Grib1Message&) -> GribResult<ProductDefinitionTemplate> {
        // Only direct callers meet this error, because with_product answers edition 1 before
        // asking for the template.
        return message_error("GRIB1 message has no product definition template");
      });
}

// Edition 1 has no category, so it answers 255, the code GRIB uses for a missing value; the
// parameter number below does the same. Edition 1 parameters are identified through
// message_parameter instead.
GribResult<std::uint8_t> message_category(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.category(); },
      edition1_constant(std::uint8_t{255}));
}
GribResult<std::uint8_t> message_parameter_number(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.parameter_number(); },
      edition1_constant(std::uint8_t{255}));
}
GribResult<std::string> message_category_name(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return std::string(t.category_name()); },
      edition1_constant(std::string("unknown")));
}

// Does not go through with_product, because a parameter that no table lists must become an error
// here and not a successful empty optional. For edition 2 the error text names the category and
// number that were not found.
GribResult<GribParameter> message_parameter(const GribMessage& m) {
  if (const auto* g1 = std::get_if<Grib1Message>(&m)) {
    auto p = grib1_parameter(g1->pds);
    if (!p) return message_error("Parameter not found");
    return std::move(*p);
  }
  auto t = message_product_template(m);
  if (!t) return std::unexpected(t.error());
  auto p = t->parameter();
  if (!p) {
    return message_error(fmt::format("This Product and Parameter is currently not supported: ({}, {})",
                                     t->category(), t->parameter_number()));
  }
  return std::move(*p);
}

// This and the two accessors below each repeat the whole lookup, so a caller that wants several of
// the texts does better to call message_parameter once.
GribResult<std::string> message_parameter_name(const GribMessage& m) {
  auto p = message_parameter(m);
  if (!p) return std::unexpected(p.error());
  return std::move(p->name);
}
GribResult<std::string> message_parameter_unit(const GribMessage& m) {
  auto p = message_parameter(m);
  if (!p) return std::unexpected(p.error());
  return std::move(p->unit);
}
GribResult<std::string> message_parameter_abbrev(const GribMessage& m) {
  auto p = message_parameter(m);
  if (!p) return std::unexpected(p.error());
  return std::move(p->abbrev);
}

GribResult<GeneratingProcess> message_generating_process(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.generating_process(); },
      edition1_constant(GeneratingProcess::Forecast));
}
// For edition 1 the unit is a fixed hour and the forecast time below a fixed 0, whatever the
// product section states. The unit and period found there take effect in message_valid_time.
GribResult<TimeUnit> message_time_unit(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.time_unit(); }, edition1_constant(TimeUnit::Hour));
}
GribResult<std::uint32_t> message_forecast_time(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.forecast_time(); },
      edition1_constant(std::uint32_t{0}));
}
GribResult<std::optional<TimeUnit>> message_time_increment_unit(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.time_increment_unit(); }, kEdition1Absent);
}
GribResult<std::optional<std::uint32_t>> message_time_increment(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.time_increment(); }, kEdition1Absent);
}
// Needs the reference date besides the template, so it cannot use with_product, which passes the
// template alone. Edition 1 returns before either is read and so cannot fail here.
GribResult<std::optional<GribTime>> message_time_interval_end(const GribMessage& m) {
  if (std::holds_alternative<Grib1Message>(m)) return std::nullopt;
  auto t = message_product_template(m);
  if (!t) return std::unexpected(t.error());
  const auto ref = message_reference_date(m);
  if (!ref) return std::unexpected(ref.error());
  return t->time_interval_end(*ref);
}
GribResult<std::optional<StatisticalProcess>> message_statistical_process(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.statistical_process(); }, kEdition1Absent);
}
GribResult<std::optional<DerivedForecastType>> message_derived_forecast_type(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.derived_forecast_type(); }, kEdition1Absent);
}
// For edition 1 the level type is translated to the edition 2 code: type 105 with value 2 becomes
// code 103 with 2.0. A level value of 0 is reported as no value.
GribResult<FixedSurface> message_first_fixed_surface(const GribMessage& m) {
  return with_product(
      m,
      [](const ProductDefinitionTemplate& t) {
        return FixedSurface{t.first_fixed_surface_type(), t.first_fixed_surface_value()};
      },
      [](const Grib1Message& g) { return grib1_first_fixed_surface(g); });
}
// Edition 1 messages are answered as having no second surface.
GribResult<FixedSurface> message_second_fixed_surface(const GribMessage& m) {
  return with_product(
      m,
      [](const ProductDefinitionTemplate& t) {
        return FixedSurface{t.second_fixed_surface_type(), t.second_fixed_surface_value()};
      },
      edition1_constant(FixedSurface{FixedSurfaceType::Missing, std::nullopt}));
}
// In edition 1 an answer exists only for certain ECMWF local definitions whose ensemble size octet
// is not 0. Given that, a member number of 0 is returned as 0 and not as absent.
GribResult<std::optional<std::uint8_t>> message_perturbation_number(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.perturbation_number(); },
      [](const Grib1Message& g) { return grib1_perturbation_number(g); });
}
GribResult<std::optional<std::uint8_t>> message_ensemble_size(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.ensemble_size(); },
      [](const Grib1Message& g) { return grib1_ensemble_size(g); });
}
GribResult<std::optional<std::uint8_t>> message_percentile(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.percentile(); }, kEdition1Absent);
}
GribResult<std::optional<ProbabilityType>> message_probability_type(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.probability_type(); }, kEdition1Absent);
}
GribResult<std::optional<std::uint8_t>> message_forecast_probability_number(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.forecast_probability_number(); }, kEdition1Absent);
}
GribResult<std::optional<double>> message_lower_limit(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.lower_limit(); }, kEdition1Absent);
}
GribResult<std::optional<double>> message_upper_limit(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.upper_limit(); }, kEdition1Absent);
}
GribResult<bool> message_is_anomaly(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.is_anomaly(); }, edition1_constant(false));
}
GribResult<std::optional<WavePeriodRange>> message_wave_period_range(const GribMessage& m) {
  return with_product(
      m, [](const ProductDefinitionTemplate& t) { return t.wave_period_range(); }, kEdition1Absent);
}

namespace {

// The values of such a grid still decode; only their places are unknown here.
std::string unread_grid_text(std::uint16_t number) {
  // Only the number is certain, so a template without a name here still gives a readable text: 41
  // yields "grid of template 3.41 (rotated Gaussian) is not drawn", while an unnamed one shows its
  // number alone.
  const char* name = number == 41    ? " (rotated Gaussian)"
                     : number == 42  ? " (stretched Gaussian)"
                     : number == 90  ? " (space view)"
                     : number == 204 ? " (curvilinear)"
                                     : "";
  return fmt::format("grid of template 3.{}{} is not drawn", number, name);
}

}  // namespace

// Builds the template that answers where the points of the grid lie. For edition 2 it is taken
// from the first section 3 of the message, so a later field with a grid of its own is not
// described here.
GribResult<std::unique_ptr<GridDefinitionTemplate>> message_grid_template(const GribMessage& msg) {
  return by_edition(
      msg,
      [](const Grib2Message& m) -> GribResult<std::unique_ptr<GridDefinitionTemplate>> {
        const auto s3 = find_section(m.buffer, m.offset, 3);
        if (!s3) return message_error("Grid definition section not found when reading variable data");
        // The template number occupies octets 13-14 of the section, so nothing shorter can be
        // interpreted.
        if (s3->bytes.size() < 14) return message_error("Grid definition section is too short to name its template");
        auto t = select_grid_definition_template(s3->bytes);
        const std::uint16_t number = read_be_u16(s3->bytes, 13);
        if (!t) return message_error(unread_grid_text(number));
        // A known template in a section that is too short gives GridTemplateError, whereas an
        // unknown template gives MessageError, so callers can tell a truncated grid from an
        // unsupported one. The check comes before the template is handed out, as its accessors
        // read the octets later.
        const std::size_t needed = grid_section_length(number);
        if (s3->bytes.size() < needed) {
          return grid_template_error(
              fmt::format("Grid definition section of {} octets is shorter than template 3.{}",
                          s3->bytes.size(), number));
        }
        return t;
      },
      [](const Grib1Message& m) -> GribResult<std::unique_ptr<GridDefinitionTemplate>> {
        if (!m.gds) return message_error("GRIB1 message missing grid description section");
        return std::make_unique<Grib1GridTemplate>(*m.gds);
      });
}

GribResult<std::string> message_proj_string(const GribMessage& m) {
  return with_grid(m, [](const GridDefinitionTemplate& t) { return t.proj_string(); });
}
GribResult<std::string> message_crs(const GribMessage& m) {
  return with_grid(m, [](const GridDefinitionTemplate& t) { return t.crs(); });
}
GribResult<bool> message_is_regular_grid(const GribMessage& m) {
  return with_grid(m, [](const GridDefinitionTemplate& t) { return t.is_regular_grid(); });
}
// The shape is (y, x), rows before columns. Unlike message_projector, it does not fail for an
// edition 1 message without a grid description.
GribResult<std::pair<std::uint64_t, std::uint64_t>> message_grid_shape(const GribMessage& m) {
  // An edition-1 grid of no size the description carries is (0, 0), not an error.
  if (const auto* g1 = std::get_if<Grib1Message>(&m)) {
    if (!g1->gds) return std::pair<std::uint64_t, std::uint64_t>{0, 0};
    const Grib1GridTemplate t(*g1->gds);
    return std::pair{t.y_count(), t.x_count()};
  }
  return with_grid(m, [](const GridDefinitionTemplate& t) { return std::pair{t.y_count(), t.x_count()}; });
}
GribResult<GridProjector> message_projector(const GribMessage& m) {
  auto t = message_grid_template(m);
  if (!t) return std::unexpected(t.error());
  return (*t)->projector();
}

GribResult<std::uint16_t> message_data_template_number(const GribMessage& msg) {
  return by_edition(
      msg,
      [](const Grib2Message& m) -> GribResult<std::uint16_t> {
        const auto s5 = find_section(m.buffer, m.offset, 5);
        // The template number fills octets 10-11, hence the minimum of 11. The section used is the
        // first one, that of the first field.
        if (!s5 || s5->bytes.size() < 11) return message_error("Data representation section not found");
        return read_be_u16(s5->bytes, 10);
      },
      [](const Grib1Message& m) -> GribResult<std::uint16_t> {
        if (!grib1_is_simple_packing(m)) return message_error("Complex/spherical packing not yet supported");
        // Edition 1 simple packing corresponds to edition 2 template 5.0, so callers can treat
        // both alike.
        return 0;
      });
}

GribResult<std::string> message_data_template_name(const GribMessage& msg) {
  return by_edition(
      msg,
      [](const Grib2Message& m) -> GribResult<std::string> {
        const auto s5 = find_section(m.buffer, m.offset, 5);
        // An absent section and an unrecognised template both end as a null pointer and share the
        // error below.
        auto t = s5 ? select_data_representation_template(s5->bytes) : nullptr;
        if (!t) return message_error("Failed to unpack the data representation template");
        return std::string(t->template_name());
      },
      [](const Grib1Message& m) -> GribResult<std::string> {
        if (!grib1_is_simple_packing(m)) return message_error("Complex/spherical packing not yet supported");
        return std::string(SimplePackingTemplate::kName);
      });
}

bool message_has_bitmap(const GribMessage& msg) {
  return by_edition(
      msg,
      [](const Grib2Message& m) {
        const auto s6 = find_section(m.buffer, m.offset, 6);
        // Indicator 0 means that the map itself follows in this section. A section that refers to
        // another map (254) or states that there is none (255) does not count.
        return s6 && s6->bytes.size() >= 6 && read_u8(s6->bytes, 6) == 0;
      },
      [](const Grib1Message& m) { return m.bms.has_value(); });
}

// Spreads the packed values over the points whose bit is 1 and puts NaN at the others, reading
// each octet from its highest bit. With one map octet A0 (1010 0000) and the values 5 and 7 the
// result is 5, NaN, 7 and five NaN.
std::vector<double> apply_bitmap(Bytes s6, const std::vector<double>& values) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (s6.size() <= 6) return {};
  const Bytes map = s6.subspan(6);
  // There are eight entries per map octet, including the padding bits of the last one, so the
  // result can be longer than the grid and the caller has to cut it.
  std::vector<double> out(map.size() * 8);
  std::size_t next = 0;
  // Set bits beyond the last value give NaN instead of reading past the end; surplus values are
  // ignored.
  const std::size_t have = values.size();
  double* dst = out.data();
  for (const std::uint8_t byte : map) {
    // Shortcut for eight absent points in a row. It consumes no value, just as the loop below
    // would not, and leaves `dst` eight entries further on.
    if (byte == 0) {
      dst = std::fill_n(dst, 8, nan);
      continue;
    }
    for (int bit = 7; bit >= 0; --bit) {
      *dst++ = (byte >> bit) & 1 ? (next < have ? values[next++] : nan) : nan;
    }
  }
  return out;
}

namespace {

// The sections one field of an edition-2 message is decoded from. A message
// may repeat sections 2 to 7 (or 3 to 7, or 4 to 7) for further fields; a
// section a field does not repeat stays in force from the field before.
struct FieldSections {
  // Section 4 is not kept, because decoding the values does not depend on the product.
  std::optional<Section> s3, s5, s6, s7;
  // The latest bit map (a section 6 with indicator 0) before `s6`: what
  // indicator 254 refers to.
  std::optional<Section> earlier_bitmap;
};

bool defines_bitmap(const Section& s6) {
  return s6.bytes.size() >= 6 && read_u8(s6.bytes, 6) == 0;
}

// Walks the message up to the section 7 of field `field` (0 = the first);
// nothing when the message holds fewer fields.
std::optional<FieldSections> field_sections(const Grib2Message& m, std::size_t field) {
  FieldSections f;
  std::size_t seen = 0;
  SectionWalk walk(m.buffer, m.offset);
  while (auto s = walk.next()) {
    switch (s->number) {
      case 3:
        f.s3 = s;
        break;
      case 5:
        f.s5 = s;
        break;
      case 6:
        // Must run before `s6` is replaced. If field 0 defines a map and fields 1 and 2 both use
        // indicator 254, the map is saved when field 1's section arrives; at field 2 the outgoing
        // section defines none, so the saved map stays.
        if (f.s6 && defines_bitmap(*f.s6)) f.earlier_bitmap = f.s6;
        f.s6 = s;
        break;
      case 7:
        // Each section 7 closes one field, so the count of those seen so far is the index of the
        // current one. The increment has to happen on a mismatch too.
        if (seen++ == field) {
          f.s7 = s;
          // A first field whose sections stand after its data (a malformed
          // but readable message) still finds them, as a plain search would.
          if (field == 0) {
            if (!f.s3) f.s3 = find_section(m.buffer, m.offset, 3);
            if (!f.s5) f.s5 = find_section(m.buffer, m.offset, 5);
            if (!f.s6) f.s6 = find_section(m.buffer, m.offset, 6);
          }
          return f;
        }
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

// Decodes one field in three steps: check its sections, unpack the data octets, then fit the
// values to the grid with the bit map. On success the result has exactly as many entries as
// section 3 states points.
GribResult<std::vector<double>> unpack_grib2_field(const Grib2Message& m, std::size_t field) {
  const auto f = field_sections(m, field);
  if (!f) return message_error("Data section not found when reading message data");
  // field_sections returns a result only after setting `s7`, so this one needs no check; the other
  // sections may be absent.
  const Section& s7 = *f->s7;
  // The header is four length octets and one section number; the packed data start at the sixth
  // octet.
  if (s7.bytes.size() < 5) return message_error("Data section too short to hold its header");
  if (!f->s5) return message_error("Data representation section not found when reading message data");
  const auto tmpl = select_data_representation_template(f->s5->bytes);
  if (!tmpl) return message_error("Failed to unpack the data representation template");
  if (!f->s3) return message_error("Grid definition section not found when reading message data");
  if (f->s3->bytes.size() < 10)
    return message_error("Grid definition section too short to hold its point count");
  const std::uint32_t n = read_be_u32(f->s3->bytes, 7);
  // The grid and the bit map are checked before anything is unpacked: a
  // constant field sizes its values by the grid alone.
  if (n > kMaxFieldValues)
    return message_error(
        fmt::format("Grid of {} points exceeds the {} values a field may hold", n, kMaxFieldValues));
  if (!f->s6) return message_error("Bitmap section not found when reading message data");
  const Section& s6 = *f->s6;
  if (s6.bytes.size() < 6) return message_error("Bitmap section too short to hold its indicator");
  const std::uint8_t indicator = read_u8(s6.bytes, 6);
  // Without this check the dereference of the earlier map below would have nothing to refer to.
  if (indicator == 254 && !f->earlier_bitmap)
    return message_error("Bitmap section refers to an earlier bit map the message does not hold");
  // The remaining indicators, 1 to 253, name maps that are not carried in the message. Indicator
  // 255 passes and leaves the values as unpacked, one per point.
  if (indicator != 0 && indicator != 254 && indicator != 255)
    return message_error(fmt::format("Predefined bit map {} is not supported", indicator));

  // Values past the grid's points are dropped below, so the grid's count
  // bounds what the template may unpack without data octets.
  auto values = tmpl->unpack_values(BitPayload{s7.bytes.subspan(5), n});
  // The error of the template is passed on unchanged, including its kind.
  if (!values) return values;

  // `*values` is both the argument and the target. That works because apply_bitmap fills a
  // separate vector and the assignment follows once it has returned.
  if (indicator == 0) {
    *values = apply_bitmap(s6.bytes, *values);
  } else if (indicator == 254) {
    // The bit map defined last before this section, within the same message.
    *values = apply_bitmap(f->earlier_bitmap->bytes, *values);
  }

  // Points beyond the values are padded with NaN, but never more of them
  // than the message's own octets could have masked with a bit map.
  if (n > values->size() && n - values->size() > 8 * (m.buffer.size() - m.offset)) {
    // A buffer of 1000 octets from the message's start allows at most 8000 points of padding. The
    // size comparison before the subtraction keeps the unsigned difference from wrapping when
    // there are more values than points.
    return message_error(fmt::format("Grid of {} points exceeds what the message's data can fill", n));
  }
  // Points the data fall short of have no value.
  values->resize(n, std::numeric_limits<double>::quiet_NaN());
  // The resize also cuts surplus entries: a grid of 10 points with a map of two octets arrives
  // with 16 entries and leaves with 10.
  return values;
}

}  // namespace

GribResult<std::vector<double>> unpack_message_values(const GribMessage& msg) {
  return unpack_field_values(msg, 0);
}

// `field` counts from 0. Edition 1 holds a single field, and a higher index gives the same error
// text as an edition 2 message with too few fields.
GribResult<std::vector<double>> unpack_field_values(const GribMessage& msg, std::size_t field) {
  return by_edition(
      msg, [field](const Grib2Message& m) { return unpack_grib2_field(m, field); },
      [field](const Grib1Message& m) -> GribResult<std::vector<double>> {
        if (field != 0) return message_error("Data section not found when reading message data");
        return unpack_grib1_values(m);
      });
}

// Counts the data sections, so the indices to try with unpack_field_values run from 0 to one less
// than this number.
std::size_t message_field_count(const GribMessage& msg) {
  return by_edition(
      msg,
      [](const Grib2Message& m) {
        std::size_t n = 0;
        SectionWalk walk(m.buffer, m.offset);
        while (auto s = walk.next()) n += s->number == 7;
        return n;
      },
      [](const Grib1Message&) -> std::size_t { return 1; });
}

// The length the message states for itself. For edition 2 it is read from octets 9-16 without
// comparing it with the buffer, and is 0 when no indicator comes first; for edition 1
// read_grib1_message has already checked that it fits.
std::uint64_t message_size(const GribMessage& msg) {
  return by_edition(
      msg,
      [](const Grib2Message& m) -> std::uint64_t {
        SectionWalk walk(m.buffer, m.offset);
        const auto s = walk.next();
        if (!s || s->number != 0) return 0;
        return read_be_u64(s->bytes, 9);
      },
      [](const Grib1Message& m) { return m.total_length; });
}

// Edition 1 messages are borrowed from their first octet, so they start at 0 of their own buffer.
std::uint64_t message_offset(const GribMessage& msg) {
  return by_edition(
      msg, [](const Grib2Message& m) { return m.offset; },
      [](const Grib1Message&) -> std::uint64_t { return 0; });
}

}  // namespace grib
