#include "grib/edition1/grib1.hpp"

#include <fmt/core.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "base/bytes.hpp"
#include "grib/utils/bits.hpp"

namespace grib {

namespace {

std::uint32_t read_u24(Bytes s, std::size_t octet) {
  if (octet < 1) return 0;
  return static_cast<std::uint32_t>(base::read_be(s, octet - 1, 3));
}

double millidegrees24(Bytes s, std::size_t octet) {
  return sign_magnitude(read_u24(s, octet), 24) / 1000.0;
}

std::vector<std::uint8_t> copy(Bytes b) {
  return {b.begin(), b.end()};
}

}  // namespace

std::optional<Grib1GridDescription> read_grib1_gds(Bytes g) {
  if (g.size() < 6) return std::nullopt;
  const std::uint8_t type = read_u8(g, 6);
  // A rotated Gaussian grid (14) is read as the Gaussian one when it states its rotation.
  const bool rotated_gaussian = type == 14 && g.size() >= 42;
  if (type != 0 && type != 4 && !rotated_gaussian) {
    // Mercator (1), Lambert conformal (3), polar stereographic (5) and rotated
    // latitude/longitude (10) give Ni and Nj in octets 7-10 and the scanning
    // mode in octet 28, as the plain grid does.
    const bool counted = type == 1 || type == 3 || type == 5 || type == 10;
    if (!counted || g.size() < 28) {
      Grib1OtherGrid other;
      other.type = type;
      return other;
    }
    return Grib1OtherGrid{type, read_be_u16(g, 7), read_be_u16(g, 9), read_u8(g, 28), copy(g)};
  }
  if (g.size() < 32) return std::nullopt;
  const std::uint32_t ni = read_be_u16(g, 7), nj = read_be_u16(g, 9);
  const double la1 = millidegrees24(g, 11), lo1 = millidegrees24(g, 14);
  const double la2 = millidegrees24(g, 18), lo2 = millidegrees24(g, 21);
  const double di = read_be_u16(g, 24) / 1000.0;
  const std::uint8_t scan = read_u8(g, 28);
  if (type == 0) return Grib1LatLon{ni, nj, la1, lo1, la2, lo2, di, read_be_u16(g, 26) / 1000.0, scan};
  Grib1Gaussian gauss{ni, nj, la1, lo1, la2, lo2, di, read_be_u16(g, 26), scan};
  if (rotated_gaussian) {
    gauss.rotated = true;
    gauss.south_pole_lat = millidegrees24(g, 33);
    gauss.south_pole_lon = millidegrees24(g, 36);
    gauss.turn_deg = ibm_to_float(g.subspan(38, 4));
  }
  if (ni == 0xffffu) {
    // Row lengths follow the vertical coordinates (NV of 4 octets from octet
    // PV), which follow the rotation of a rotated grid.
    const std::size_t nv = read_u8(g, 4), pv = read_u8(g, 5);
    const std::size_t at = (pv == 255 ? (rotated_gaussian ? 43 : 33) : pv) + 4 * nv;
    if (at < 1 || at - 1 + 2 * std::size_t{nj} > g.size()) return std::nullopt;
    for (std::uint32_t j = 0; j < nj; ++j) gauss.reduced_points += read_be_u16(g, at + 2 * j);
  }
  return gauss;
}

std::optional<Grib1Message> read_grib1_message(Bytes buf) {
  if (buf.size() < 8 || std::memcmp(buf.data(), "GRIB", 4) != 0 || buf[7] != 1) return std::nullopt;
  const std::uint64_t total = read_u24(buf, 5);
  if (total > buf.size() || total <= 10) return std::nullopt;
  const Bytes msg = buf.first(total);
  // Length octets and body of the section at `pos`, both within the message.
  auto section = [&](std::uint64_t pos) -> std::optional<Bytes> {
    if (pos + 3 > total) return std::nullopt;
    const std::uint64_t len = read_u24(msg, pos + 1);
    if (len > total - pos) return std::nullopt;
    return msg.subspan(pos, len);
  };
  Grib1Message m;
  m.buffer = buf;
  m.total_length = total;
  const auto pds = section(8);
  if (!pds || pds->size() < 28) return std::nullopt;
  m.pds = copy(*pds);
  std::uint64_t pos = 8 + pds->size();
  const std::uint8_t flag = read_u8(*pds, 8);
  if (flag & 0x80) {
    const auto g = section(pos);
    if (!g) return std::nullopt;
    m.gds = read_grib1_gds(*g);
    if (!m.gds) return std::nullopt;
    pos += g->size();
  }
  if (flag & 0x40) {
    const auto b = section(pos);
    if (!b || b->size() < 6) return std::nullopt;
    m.bms = copy(*b);
    pos += b->size();
  }
  const auto bds = section(pos);
  if (!bds || bds->size() < 11) return std::nullopt;
  m.bds = copy(*bds);
  return m;
}

std::expected<GribTime, std::string> read_grib1_reference_date(Bytes pds) {
  const unsigned yy = read_u8(pds, 13);
  // Octet 25 is the century: 20 holds 1901 to 2000 (year 100 of it). Without
  // one, the year of century alone is read in a window around 2000.
  const unsigned century = pds.size() >= 25 ? read_u8(pds, 25) : 0;
  int year;
  if (century != 0) {
    if (yy > 100) return std::unexpected(fmt::format("Invalid year of century: {}", yy));
    year = static_cast<int>(century - 1) * 100 + static_cast<int>(yy);
  } else {
    if (yy > 99) return std::unexpected(fmt::format("Invalid year of century: {}", yy));
    year = yy >= 50 ? 1900 + static_cast<int>(yy) : 2000 + static_cast<int>(yy);
  }
  const unsigned month = read_u8(pds, 14), day = read_u8(pds, 15), hour = read_u8(pds, 16),
                 minute = read_u8(pds, 17);
  const auto t = utc_time(year, month, day, hour, minute, 0);
  if (!t) {
    return std::unexpected(
        fmt::format("Invalid date/time: {}-{:02}-{:02} {:02}:{:02}", year, month, day, hour, minute));
  }
  return *t;
}

GribResult<GribTime> grib1_valid_time(const Grib1Message& m) {
  const auto ref = read_grib1_reference_date(m.pds);
  if (!ref) return message_error(ref.error());
  const std::uint8_t unit = read_u8(m.pds, 18);
  std::int64_t seconds;
  switch (unit) {
    case 0:
      seconds = 60;
      break;
    case 1:
      seconds = 3600;
      break;
    case 2:
      seconds = 86400;
      break;
    case 3:
      seconds = 2592000;
      break;
    case 4:
      seconds = 31536000;
      break;
    case 10:
      seconds = 10800;
      break;
    case 11:
      seconds = 21600;
      break;
    case 12:
      seconds = 43200;
      break;
    case 13:
      seconds = 1;
      break;
    default:
      return message_error(fmt::format("Unsupported time unit: {}", unit));
  }
  // Octet 21, the time range: indicator 10 holds P1 in octets 19-20; a
  // product over a period (2 to 5: valid between, average, accumulation,
  // difference) is valid at its end, P2; any other at P1.
  const std::uint8_t range = read_u8(m.pds, 21);
  std::int64_t period = read_u8(m.pds, 19);
  if (range == 10) period = read_be_u16(m.pds, 19);
  if (range >= 2 && range <= 5) period = read_u8(m.pds, 20);
  const auto t = add_seconds(*ref, seconds * period);
  if (!t) return message_error("Valid time outside the representable dates");
  return *t;
}

std::pair<FixedSurfaceType, std::optional<double>> grib1_first_fixed_surface(const Grib1Message& m) {
  const std::uint8_t level = read_u8(m.pds, 10);
  std::uint8_t code;
  switch (level) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 100:
      code = level;
      break;
    case 102:
      code = 101;
      break;
    case 103:
      code = 102;
      break;
    case 105:
      code = 103;
      break;
    case 106:
      code = 104;
      break;
    case 109:
      code = 105;
      break;
    case 111:
    case 112:
      code = 106;
      break;
    case 200:
      code = 10;
      break;
    default:
      code = 255;
      break;
  }
  const unsigned value = (level == 111 || level == 112) ? read_u8(m.pds, 11) : read_be_u16(m.pds, 11);
  return {fixed_surface_type_from_code(code), value > 0 ? std::optional<double>(value) : std::nullopt};
}

