/*
 * Fetches single fields of regional weather models from public S3 buckets and turns them into
 * latitude-longitude grids. A search walks six candidate runs from newest to oldest; for a run it
 * reads the text inventory, finds the record's byte range, requests those bytes, decodes them and
 * regrids the points. A failed run is noted in ModelRunFailures before the next is tried, so the
 * final error text relies on that newest-first order. The wind fetch works on the decoded points
 * before regridding, since turning its components needs their longitudes. Nothing is cached
 * between calls.
 */
#include "dezova/feeds/models/hrrr.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <numbers>
#include <thread>

#include "base/bytes.hpp"
#include "base/number_text.hpp"
#include "base/numeric.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/models/bounded_jobs.hpp"
#include "dezova/feeds/models/regrid.hpp"
#include "grib/message.hpp"
#include "grib/metadata.hpp"
#include "grib/sections/section.hpp"
#include "grib/utils/iter/projection.hpp"

namespace dezova {

namespace {

using std::chrono::hours;

struct ModelRow {
  std::string_view label;
  std::string_view bucket;
  double cell;
};

// Rows stand in the order of the RegionalModel enumerators, because hrrr_row uses the enumerator's
// value as the index: HrrrPressure has value 2 and reads the third row. A new enumerator needs its
// row at the same position.
constexpr ModelRow kModels[] = {
    {"HRRR", "noaa-hrrr-bdp-pds", 0.04},          {"RAP", "noaa-rap-pds", 0.15},
    {"HRRR pressure", "noaa-hrrr-bdp-pds", 0.04}, {"NAM 3 km nest", "noaa-nam-pds", 0.04},
    {"NBM", "noaa-nbm-grib2-pds", 0.035},
};

const ModelRow& hrrr_row(RegionalModel m) {
  return kModels[static_cast<std::size_t>(m)];
}

// Empty pieces are kept, so "a::b" gives three and a field's position in an inventory line never
// shifts. An empty input gives one empty piece. The pieces are views into `s` and must not outlive
// it.
std::vector<std::string_view> hrrr_split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const auto at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// Resolution and component flags, bit 5 (0x08): vector components relative to
// the grid's own x and y directions rather than east and north.
constexpr std::uint8_t kGridRelativeWinds = 0x08;

// Nothing comes back for a message that is not GRIB2, for a grid template other than 3.0 and 3.30,
// or for a section 3 too short to hold the octet. Octets count from 1 and indexes from 0, hence 46
// for octet 47; the template number sits in octets 13 and 14, read at index 12.
std::optional<std::uint8_t> resolution_flags(const grib::GribMessage& m) {
  const auto* g2 = std::get_if<grib::Grib2Message>(&m);
  if (!g2) return std::nullopt;
  const auto s3 = grib::find_section(g2->buffer, g2->offset, 3);
  if (!s3 || s3->bytes.size() < 14) return std::nullopt;
  const unsigned tmpl = base::read_be_u16(s3->bytes, 12);
  // Octet 47 of template 3.30, octet 55 of template 3.0.
  const std::size_t at = tmpl == 30 ? 46 : tmpl == 0 ? 54 : 0;
  if (at == 0 || s3->bytes.size() <= at) return std::nullopt;
  return s3->bytes[at];
}

std::string level_number(double v) {
  return base::plain_number(v);
}

// One field's points as the record holds them, before regridding.
struct RawField {
  // Parallel arrays: index i names the same point in all three.
  std::vector<double> lats, lons, values;
  GridTime valid{};
  // Also false when the flags octet could not be read, in which case the wind components are left
  // as they are.
  bool grid_relative = false;
  // Set only when the grid's projector is Lambert conformal; rotate_to_earth takes its cone
  // constant and central meridian from here.
  std::optional<grib::LambertConformalProjector> lambert;
};

std::string grib_error_text(std::string_view prefix, const grib::GribError& e) {
  return std::string(prefix) + grib::describe(e);
}

// The cheap identity check comes before the values are unpacked and the coordinates projected, so
// a wrong record is turned away without that work.
base::Result<RawField> decode_raw(const std::string& bytes, const ModelFieldSpec& spec) {
  const grib::Bytes buf(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const auto msg = grib::read_grib_message(buf);
  if (!msg) return base::fail("no GRIB2 message");
  const auto md = grib::grib_message_metadata(*msg);
  if (!md) return base::fail(grib_error_text("hrrr decode: ", md.error()));
  // The inventory can be stale or wrong; drawing another field under this
  // one's name would be worse than failing.
  const auto level = inventory_level_text(
      {static_cast<std::uint8_t>(md->first_fixed_surface_type), md->first_fixed_surface_value,
       static_cast<std::uint8_t>(md->second_fixed_surface_type), md->second_fixed_surface_value});
  // A surface that inventory_level_text has no wording for leaves `level` empty, and then only the
  // variable name is compared.
  if (md->abbrev != spec.name || (level && *level != spec.level))
    return base::fail(
        fmt::format("record holds {}:{}, not {}:{}", md->abbrev, level.value_or("?"), spec.name, spec.level));
  const auto valid = grib::message_valid_time(*msg);
  if (!valid) return base::fail(grib_error_text("hrrr decode: ", valid.error()));
  auto values = grib::unpack_message_values(*msg);
  if (!values) return base::fail(grib_error_text("hrrr decode: ", values.error()));
  auto ll = grib::project_grid_latlng(*md);
  if (!ll) return base::fail(grib_error_text("hrrr decode: ", ll.error()));
  // Regridding pairs coordinates and values by index, so a difference in length would attach
  // values to the wrong points or read past an array's end.
  if (ll->first.size() != values->size() || ll->second.size() != ll->first.size())
    return base::fail("hrrr latlng/data length mismatch");
  RawField f;
  f.lats = std::move(ll->first);
  f.lons = std::move(ll->second);
  f.values = std::move(*values);
  f.valid = std::chrono::time_point_cast<std::chrono::nanoseconds>(*valid);
  f.grid_relative = (resolution_flags(*msg).value_or(0) & kGridRelativeWinds) != 0;
  if (const auto* lc = std::get_if<grib::LambertConformalProjector>(&md->projector)) f.lambert = *lc;
  return f;
}

// Stops short of regridding, so that the wind fetch can still turn the components on the model's
// own points. The name and level in `spec` serve twice: to find the record in the inventory and to
// check what the bytes really hold.
base::Result<RawField> fetch_raw_field(const base::HttpClient& client, const ModelFieldSpec& spec,
                                       base::SysTime run, std::uint8_t fh, RegionalModel model) {
  const std::string grib_url = regional_model_grib_url(model, run, fh);
  const auto idx = fetch_model_index_text(client, grib_url + ".idx");
  if (!idx) return base::fail(idx.error());
  const auto range = find_idx_byte_range(*idx, spec.name, spec.level);
  if (!range) return base::fail(fmt::format("no {}:{} in idx", spec.name, spec.level));
  auto bytes = fetch_record_bytes(client, grib_url, *range);
  if (!bytes) return base::fail(bytes.error());
  // An exception from the decoder becomes a failed Result like any other, so the searches can go
  // on to an older run.
  try {
    return decode_raw(*bytes, spec);
  } catch (const std::exception&) {
    return base::fail(fmt::format("{} grib decode panicked", regional_model_label(model)));
  }
}

base::Result<ModelGrid> regrid_raw(const RawField& f, RegionalModel model, double floor) {
  try {
    return regrid_model_field_latlon(f.lats, f.lons, f.values, f.valid, regional_model_cell_size(model),
                                     floor);
  } catch (const std::exception&) {
    return base::fail(fmt::format("{} grib decode panicked", regional_model_label(model)));
  }
}

// Shared limit for the fetches that run several jobs at once: forecast hours, field sets and the
// wind pair.
constexpr std::size_t kInFlight = 6;

base::SysTime truncate_to_hour(base::SysTime t) {
  return std::chrono::floor<hours>(t);
}

}  // namespace

std::string_view regional_model_label(RegionalModel m) {
  return hrrr_row(m).label;
}
std::string_view regional_model_bucket(RegionalModel m) {
  return hrrr_row(m).bucket;
}
double regional_model_cell_size(RegionalModel m) {
  return hrrr_row(m).cell;
}

// The lines are views into `text`, which must stay alive while they are used. Empty lines in the
// middle are kept; find_idx_byte_range passes over them because they split into too few pieces.
std::vector<std::string_view> index_lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    auto line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    start = end + 1;
  }
  return out;
}

