#include "dezova/products/odim.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/numeric.hpp"
#include "hdf5lite/read.hpp"

namespace dezova {

namespace {

using radar_archive::MomentSlot;
using Attrs = std::map<std::string, hdf5lite::AttrValue>;

constexpr std::string_view kTarget = "dezova::odim";

// Sweeps larger than this are refused rather than allocated: the HDF5
// reader returns no more values than this, and a sweep has at most 65536 rays.
constexpr std::uint64_t kMaxSweepGates = hdf5lite::kMaxDatasetElements;
constexpr std::uint64_t kMaxRays = 1 << 16;

std::optional<MomentSlot> odim_slot_of(std::string_view quantity) {
  static constexpr std::pair<std::string_view, MomentSlot> table[] = {
      {"DBZH", MomentSlot::Reflectivity},
      {"DBZV", MomentSlot::Reflectivity},
      {"DBZ", MomentSlot::Reflectivity},
      {"TH", MomentSlot::Reflectivity},
      {"TV", MomentSlot::Reflectivity},
      {"VRADH", MomentSlot::Velocity},
      {"VRADV", MomentSlot::Velocity},
      {"VRAD", MomentSlot::Velocity},
      {"VRADDH", MomentSlot::Velocity},
      {"WRADH", MomentSlot::SpectrumWidth},
      {"WRAD", MomentSlot::SpectrumWidth},
      {"ZDR", MomentSlot::DifferentialReflectivity},
      {"PHIDP", MomentSlot::DifferentialPhase},
      {"UPHIDP", MomentSlot::DifferentialPhase},
      // Specific differential phase has a slot of its own: sharing the
      // differential-phase slot would let KDP overwrite PHIDP.
      {"KDP", MomentSlot::SpecificDifferentialPhase},
      {"RHOHV", MomentSlot::CorrelationCoefficient},
  };
  for (const auto& [name, slot] : table)
    if (name == quantity) return slot;
  return std::nullopt;
}

// Where a sweep holds several quantities for one slot, the lower rank wins
// whatever the order of the data groups: corrected reflectivity over the
// uncorrected total power, horizontal velocity over the unpolarised one.
int quantity_rank(std::string_view quantity) {
  static constexpr std::string_view preference[] = {"DBZH", "DBZ",   "DBZV",   "TH",    "TV",   "VRADH",
                                                    "VRAD", "VRADV", "VRADDH", "WRADH", "WRAD", "PHIDP"};
  for (std::size_t i = 0; i < std::size(preference); ++i)
    if (preference[i] == quantity) return static_cast<int>(i);
  return static_cast<int>(std::size(preference));
}

bool odim_all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

unsigned odim_digits_value(std::string_view s) {
  unsigned v = 0;
  for (char c : s) v = v * 10 + static_cast<unsigned>(c - '0');
  return v;
}

// "%Y%m%d": the day, or nothing when the text is no calendar date.
std::optional<std::chrono::sys_days> parse_date(const std::optional<std::string>& text) {
  if (!text || text->size() != 8 || !odim_all_digits(*text)) return std::nullopt;
  const std::string_view s = *text;
  const std::chrono::year_month_day ymd{
      std::chrono::year(static_cast<int>(odim_digits_value(s.substr(0, 4)))),
      std::chrono::month(odim_digits_value(s.substr(4, 2))),
      std::chrono::day(odim_digits_value(s.substr(6, 2)))};
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days(ymd);
}

// "%H%M%S": seconds of the day (a leap second 60 allowed), or nothing.
std::optional<std::int64_t> parse_time(const std::optional<std::string>& text) {
  if (!text || text->size() != 6 || !odim_all_digits(*text)) return std::nullopt;
  const std::string_view s = *text;
  const unsigned h = odim_digits_value(s.substr(0, 2)), m = odim_digits_value(s.substr(2, 2)),
                 sec = odim_digits_value(s.substr(4, 2));
  if (h > 23 || m > 59 || sec > 60) return std::nullopt;
  return std::int64_t{h} * 3600 + m * 60 + sec;
}

// A number in its shortest form that reads back the same, never with an exponent.
std::string plain_number(double v) {
  if (std::isnan(v)) return "NaN";
  std::string out = std::signbit(v) ? "-" : "";
  if (std::isinf(v)) return out + "inf";
  if (v == 0) return out + "0";
  const auto [digits, exponent] = base::json::shortest_digits(std::fabs(v));
  const int kk = exponent + 1, n = static_cast<int>(digits.size());
  if (kk >= n) return out + digits + std::string(static_cast<std::size_t>(kk - n), '0');
  if (kk > 0) return out + digits.substr(0, kk) + "." + digits.substr(kk);
  return out + "0." + std::string(static_cast<std::size_t>(-kk), '0') + digits;
}

// Members named "dataset" followed by an unsigned 32-bit decimal number.
std::optional<std::uint32_t> dataset_number(std::string_view name) {
  constexpr std::string_view prefix = "dataset";
  if (!name.starts_with(prefix)) return std::nullopt;
  std::string_view rest = name.substr(prefix.size());
  if (rest.starts_with('+')) rest.remove_prefix(1);
  if (!odim_all_digits(rest)) return std::nullopt;
  std::uint32_t n = 0;
  const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  if (r.ec != std::errc() || r.ptr != rest.data() + rest.size()) return std::nullopt;
  return n;
}

std::array<char, 4> site_identifier(const std::optional<std::string>& source) {
  std::array<char, 4> id{'?', '?', '?', '?'};
  if (!source) return id;
  const auto value_of = [&](std::string_view key) -> std::string_view {
    std::string_view s = *source;
    while (true) {
      const std::size_t comma = s.find(',');
      const std::string_view piece = s.substr(0, comma);
      if (piece.starts_with(key)) {
        std::string_view rest = piece.substr(key.size());
        const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
        while (!rest.empty() && blank(rest.back())) rest.remove_suffix(1);
        return rest;
      }
      if (comma == std::string_view::npos) return {};
      s.remove_prefix(comma + 1);
    }
  };
  std::string_view value = value_of("NOD:");
  if (value.empty()) value = value_of("RAD:");
  for (std::size_t i = 0; i < 4 && i < value.size(); ++i) {
    const char c = value[i];
    // The model's identifier is valid UTF-8: a byte of a longer character is no letter of it.
    if (static_cast<unsigned char>(c) >= 0x80)
      id[i] = '?';
    else
      id[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return id;
}

struct DecodedMoment {
  // nrays * nbins words, ray after ray; shared, so the rays view into them
  // instead of copying a row each.
  std::shared_ptr<const std::vector<std::uint8_t>> codes;
  MomentSlot slot;
  int rank = 0;  // quantity_rank of its quantity
  float scale = 0, offset = 0;
  std::uint8_t word_bits = 8;
  radar_archive::StoredMarkers markers;
};

struct Geometry {
  std::uint64_t nrays = 0, nbins = 0;
};

// One data group: its codes, or the reason it cannot be used (nothing when
// it is passed over silently).
base::Result<std::optional<DecodedMoment>> decode_moment(const hdf5lite::Hdf5File& file, const std::string& p,
                                                         Geometry g) {
  auto what = hdf5lite::read_hdf5_attributes(file, p + "/what");
  if (!what) return base::fail(hdf5lite::fmt_hdf5lite_error(what.error()));
  const auto quantity = hdf5lite::text_of(*what, "quantity");
  const auto slot = quantity ? odim_slot_of(*quantity) : std::nullopt;
  if (!slot) return std::optional<DecodedMoment>{};

  const std::string data_path = p + "/data";
  auto info = hdf5lite::read_dataset_info(file, data_path);
  if (!info) return base::fail(hdf5lite::fmt_hdf5lite_error(info.error()));
  const std::uint32_t size = info->datatype.size;
  if (size != 1 && size != 2) return base::fail(fmt::format("{}: {}-byte gates", p, size));
  auto values = hdf5lite::read_hdf5_dataset_data(file, data_path);
  if (!values) return base::fail(hdf5lite::fmt_hdf5lite_error(values.error()));
  const std::uint64_t gates = g.nrays * g.nbins;
  if (values->size() < gates)
    return base::fail(fmt::format("{}: {} gates, expected {}", p, values->size(), gates));

  const double gain = hdf5lite::number_of(*what, "gain").value_or(1.0);
  const double offset = hdf5lite::number_of(*what, "offset").value_or(0.0);
  const auto undetect = hdf5lite::number_of(*what, "undetect");
  const auto nodata = hdf5lite::number_of(*what, "nodata");
  if (gain == 0) return base::fail(p + ": zero gain");

  // The words stay as stored, with undetect and nodata as their markers: the
  // shared codes 0 and 1 would make a stored 1 range folded and nodata undetected.
  DecodedMoment m;
  m.slot = *slot;
  m.rank = quantity_rank(*quantity);
  m.word_bits = static_cast<std::uint8_t>(size * 8);
  m.scale = static_cast<float>(1.0 / gain);
  m.offset = static_cast<float>(-offset / gain);
  const double top = size == 1 ? 255.0 : 65535.0;
  const auto marker = [&](std::optional<double> v) -> std::optional<std::uint16_t> {
    if (!v || !(*v >= 0 && *v <= top) || *v != std::floor(*v)) return std::nullopt;  // no word holds it
    return static_cast<std::uint16_t>(*v);
  };
  m.markers = {marker(undetect), marker(nodata)};
  std::vector<std::uint8_t> codes(gates * size);
  for (std::uint64_t i = 0; i < gates; ++i) {
    const double v = (*values)[i];
    // Integer words of the stored width; anything else (NaN) reads as undetected.
    std::uint16_t code = m.markers.undetect.value_or(0);
    if (v >= 0 && v <= top) code = static_cast<std::uint16_t>(v);
    if (size == 1) {
      codes[i] = static_cast<std::uint8_t>(code);
    } else {
      codes[2 * i] = static_cast<std::uint8_t>(code >> 8);
      codes[2 * i + 1] = static_cast<std::uint8_t>(code);
    }
  }
  m.codes = std::make_shared<const std::vector<std::uint8_t>>(std::move(codes));
  return std::optional<DecodedMoment>(std::move(m));
}

// Centre and width of each ray from the azimuths at which it started and
// stopped (how/startazA, how/stopazA), when the dataset gives both for every
// ray. A ray from 359.5 to 0.5 is centred on north.
std::optional<std::vector<std::pair<float, float>>> ray_azimuths(const hdf5lite::Hdf5File& file,
                                                                 const std::string& d, std::uint64_t nrays) {
  auto how = hdf5lite::read_hdf5_number_arrays(file, d + "/how");
  if (!how) return std::nullopt;
  const auto start = how->find("startazA"), stop = how->find("stopazA");
  if (start == how->end() || stop == how->end() || start->second.size() != nrays ||
      stop->second.size() != nrays)
    return std::nullopt;
  std::vector<std::pair<float, float>> rays(nrays);
  for (std::uint64_t i = 0; i < nrays; ++i) {
    const double a = start->second[i], b = stop->second[i];
    if (!std::isfinite(a) || !std::isfinite(b)) return std::nullopt;
    const double width = std::fmod(std::fmod(b - a, 360.0) + 360.0, 360.0);
    double centre = std::fmod(a + width / 2, 360.0);
    if (centre < 0) centre += 360.0;
    rays[i] = {static_cast<float>(centre), static_cast<float>(width)};
  }
  return rays;
}

// One dataset: its sweep, nothing when it has no usable moment, or the reason
// it is skipped. Moments it skips are added to `skipped`.
base::Result<std::optional<radar_archive::RadarSweep>> read_sweep(const hdf5lite::Hdf5File& file,
                                                                  const std::string& d, std::uint8_t elevation,
                                                                  std::vector<std::string>& skipped) {
  auto where = hdf5lite::read_hdf5_attributes(file, d + "/where");
  if (!where) return base::fail(hdf5lite::fmt_hdf5lite_error(where.error()));
  const auto number = [&](const char* key) { return hdf5lite::number_of(*where, key).value_or(0.0); };
  Geometry g{base::sat_cast<std::uint64_t>(number("nrays")), base::sat_cast<std::uint64_t>(number("nbins"))};
  const float elangle = static_cast<float>(number("elangle"));
  const double rscale = number("rscale");
  const double rstart = number("rstart");
  if (g.nrays == 0 || g.nbins == 0 || rscale <= 0)
    return base::fail(
        fmt::format("{}: nrays={} nbins={} rscale={}", d, g.nrays, g.nbins, plain_number(rscale)));
  if (g.nrays > kMaxRays || g.nbins > kMaxSweepGates / g.nrays)
    return base::fail(
        fmt::format("{}: nrays={} nbins={} is more than a sweep can hold", d, g.nrays, g.nbins));

  std::int64_t sweep_time_ms = 0;
  if (auto what = hdf5lite::read_hdf5_attributes(file, d + "/what")) {
    const auto day = parse_date(hdf5lite::text_of(*what, "startdate"));
    const auto second = parse_time(hdf5lite::text_of(*what, "starttime"));
    if (day && second)
      sweep_time_ms = (day->time_since_epoch().count() * std::int64_t{86400} + *second) * 1000;
  }

  std::vector<std::string> lost;
  auto members = hdf5lite::list_group_members(file, d, &lost);
  if (!members) return base::fail(hdf5lite::fmt_hdf5lite_error(members.error()));
  for (const auto& link : lost) skipped.push_back(fmt::format("a member of {} is left out ({})", d, link));
  const auto first_gate_m = base::sat_cast<std::uint16_t>(rstart * 1000 + rscale / 2);
  const auto gate_interval_m = base::sat_cast<std::uint16_t>(rscale);

  std::vector<DecodedMoment> moments;
  for (const auto& m : *members) {
    if (!m.starts_with("data") || m.starts_with("dataset")) continue;
    auto moment = decode_moment(file, d + "/" + m, g);
    if (!moment) {
      base::log_warn(kTarget, "odim: skipping {}/{}: {}", d, m, moment.error());
      skipped.push_back(fmt::format("{}/{} is left out ({})", d, m, moment.error()));
      continue;
    }
    if (!*moment) continue;
    const auto same_slot = std::find_if(moments.begin(), moments.end(), [&](const DecodedMoment& kept) {
      return kept.slot == (**moment).slot;
    });
    if (same_slot == moments.end())
      moments.push_back(std::move(**moment));
    else if ((**moment).rank <= same_slot->rank)
      *same_slot = std::move(**moment);
  }
  if (moments.empty()) return std::optional<radar_archive::RadarSweep>{};

  radar_archive::RadarSweep sweep;
  sweep.elevation_number = elevation;
  sweep.radials.resize(g.nrays);
  const float spacing = 360.0f / static_cast<float>(g.nrays);
  const auto measured = ray_azimuths(file, d, g.nrays);
  const auto status = radar_archive::radial_status_from_code(3);
  for (std::uint64_t i = 0; i < g.nrays; ++i) {
    auto& r = sweep.radials[i];
    if (measured) {
      r.azimuth_deg = (*measured)[i].first;
      r.azimuth_spacing_deg = (*measured)[i].second;
    } else {
      // Row 0 is the ray that starts at north; rows follow clockwise.
      r.azimuth_deg = (static_cast<float>(i) + 0.5f) * spacing;
      r.azimuth_spacing_deg = spacing;
    }
    r.elevation_deg = elangle;
    r.collection_time_ms = sweep_time_ms;
    r.azimuth_number = static_cast<std::uint16_t>(i);
    r.elevation_number = elevation;
    r.radial_status = status;
    for (const auto& m : moments) {
      const std::uint64_t row = g.nbins * (m.word_bits / 8);
      radar_archive::MomentData data;
      data.values = radar_archive::GateWords(m.codes, std::span(*m.codes).subspan(i * row, row));
      data.scale = m.scale;
      data.offset = m.offset;
      data.gate_count = static_cast<std::uint16_t>(g.nbins);
      data.first_gate_range_m = first_gate_m;
      data.gate_interval_m = gate_interval_m;
      data.word_size_bits = m.word_bits;
      data.stored_markers = m.markers;
      radar_archive::moment_slot(r, m.slot) = std::move(data);
    }
  }
  return std::optional<radar_archive::RadarSweep>(std::move(sweep));
}

}  // namespace

base::Result<radar_archive::RadarScan> read_odim_volume(std::vector<std::uint8_t> bytes) {
  auto opened = hdf5lite::open_hdf5_file(std::move(bytes));
  if (!opened) return base::fail("odim: " + hdf5lite::fmt_hdf5lite_error(opened.error()));
  const hdf5lite::Hdf5File& file = *opened;

  auto what = hdf5lite::read_hdf5_attributes(file, "what");
  if (!what) return base::fail(hdf5lite::fmt_hdf5lite_error(what.error()));
  const std::string object = hdf5lite::text_of(*what, "object").value_or("");
  if (object != "PVOL" && object != "SCAN" && object != "AZIM")
    return base::fail(fmt::format("odim: {} is not a polar volume", object));
  // The nominal date and time are the volume's; each radial carries its sweep's start.
  const auto nominal_day = parse_date(hdf5lite::text_of(*what, "date"));
  const auto nominal_second = parse_time(hdf5lite::text_of(*what, "time"));
  if (!nominal_day || !nominal_second) return base::fail("odim: no usable /what/date and /what/time");
  auto where = hdf5lite::read_hdf5_attributes(file, "where");
  if (!where) return base::fail(hdf5lite::fmt_hdf5lite_error(where.error()));

  std::vector<std::pair<std::uint32_t, std::string>> datasets;
  for (const auto name : hdf5lite::list_root_members(file))
    if (auto n = dataset_number(name)) datasets.emplace_back(*n, std::string(name));
  std::sort(datasets.begin(), datasets.end());

  radar_archive::RadarScan scan;
  scan.coverage_pattern.number = 0;
  scan.coverage_pattern.kind = radar_archive::coverage_pattern_kind(0);
  scan.coverage_pattern.velocity_resolution_mps = 0.5f;
  scan.coverage_pattern.version = 1;
  scan.volume_time = radar_archive::ScanTime(*nominal_day) + std::chrono::seconds(*nominal_second);
  // What the file holds and the scan does not: a damaged dataset must not
  // pass for a whole volume. A root link that cannot be read may have named one.
  std::vector<std::string> skipped;
  for (const auto& link : file.root_lost) skipped.push_back(fmt::format("a member of the root is left out ({})", link));
  for (const auto& [n, d] : datasets) {
    // datasetN is elevation N, whatever the file lost or skipped before it.
    if (n == 0 || n > 255) {
      skipped.push_back(fmt::format("{} is left out (elevation numbers run from 1 to 255)", d));
      continue;
    }
    const auto elevation = static_cast<std::uint8_t>(n);
    auto sweep = read_sweep(file, d, elevation, skipped);
    if (!sweep) {
      base::log_warn(kTarget, "odim: skipping {}: {}", d, sweep.error());
      skipped.push_back(fmt::format("{} is left out ({})", d, sweep.error()));
      continue;
    }
    if (*sweep) scan.sweeps.push_back(std::move(**sweep));
  }
  if (scan.sweeps.empty()) return base::fail("odim: no decodable sweeps");
  if (!skipped.empty()) {
    scan.partial = true;
    scan.warning = fmt::format("{}", fmt::join(skipped, "; "));
  }

  radar_archive::RadarSite site;
  site.identifier = site_identifier(hdf5lite::text_of(*what, "source"));
  site.latitude_deg = static_cast<float>(hdf5lite::number_of(*where, "lat").value_or(0.0));
  site.longitude_deg = static_cast<float>(hdf5lite::number_of(*where, "lon").value_or(0.0));
  site.height_m = base::sat_cast<std::int16_t>(hdf5lite::number_of(*where, "height").value_or(0.0));
  site.feedhorn_height_m = 0;
  scan.site = site;
  return scan;
}

}  // namespace dezova
