/*
 * Walks the candidate cycles from newest to oldest and returns the first that yields a grid. For
 * each cycle fetch_cycle reads the run's index, finds the byte range of the wanted message,
 * downloads that range, decodes it and regrids it. A failure at any of these steps comes back as
 * an error string, which sends the walk on to the next older cycle. The two models differ in their
 * URLs, index format and precipitation unit; the rest of the path is shared. Differences between
 * models go through a unit conversion first.
 */
#include "dezova/feeds/models/global.hpp"

#include "dezova/products/model_difference.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <charconv>
#include <exception>
#include <limits>

#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/models/regrid.hpp"
#include "grib/message.hpp"
#include "grib/metadata.hpp"
#include "grib/utils/iter/projection.hpp"

namespace dezova {

namespace {

constexpr std::string_view kGfsBucket = "https://noaa-gfs-bdp-pds.s3.amazonaws.com";
constexpr std::string_view kEcmwfData = "https://data.ecmwf.int";
constexpr double kCellDegrees = 0.3;

struct FieldRow {
  std::string_view name, ec_param, ec_level_type, gfs_var, gfs_level;
};
// Rows stand in the order of GlobalField, whose value global_row uses as the index; a new field
// needs its row at the same place.
constexpr FieldRow kFields[] = {
    {"Mslp", "msl", "sfc", "PRMSL", "mean sea level"},
    {"Height500", "gh", "pl", "HGT", "500 mb"},
    {"Temp2m", "2t", "sfc", "TMP", "2 m above ground"},
    {"Wind10m", "10u", "sfc", "UGRD", "10 m above ground"},
    {"Precip", "tp", "sfc", "PWAT", "entire atmosphere (considered as a single layer)"},
};
const FieldRow& global_row(GlobalField f) {
  return kFields[static_cast<std::size_t>(f)];
}

std::string cycle_date(base::SysTime t) {
  return fmt::format("{:%Y%m%d}", std::chrono::floor<std::chrono::seconds>(t));
}
int cycle_hour(base::SysTime t) {
  const auto s = std::chrono::floor<std::chrono::seconds>(t);
  return static_cast<int>((s - std::chrono::floor<std::chrono::days>(s)).count() / 3600);
}

// Matches the pair with or without a blank after the colon. The closing quote is part of the
// match, so asking for level "50" does not accept "500".
bool contains_pair(std::string_view line, std::string_view key, std::string_view value) {
  return line.find(fmt::format("\"{}\": \"{}\"", key, value)) != std::string_view::npos ||
         line.find(fmt::format("\"{}\":\"{}\"", key, value)) != std::string_view::npos;
}

base::Result<ModelGrid> decode_global(const std::string& bytes, base::SysTime now) {
  const grib::Bytes buf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const auto msg = grib::read_grib_message(buf);
  if (!msg) return base::fail("no GRIB2 message");
  GridTime valid = std::chrono::time_point_cast<std::chrono::nanoseconds>(now);
  // The poll time stands in as valid time when the message yields none of its own.
  if (const auto t = grib::message_valid_time(*msg))
    valid = std::chrono::time_point_cast<std::chrono::nanoseconds>(*t);
  const auto md = grib::grib_message_metadata(*msg);
  if (!md) return base::fail("global decode: " + grib::describe(md.error()));
  const auto values = grib::unpack_message_values(*msg);
  if (!values) return base::fail("global decode: " + grib::describe(values.error()));
  auto ll = grib::project_grid_latlng(*md);
  if (!ll) return base::fail("global decode: " + grib::describe(ll.error()));
  auto& [lats, lons] = *ll;
  // A latitude-longitude grid arrives as two axes, and the regridding needs one pair per value:
  // 721 latitudes and 1440 longitudes become 1038240 pairs, longitude varying fastest. A one-point
  // grid already pairs up and is left alone. The pairs are built in separate vectors because the
  // loop is still reading the axes.
  if (values->size() == lats.size() * lons.size() && lats.size() != values->size()) {
    std::vector<double> plat, plon;
    plat.reserve(values->size());
    plon.reserve(values->size());
    for (const double y : lats)
      for (const double x : lons) plat.push_back(y), plon.push_back(x);
    lats = std::move(plat);
    lons = std::move(plon);
  }
  if (values->size() != lats.size() || values->size() != lons.size())
    return base::fail("global latlng/data length mismatch");
  return regrid_model_field_latlon(lats, lons, *values, valid, kCellDegrees,
                                   -std::numeric_limits<double>::infinity());
}

base::Result<GlobalModelField> fetch_cycle(const base::HttpClient& client, std::uint16_t step,
                                           GlobalField field, GlobalModel model, base::SysTime cycle,
                                           base::SysTime now) {
  const auto index = fetch_model_index_text(client, global_index_url(model, cycle, step));
  if (!index) return base::fail(index.error());
  IdxByteRange range;
  if (model == GlobalModel::Gfs) {
    const auto r = find_idx_byte_range(*index, global_row(field).gfs_var, global_row(field).gfs_level);
    if (!r)
      return base::fail(
          fmt::format("no {}:{} in GFS idx", global_row(field).gfs_var, global_row(field).gfs_level));
    range = *r;
  } else {
    auto r = find_ecmwf_index_range(*index, field);
    if (!r) return base::fail(r.error());
    range = *r;
  }
  const auto bytes = fetch_record_bytes(client, global_grib_url(model, cycle, step), range);
  if (!bytes) return base::fail(bytes.error());
  base::Result<ModelGrid> grid = base::fail("");
  // An exception from the decoder becomes an ordinary error here, so one bad message does not end
  // the walk over the older cycles.
  try {
    grid = decode_global(*bytes, now);
  } catch (const std::exception&) {
    return base::fail("global decode job failed");
  }
  if (!grid) return base::fail(grid.error());
  return GlobalModelField{std::move(*grid), cycle, step};
}

}  // namespace

std::string_view global_model_name(GlobalModel m) {
  return m == GlobalModel::Gfs ? "GFS" : "ECMWF";
}
std::string_view global_field_name(GlobalField f) {
  return global_row(f).name;
}

base::SysTime global_model_valid_time(const GlobalModelField& f) {
  return f.run_time + std::chrono::hours(f.step_hours);
}

// At 14:35 the hour 14 / 6 * 6 gives 12, so the list is 12, 06 and 00 UTC, then 18 and 12 UTC of
// the day before: the negative hours are added to midnight and roll back by themselves.
std::vector<base::SysTime> global_candidate_cycles(base::SysTime now) {
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const auto hour = std::chrono::floor<std::chrono::hours>(now - day).count();
  std::vector<base::SysTime> out;
  for (int k = 0; k < 5; ++k)
    out.push_back(std::chrono::time_point_cast<std::chrono::milliseconds>(
        day + std::chrono::hours(hour / 6 * 6 - 6 * k)));
  return out;
}

// GFS pads the step to three digits and ECMWF does not: step 6 is "f006" in one and "6h" in the
// other.
std::string global_grib_url(GlobalModel m, base::SysTime cycle, std::uint16_t step) {
  const auto d = cycle_date(cycle);
  const int h = cycle_hour(cycle);
  if (m == GlobalModel::Gfs)
    return fmt::format("{}/gfs.{}/{:02}/atmos/gfs.t{:02}z.pgrb2.0p25.f{:03}", kGfsBucket, d, h, h, step);
  return fmt::format("{}/forecasts/{}/{:02}z/ifs/0p25/oper/{}{:02}0000-{}h-oper-fc.grib2", kEcmwfData, d, h,
                     d, h, step);
}

std::string global_index_url(GlobalModel m, base::SysTime cycle, std::uint16_t step) {
  auto url = global_grib_url(m, cycle, step);
  if (m == GlobalModel::Gfs) return url + ".idx";
  // ECMWF's index replaces the ".grib2" ending, where GFS appends to the full name, so this cut
  // relies on global_grib_url ending that way.
  url.resize(url.size() - std::string_view(".grib2").size());
  return url + ".index";
}

// `"_offset": 4096,` gives 4096. A missing key, a value that does not start with a digit (a quoted
// number too) and a number beyond 64 bits give none.
std::optional<std::uint64_t> read_index_number(std::string_view line, std::string_view key) {
  const auto quoted = fmt::format("\"{}\"", key);
  const auto at = line.find(quoted);
  if (at == std::string_view::npos) return std::nullopt;
  auto rest = line.substr(at + quoted.size());
  while (!rest.empty() && (rest.front() == ':' || rest.front() == ' ')) rest.remove_prefix(1);
  std::size_t n = 0;
  while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9') ++n;
  if (n == 0) return std::nullopt;
  std::uint64_t v = 0;
  const auto [p, ec] = std::from_chars(rest.data(), rest.data() + n, v);
  if (ec != std::errc{}) return std::nullopt;
  return v;
}

base::Result<IdxByteRange> find_ecmwf_index_range(std::string_view index, GlobalField field) {
  const auto& r = global_row(field);
  const auto missing = [&] { return base::fail(fmt::format("no {} in ECMWF index", r.name)); };
  for (const auto line : index_lines(index)) {
    if (!contains_pair(line, "param", r.ec_param)) continue;
    // The level type is looked for as a quoted word anywhere in the line, whatever its key.
    if (line.find(fmt::format("\"{}\"", r.ec_level_type)) == std::string_view::npos) continue;
    if (field == GlobalField::Height500 && !contains_pair(line, "levelist", "500")) continue;
    const auto offset = read_index_number(line, "_offset");
    const auto length = offset ? read_index_number(line, "_length") : std::nullopt;
    // The first matching line decides, even when its numbers are unusable. The sum is checked
    // before it is formed, since a wrapped end would lie before the start; offset 100 and length
    // 50 give the range 100 to 150.
    if (!offset || !length || *length == 0 || *offset > std::numeric_limits<std::uint64_t>::max() - *length)
      return missing();
    return IdxByteRange{*offset, *offset + *length};
  }
  return missing();
}

float global_field_in_common_units(GlobalModel m, GlobalField f, float value) {
  // Metres of water over a square metre weigh a thousand kilograms.
  return m == GlobalModel::Ecmwf && f == GlobalField::Precip ? value * 1000.0f : value;
}

namespace {
// Works on a copy, so the caller's grid keeps its model's unit. Converting a result again would
// scale ECMWF precipitation twice.
ModelGrid global_grid_in_common_units(GlobalModel m, GlobalField f, const ModelGrid& grid) {
  ModelGrid out = grid;
  for (float& v : out.values) v = global_field_in_common_units(m, f, v);
  return out;
}
}  // namespace

base::Result<ModelGrid> difference_global_fields(GlobalField field, const ModelGrid& gfs,
                                                 const ModelGrid& ecmwf) {
  return difference_model_grids(global_grid_in_common_units(GlobalModel::Gfs, field, gfs),
                                global_grid_in_common_units(GlobalModel::Ecmwf, field, ecmwf));
}

// The step stays the same for each cycle, so falling back moves the valid time too: step 6 is
// valid at 18 UTC from the 12 UTC run but at 12 UTC from the 06 UTC run. When all cycles fail, the
// error returned is that of the oldest.
base::Result<GlobalModelField> fetch_global_model_field(const base::HttpClient& client,
                                                        std::uint16_t step_hours, GlobalField field,
                                                        GlobalModel model, const base::Clock& clock) {
  const auto now = clock.now();
  std::optional<std::string> last;
  for (const auto cycle : global_candidate_cycles(now)) {
    auto f = fetch_cycle(client, step_hours, field, model, cycle, now);
    if (f) return f;
    last = f.error();
  }
  return base::fail(last.value_or("no global cycle found"));
}

}  // namespace dezova