base::Result<std::string> fetch_model_index_text(const base::HttpClient& client, const std::string& url) {
  base::HttpRequest req;
  req.url = url;
  req.headers = {{"User-Agent", std::string(kWeatherUserAgent)}};
  req.max_body_bytes = kMaxIdxBytes;
  auto resp = client.send(req);
  if (!resp) return base::fail(resp.error());
  if (auto err = base::http_status_error(*resp, url)) return base::fail(*err);
  return std::move(resp->body);
}

base::Result<std::string> fetch_record_bytes(const base::HttpClient& client, const std::string& url,
                                             const IdxByteRange& r) {
  base::HttpRequest req;
  req.url = url;
  req.headers = {{"User-Agent", std::string(kWeatherUserAgent)}};
  // An HTTP range includes its last byte while IdxByteRange excludes its end, hence the minus one:
  // start 100 and end 250 ask for bytes 100-249, which is 150 bytes. The end must lie above the
  // start, as find_idx_byte_range ensures, or the unsigned subtraction would wrap.
  req.range = base::HttpRange{r.start, r.end ? std::optional(*r.end - 1) : std::nullopt};
  req.max_body_bytes = r.end ? std::min(*r.end - r.start, kMaxGribRecordBytes) : kMaxGribRecordBytes;
  auto resp = client.send(req);
  if (!resp) return base::fail(resp.error());
  if (auto err = base::http_status_error(*resp, url)) return base::fail(*err);
  // A server that ignores the range sends the whole file with 200: those bytes
  // are not the record (unless the record starts the file and runs to its end).
  const bool whole_file_ok = r.start == 0 && !r.end;
  if (resp->status != 206 && !(whole_file_ok && resp->ok()))
    return base::fail(
        fmt::format("range request for {} answered with status {}, not 206", url, resp->status));
  if (resp->status == 206) {
    const auto cr = resp->header("content-range").value_or("");
    // The dash is part of the comparison so that a start of 10 does not match an answer beginning
    // "bytes 100-".
    const auto want = fmt::format("bytes {}-", r.start);
    if (!cr.starts_with(want))
      return base::fail(fmt::format("range answer for {} is \"{}\", not bytes from {}", url, cr, r.start));
  }
  // A body cut short is refused as well as one too long. An open-ended range has no known length,
  // so only the size cap applies to it.
  if (r.end && resp->body.size() != *r.end - r.start)
    return base::fail(fmt::format("range answer for {} holds {} bytes; {} were asked", url, resp->body.size(),
                                  *r.end - r.start));
  return std::move(resp->body);
}