namespace {
// ECMWF local definitions whose octets 50 and 51 carry the ensemble numbers.
bool has_ensemble_numbers(const Grib1Message& m) {
  if (read_u8(m.pds, 5) != 98 || m.pds.size() <= 50) return false;
  switch (read_u8(m.pds, 41)) {
    case 1:
    case 11:
    case 26:
    case 30:
    case 36:
      return read_u8(m.pds, 51) != 0;
    default:
      return false;
  }
}
}  // namespace

std::optional<std::uint8_t> grib1_perturbation_number(const Grib1Message& m) {
  if (!has_ensemble_numbers(m)) return std::nullopt;
  return read_u8(m.pds, 50);
}

std::optional<std::uint8_t> grib1_ensemble_size(const Grib1Message& m) {
  if (!has_ensemble_numbers(m)) return std::nullopt;
  return read_u8(m.pds, 51);
}

float ibm_to_float(Bytes b) {
  const std::uint32_t mantissa = read_u24(b, 2);
  if (mantissa == 0) return 0.0f;
  const int e = read_u8(b, 1) & 0x7f;
  const double v = std::ldexp(static_cast<double>(mantissa), 4 * e - 280);
  return static_cast<float>((read_u8(b, 1) & 0x80) ? -v : v);
}

bool grib1_is_simple_packing(const Grib1Message& m) {
  return read_u8(m.bds, 4) < 0x40;
}

