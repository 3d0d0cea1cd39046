#pragma once
// The alerts service as the tests play it: its documents (written for the
// tests under dezova/tests/fixtures/alerts) and the zone outlines they name,
// as they stand over Oklahoma on their day or moved to another place and time.

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <regex>
#include <string>

#include "base/fs.hpp"
#include "base/rfc3339.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"

namespace test_support {

// active.geojson (the nationwide list), zone-okz025.json, ...
inline std::string alerts_fixture(const std::string& name) {
  return base::read_build_tree_file(source_dir() / "dezova" / "tests" / "fixtures" / "alerts" / name).value();
}

inline FixtureResponse geojson_answer(std::string body, int status = 200,
                                      std::string type = "application/geo+json") {
  return FixtureResponse{status, {{"Content-Type", std::move(type)}}, std::move(body)};
}

inline void serve_text(FixtureServer& server, const std::string& path, std::string body, int status = 200,
                       std::string type = "application/geo+json") {
  server.route("GET", path, [=](const FixtureRequest&) { return geojson_answer(body, status, type); });
}

// The three zones active.geojson names: forecast and fire zone OKZ025, forecast zone OKZ026.
inline void serve_alert_zones(FixtureServer& server) {
  serve_text(server, "/zones/forecast/OKZ025", alerts_fixture("zone-okz025.json"));
  serve_text(server, "/zones/fire/OKZ025", alerts_fixture("zone-fire-okz025.json"));
  serve_text(server, "/zones/forecast/OKZ026", alerts_fixture("zone-okz026.json"));
}

// The fixtures' storm, moved this far east and north, stands around KLOT:
// the tornado warning south of the radar, the severe thunderstorm warning's
// two parts north-west of it.
inline constexpr double kOverKlotLon = 9.42, kOverKlotLat = 6.1;
// When the fixtures' tornado warning was issued (21:32 CDT).
inline constexpr std::chrono::sys_seconds kAlertsIssued =
    std::chrono::sys_days{std::chrono::year{2024} / std::chrono::May / 7} + std::chrono::hours(2) +
    std::chrono::minutes(32);

// A fixture document with every [lon, lat] moved by (dlon, dlat) and every
// time in it (issued, expiring, the storm's motion, the VTEC span) by `shift`.
inline std::string alerts_fixture_moved(const std::string& name, double dlon, double dlat,
                                        std::chrono::seconds shift) {
  const std::string text = alerts_fixture(name);
  const std::regex pattern(
      R"(\[(-?\d+\.\d+), *(-?\d+\.\d+)\]|(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)|(\d{6}T\d{4}Z))");
  std::string out;
  auto at = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    const auto& m = *it;
    out.append(at, text.cbegin() + m.position());
    at = text.cbegin() + m.position() + m.length();
    if (m[1].matched) {
      out += fmt::format("[{:.2f}, {:.2f}]", std::stod(m[1]) + dlon, std::stod(m[2]) + dlat);
    } else if (m[3].matched) {
      const auto t = base::parse_rfc3339(m.str(3)).value();
      out += base::format_rfc3339(t + shift);
    } else if (m.str(4).starts_with("000000")) {
      out += m.str(4);  // "until further notice" has no time to move
    } else {
      const std::string v = m.str(4);
      const int year = 2000 + std::stoi(v.substr(0, 2));
      const auto day = std::chrono::year{year} / std::stoi(v.substr(2, 2)) / std::stoi(v.substr(4, 2));
      const auto t = std::chrono::sys_days{day} + std::chrono::hours(std::stoi(v.substr(7, 2))) +
                     std::chrono::minutes(std::stoi(v.substr(9, 2))) + shift;
      out += fmt::format("{:%y%m%dT%H%MZ}", std::chrono::floor<std::chrono::minutes>(t));
    }
  }
  out.append(at, text.cend());
  return out;
}

// The alerts list and its zones, moved: the list answered by `list` (its
// requests counted by the caller), the zones as documents.
inline void serve_alerts_moved(FixtureServer& server, double dlon, double dlat, std::chrono::seconds shift,
                               FixtureHandler list = nullptr) {
  const std::string active = alerts_fixture_moved("active.geojson", dlon, dlat, shift);
  if (!list) list = [active](const FixtureRequest&) { return geojson_answer(active); };
  server.route("GET", "/alerts/active", std::move(list));
  serve_text(server, "/zones/forecast/OKZ025", alerts_fixture_moved("zone-okz025.json", dlon, dlat, shift));
  serve_text(server, "/zones/fire/OKZ025", alerts_fixture_moved("zone-fire-okz025.json", dlon, dlat, shift));
  serve_text(server, "/zones/forecast/OKZ026", alerts_fixture_moved("zone-okz026.json", dlon, dlat, shift));
}

}  // namespace test_support