// Date and hour are both taken from the run time in UTC. The forecast hour is padded to two
// digits, or three for Nbm: the 13z Hrrr run at hour 2 ends in "hrrr.t13z.wrfsfcf02.grib2", while
// Nbm would write "f002".
std::string regional_model_grib_url(RegionalModel m, base::SysTime run, std::uint8_t fh) {
  const auto t = std::chrono::floor<std::chrono::seconds>(run);
  const std::string d = fmt::format("{:%Y%m%d}", t);
  const std::string h = fmt::format("{:%H}", t);
  const std::string base = fmt::format("https://{}.s3.amazonaws.com", hrrr_row(m).bucket);
  switch (m) {
    case RegionalModel::Hrrr:
      return fmt::format("{}/hrrr.{}/conus/hrrr.t{}z.wrfsfcf{:02}.grib2", base, d, h, fh);
    case RegionalModel::Rap:
      return fmt::format("{}/rap.{}/rap.t{}z.awp130pgrbf{:02}.grib2", base, d, h, fh);
    case RegionalModel::HrrrPressure:
      return fmt::format("{}/hrrr.{}/conus/hrrr.t{}z.wrfprsf{:02}.grib2", base, d, h, fh);
    case RegionalModel::NamNest:
      return fmt::format("{}/nam.{}/nam.t{}z.conusnest.hiresf{:02}.tm00.grib2", base, d, h, fh);
    case RegionalModel::Nbm:
      return fmt::format("{}/blend.{}/{}/core/blend.t{}z.core.f{:03}.co.grib2", base, d, h, h, fh);
  }
  return base;
}