namespace {
// Edition 1 grids in use top out at the 0.1 degree global grid (3600 x 1801
// points); the national mosaics the shared cap allows for are edition 2. A
// constant edition 1 field of more points costs an allocation that no octet
// of the message pays for.
constexpr std::uint64_t kMaxGrib1ConstantFieldValues = std::uint64_t{1} << 23;
}  // namespace

GribResult<std::vector<double>> unpack_grib1_values(const Grib1Message& m) {
  std::uint64_t n = 0;
  if (m.gds) {
    if (const auto* ll = std::get_if<Grib1LatLon>(&*m.gds)) n = std::uint64_t{ll->ni} * ll->nj;
    if (const auto* g = std::get_if<Grib1Gaussian>(&*m.gds)) {
      n = g->ni == 0xffffu ? g->reduced_points : std::uint64_t{g->ni} * g->nj;
    }
    if (const auto* g = std::get_if<Grib1OtherGrid>(&*m.gds)) n = std::uint64_t{g->ni} * g->nj;
  }
  if (n == 0) return message_error("Grid dimensions not available");
  // A constant field, or a bit map that ends early, needs no data octets for
  // its points: the count alone must not size the allocation.
  if (n > kMaxFieldValues) {
    return message_error(
        fmt::format("Grid of {} points exceeds the {} values a field may hold", n, kMaxFieldValues));
  }

  std::vector<bool> present;
  std::uint64_t count = n;
  if (m.bms && read_be_u16(*m.bms, 5) != 255) {
    // A bit map holds one bit per point, so its octets bound the grid.
    if (m.bms->size() < 6 || (m.bms->size() - 6) * 8 < n) {
      return message_error(fmt::format("Bit map section too short for a grid of {} points", n));
    }
    present.resize(n);
    count = 0;
    const Bytes bits = Bytes(*m.bms).subspan(6);
    for (std::uint64_t k = 0; k < n && k / 8 < bits.size(); ++k) {
      present[k] = (bits[k / 8] >> (7 - k % 8)) & 1;
      count += present[k];
    }
  }

  const Bytes bds = m.bds;
  if (!grib1_is_simple_packing(m)) return message_error("Complex/spherical packing not yet supported");
  const double r = ibm_to_float(bds.subspan(6, 4));
  const unsigned b = read_u8(bds, 11);
  const int d = read_sm16(m.pds, 27);
  const double scale = std::pow(10.0, d);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto scaled = [&](double v) { return d != 0 ? v / scale : v; };

  std::vector<double> out;
  if (b == 0) {
    if (present.empty() && n > kMaxGrib1ConstantFieldValues) {
      return message_error(fmt::format("Constant field of {} values exceeds the limit", n));
    }
    out.reserve(n);
    // A constant field still honours its bit map: absent points are absent.
    for (std::uint64_t k = 0; k < n; ++k) out.push_back(present.empty() || present[k] ? scaled(r) : nan);
    return out;
  }
  if (b > 32) return message_error(fmt::format("Invalid number of bits: {}", b));
  const std::uint64_t data_bits = (std::uint64_t{bds.size()} - 11) * 8;
  if (count * b > data_bits) {
    return message_error(fmt::format("Binary data section holds {} bits, too few for {} values of {} bits",
                                     data_bits, count, b));
  }
  // Only now are the points known to be held by the data octets (or the bit map's).
  out.reserve(n);
  const double factor = std::ldexp(1.0, read_sm16(bds, 5));
  const std::span<const std::uint8_t> data = bds.subspan(11);
  std::uint64_t pos = 0;
  for (std::uint64_t k = 0; k < n; ++k) {
    if (!present.empty() && !present[k]) {
      out.push_back(nan);
      continue;
    }
    out.push_back(scaled(read_bits(data, pos, b) * factor + r));
    pos += b;
  }
  return out;
}

}  // namespace grib