std::vector<base::SysTime> hrrr_candidate_runs(RegionalModel m, base::SysTime now) {
  const bool nam = m == RegionalModel::NamNest;
  const hours lag{nam ? 6 : 1}, cycle{nam ? 6 : 1};
  // The lag is taken off before rounding down. At 14:20 the hourly models start at 13:00 and go
  // back to 08:00; the NAM nest gets 08:20, then 08:00, and the step below brings that to the
  // 06:00 cycle.
  auto t = truncate_to_hour(now - lag);
  if (nam) {
    const auto day = std::chrono::floor<std::chrono::days>(t);
    const auto h = std::chrono::duration_cast<hours>(t - day).count();
    t = day + hours{h - h % 6};
  }
  std::vector<base::SysTime> out;
  for (int k = 0; k < 6; ++k) out.push_back(t - k * cycle);
  return out;
}

base::SysTime hrrr_valid_time(const HrrrField& f) {
  return f.run_time + hours{f.forecast_hour};
}

std::optional<IdxByteRange> find_idx_byte_range(std::string_view idx, std::string_view name,
                                                std::string_view level) {
  const auto lines = index_lines(idx);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto f = hrrr_split(lines[i], ':');
    // An inventory line reads number:offset:date:variable:level:..., so piece 1 is the offset, 3
    // the variable and 4 the level.
    if (f.size() < 5 || f[3] != name || f[4] != level) continue;
    const auto start = base::parse_u64(f[1]);
    if (!start) return std::nullopt;
    IdxByteRange r{*start, std::nullopt};
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      const auto g = hrrr_split(lines[j], ':');
      if (g.size() < 2) continue;
      const auto off = base::parse_u64(g[1]);
      // Lines that repeat the matched offset are passed over, as are offsets that do not parse;
      // taking an equal one would give an empty range. With offsets 0, 500, 500 and 900, a match
      // on the first 500 yields 500 up to 900.
      if (off && *off > *start) {
        r.end = *off;
        break;
      }
    }
    return r;
  }
  return std::nullopt;
}

// The wording must equal the inventory's letter for letter, since decode_raw compares it with the
// requested level. A second surface type of 255 means there is none, so the record describes a
// single level and not a layer.
std::optional<std::string> inventory_level_text(const GribLevelCode& l) {
  const bool layer = l.second_type != 255;
  const auto v1 = l.first_value.value_or(0), v2 = l.second_value.value_or(0);
  switch (l.first_type) {
    case 1:
      return layer ? std::nullopt : std::optional<std::string>("surface");
    case 4:
      return "0C isotherm";
    case 10:
      return "entire atmosphere";
    case 20:
      return level_number(v1) + " K level";
    case 100:
      if (layer) return std::nullopt;
      // Pressure is coded in pascals and written in millibars: 50000 becomes "500 mb".
      return level_number(v1 / 100) + " mb";
    case 101:
      return "mean sea level";
    case 103:
      if (!layer) return level_number(v1) + " m above ground";
      if (l.second_type != 103) return std::nullopt;
      // The first surface is written first, whichever is higher, so 3000 and 0 give "3000-0 m
      // above ground".
      return level_number(v1) + "-" + level_number(v2) + " m above ground";
    case 108:
      if (l.second_type != 108) return std::nullopt;
      return level_number(v1 / 100) + "-" + level_number(v2 / 100) + " mb above ground";
    case 200:
      return "entire atmosphere (considered as a single layer)";
    default:
      return std::nullopt;
  }
}

// Must be called from the newest run to the oldest: the first call fixes the run, hour and error
// that are reported, and later calls only move the oldest run back.
void ModelRunFailures::add(base::SysTime run, std::optional<std::uint8_t> forecast_hour, std::string error) {
  if (count_++ == 0) {
    newest_ = run;
    newest_hour_ = forecast_hour;
    newest_error_ = std::move(error);
  }
  oldest_ = run;
}

std::string ModelRunFailures::text() const {
  if (!newest_) return fmt::format("no {} run found", regional_model_label(model_));
  const auto at = std::chrono::floor<std::chrono::hours>(*newest_);
  std::string out = fmt::format("{} {:%H}z", regional_model_label(model_), at);
  if (newest_hour_) out += fmt::format(" F+{}h", *newest_hour_);
  out += fmt::format(" failed: {}", newest_error_);
  if (count_ > 1)
    out += fmt::format(" (older runs back to {:%H}z failed too)", std::chrono::floor<std::chrono::hours>(*oldest_));
  return out;
}

base::Result<ModelGrid> fetch_hrrr_run_field(const base::HttpClient& client, const ModelFieldSpec& spec,
                                             base::SysTime run, std::uint8_t fh, RegionalModel model) {
  auto raw = fetch_raw_field(client, spec, run, fh, model);
  if (!raw) return base::fail(raw.error());
  return regrid_raw(*raw, model, spec.floor);
}

base::Result<HrrrField> find_latest_hrrr_run(const base::HttpClient& client, const ModelFieldSpec& spec,
                                             std::uint8_t forecast_hour, RegionalModel model,
                                             const base::Clock& clock) {
  // The clamped hour is also the one stored in the result and named in failures, so a request for
  // 30 reports 18.
  const auto h = std::min(forecast_hour, kMaxHrrrForecastHour);
  ModelRunFailures failures(model);
  for (const auto run : hrrr_candidate_runs(model, clock.now())) {
    auto g = fetch_hrrr_run_field(client, spec, run, h, model);
    if (g) return HrrrField{std::move(*g), run, h};
    failures.add(run, h, std::move(g.error()));
  }
  return base::fail(failures.text());
}

base::Result<HrrrField> fetch_hrrr_field_layer(const base::HttpClient& client, std::uint8_t forecast_hour,
                                               const base::Clock& clock) {
  // The floor of -30 is handed on to the regridding, which leaves lower values out.
  return find_latest_hrrr_run(client, {"REFC", "entire atmosphere", -30.0}, forecast_hour,
                              RegionalModel::Hrrr, clock);
}

void grid_max_merge(ModelGrid& target, const ModelGrid& source) {
  if (target.nx != source.nx || target.ny != source.ny || target.values.size() != source.values.size() ||
      target.values.empty())
    return;
  for (std::size_t i = 0; i < target.values.size(); ++i) {
    const float s = source.values[i];
    float& t = target.values[i];
    // NaN marks a cell without a value. It never replaces a number, and a number always replaces
    // it: NaN with 5 gives 5, 5 with NaN stays 5, and 5 with 7 gives 7.
    if (!std::isnan(s) && (std::isnan(t) || s > t)) t = s;
  }
}

base::Result<HrrrField> fetch_hrrr_forecast_hours(const base::HttpClient& client, const ModelFieldSpec& spec,
                                                  std::uint8_t hours_wanted, const base::Clock& clock) {
  // Zero is raised to one because the merge below starts from results[0], which must exist.
  const std::uint8_t n = hours_wanted == 0 ? 1 : std::min(hours_wanted, kMaxHrrrForecastHour);
  ModelRunFailures failures(RegionalModel::Hrrr);
  for (const auto run : hrrr_candidate_runs(RegionalModel::Hrrr, clock.now())) {
    auto results = run_bounded<base::Result<ModelGrid>>(n, kInFlight, [&](std::size_t i) {
      return fetch_hrrr_run_field(client, spec, run, static_cast<std::uint8_t>(i + 1), RegionalModel::Hrrr);
    });
    // Index i holds hour i + 1, so the failure reported is that of the earliest failing hour. One
    // missing hour rejects the whole run, since a maximum over fewer hours would pass for the full
    // one.
    const auto failed = std::ranges::find_if(results, [](const auto& r) { return !r.has_value(); });
    if (failed != results.end()) {
      failures.add(run, static_cast<std::uint8_t>(failed - results.begin() + 1), std::move(failed->error()));
      continue;
    }
    // Merging changes cell values only, so everything else in the grid comes from hour 1, while
    // the returned forecast hour is n, the end of the window.
    ModelGrid acc = std::move(*results[0]);
    for (std::size_t i = 1; i < results.size(); ++i) grid_max_merge(acc, *results[i]);
    return HrrrField{std::move(acc), run, n};
  }
  return base::fail(failures.text());
}

ModelGrid thin_model_grid(ModelGrid g, std::uint64_t limit) {
  // A limit of zero would divide by zero in the next step, so it counts as one.
  limit = std::max<std::uint64_t>(limit, 1);
  // Rounded up, so that the longer side fits the limit. A 1000 by 600 grid with limit 400 gets s =
  // 3 and becomes 334 by 200.
  const std::uint64_t s = (std::max(g.nx, g.ny) + limit - 1) / limit;
  // A grid that already fits is returned unchanged, and so is one with fewer values than nx * ny,
  // which the copy below would read past.
  if (s < 2 || g.values.size() < g.nx * g.ny) return g;
  const std::uint64_t nx = (g.nx + s - 1) / s, ny = (g.ny + s - 1) / s;
  std::vector<float> out(nx * ny);
  for (std::uint64_t r = 0; r < ny; ++r)
    for (std::uint64_t c = 0; c < nx; ++c) out[r * nx + c] = g.values[s * r * g.nx + s * c];
  // The last column kept need not be the grid's last, so the edge moves to where that column lies.
  // In the 1000 by 600 example column 999 is kept and east stays, but the last row kept is 597 of
  // 599, so south moves slightly north. West and north hold because column 0 and row 0 are kept.
  const double east = g.west + (g.east - g.west) * static_cast<double>((nx - 1) * s) /
                                   static_cast<double>(std::max<std::uint64_t>(g.nx - 1, 1));
  const double south = g.north - (g.north - g.south) * static_cast<double>((ny - 1) * s) /
                                     static_cast<double>(std::max<std::uint64_t>(g.ny - 1, 1));
  g.values = std::move(out);
  g.nx = nx;
  g.ny = ny;
  g.east = east;
  g.south = south;
  return g;
}

base::Result<HrrrFieldSet> fetch_hrrr_field_set(const base::HttpClient& client,
                                                const std::vector<ModelFieldSpec>& specs,
                                                std::uint8_t forecast_hour, RegionalModel model,
                                                std::optional<std::uint64_t> size_limit,
                                                const base::Clock& clock) {
  const auto h = std::min(forecast_hour, kMaxHrrrForecastHour);
  ModelRunFailures failures(model);
  for (const auto run : hrrr_candidate_runs(model, clock.now())) {
    auto results = run_bounded<base::Result<ModelGrid>>(specs.size(), kInFlight, [&](std::size_t i) {
      auto g = fetch_hrrr_run_field(client, specs[i], run, h, model);
      // Thinned inside the job, so a large grid shrinks as soon as its own fetch ends and not
      // after all of them.
      if (g && size_limit) *g = thin_model_grid(std::move(*g), *size_limit);
      return g;
    });
    const auto failed = std::ranges::find_if(results, [](const auto& r) { return !r.has_value(); });
    if (failed != results.end()) {
      failures.add(run, h, std::move(failed->error()));
      continue;
    }
    HrrrFieldSet set{run, {}};
    for (auto& r : results) set.grids.push_back(std::move(*r));
    return set;
  }
  return base::fail(failures.text());
}

namespace {

// Grid-relative components turned to east and north: on a Lambert conformal
// grid the grid's y axis at a point leans from north by n (lon - LoV).
void rotate_to_earth(RawField& u, RawField& v) {
  // The decision and the angles come from u alone and are applied to both components, so the two
  // must cover the same points in the same order.
  if (!u.grid_relative || !u.lambert || u.values.size() != v.values.size()) return;
  const double n = u.lambert->n, lov = u.lambert->lambda0 * base::kDegPerRad;
  for (std::size_t i = 0; i < u.values.size(); ++i) {
    // Adding 540 before the remainder and taking 180 off afterwards brings the difference into
    // -180 up to 180, whichever longitude convention either side uses. For longitude -100 and a
    // central meridian of 262.5 this gives 177.5, then -2.5 degrees; a plain subtraction would
    // give -362.5.
    double d = std::fmod(u.lons[i] - lov + 540.0, 360.0);
    if (d < 0) d += 360.0;
    const double a = n * (d - 180.0) * base::kRadPerDeg;
    // Both old components are copied first, because the second assignment still needs the u that
    // the first one overwrites.
    const double cu = u.values[i], cv = v.values[i];
    u.values[i] = std::cos(a) * cu + std::sin(a) * cv;
    v.values[i] = -std::sin(a) * cu + std::cos(a) * cv;
  }
}

}  // namespace

base::Result<HrrrWindField> fetch_hrrr_wind_field(const base::HttpClient& client, bool pressure_level,
                                                  std::uint8_t forecast_hour, const base::Clock& clock) {
  const std::string level = pressure_level ? "500 mb" : "10 m above ground";
  // Neither spec sets a floor, so the default of minus infinity applies and negative components
  // are kept.
  const ModelFieldSpec specs[] = {{"UGRD", level}, {"VGRD", level}};
  const auto h = std::min(forecast_hour, kMaxHrrrForecastHour);
  const auto model = RegionalModel::Hrrr;
  ModelRunFailures failures(model);
  for (const auto run : hrrr_candidate_runs(model, clock.now())) {
    auto raw = run_bounded<base::Result<RawField>>(
        2, kInFlight, [&](std::size_t i) { return fetch_raw_field(client, specs[i], run, h, model); });
    if (!raw[0] || !raw[1]) {
      failures.add(run, h, raw[0] ? raw[1].error() : raw[0].error());
      continue;
    }
    if (raw[0]->values.size() == raw[1]->values.size()) rotate_to_earth(*raw[0], *raw[1]);
    auto u = regrid_raw(*raw[0], model, specs[0].floor);
    // When u fails, v is not regridded and only carries the same error, so the check below reports
    // u's.
    auto v = u ? regrid_raw(*raw[1], model, specs[1].floor) : base::Result<ModelGrid>(base::fail(u.error()));
    if (!u || !v) {
      failures.add(run, h, u ? v.error() : u.error());
      continue;
    }
    // Ends the search instead of trying an older run: both components decoded, but their cells
    // cannot be paired.
    if (u->nx != v->nx || u->ny != v->ny)
      return base::fail(fmt::format("u/v grid mismatch: {}x{} vs {}x{}", u->nx, u->ny, v->nx, v->ny));
    return HrrrWindField{std::move(*u), std::move(*v), run};
  }
  return base::fail(failures.text());
}

}  // namespace dezova
