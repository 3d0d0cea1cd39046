// The German radar volume from its ten LATEST sweep files, served by a
// loopback stand-in for the open-data server: the real ODIM sweeps and
// h5py-made copies with other times, angles and sweeps; every other name
// answers the server's HTML not-found page.

#include "dezova/products/european.hpp"

#include <fmt/chrono.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "dezova/features/radar_sites.hpp"
#include "dezova/products/odim.hpp"
#include "test-support/data.hpp"
#include "test-support/json_fixture.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"

namespace {

constexpr const char* kRealA = "T_PAZA63_C_LFPW_20230420065041.h5";  // 8.0 degrees
constexpr const char* kRealB = "T_PAZB63_C_LFPW_20230420065125.h5";  // 3.6 degrees
constexpr std::string_view kNotFoundPage =
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML 2.0//EN\">\n<html><head>\n<title>404 Not Found</title>\n"
    "</head><body>\n<h1>Not Found</h1>\n<p>The requested URL was not found on this "
    "server.</p>\n</body></html>\n";

std::filesystem::path european_fixture(const std::string& name) {
  return test_support::generated_dir("dwd") / name;
}

test_support::JsonLook european_expected() {
  static const base::json::Value j = test_support::read_json_fixture(european_fixture("expected.json"));
  return test_support::JsonLook(j);
}

std::string european_file_bytes(const std::string& name) {
  std::ifstream in(european_fixture(name), std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The path of sweep file `index` of `code`/`station` on the server.
std::string sweep_path(std::string_view code, unsigned station, unsigned index) {
  return fmt::format(
      "/weather/radar/sites/sweep_vol_z/{}/unfiltered/"
      "ras07-vol5minng01_sweeph5onem_th_{:02}-LATEST-{}-{}-hd5",
      code, index, code, station);
}

class EuropeanVolume : public ::testing::Test {
 protected:
  test_support::FixtureServer server;
  base::HttpClient client{options()};

  void SetUp() override {
    GUSTLINE_REQUIRE_DATA(real, std::string("odim/") + kRealA);
    server.route_prefix("GET", "/", [](const test_support::FixtureRequest&) {
      return test_support::FixtureResponse{
          404, {{"Content-Type", "text/html; charset=iso-8859-1"}}, std::string(kNotFoundPage)};
    });
  }
  base::HttpClientOptions options() const {
    base::HttpClientOptions o;
    o.user_agent = "gustline-test";
    o.rewrites = {{"https://opendata.dwd.de", server.base_url()}};
    return o;
  }
  // Serves fixture files under the sweep indices of DEES.
  void serve(const std::map<unsigned, std::string>& files) {
    for (const auto& [index, name] : files)
      server.file(sweep_path("ess", 10410, index), european_file_bytes(name));
  }
  // The first sweep of a fixture file as the ODIM reader gives it.
  static radar_archive::RadarSweep decoded(const std::string& name) {
    const auto bytes = european_file_bytes(name);
    auto scan = dezova::read_odim_volume(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!scan) throw std::runtime_error(scan.error());
    return scan->sweeps.front();
  }
  static std::vector<float> angles(const radar_archive::RadarScan& scan) {
    std::vector<float> out;
    for (const auto& s : scan.sweeps) out.push_back(s.radials.front().elevation_deg);
    return out;
  }
  static std::vector<int> numbers(const radar_archive::RadarScan& scan) {
    std::vector<int> out;
    for (const auto& s : scan.sweeps) {
      out.push_back(s.elevation_number);
      for (const auto& r : s.radials) EXPECT_EQ(r.elevation_number, s.elevation_number);
    }
    return out;
  }
};

TEST_F(EuropeanVolume, SweepAddressesFollowThePathTable) {
  ASSERT_EQ(dezova::dwd_paths().size(), 17u);
  const auto& ess = dezova::dwd_paths()[4];
  EXPECT_EQ(dezova::dwd_sweep_url(ess, 0),
            "https://opendata.dwd.de/weather/radar/sites/sweep_vol_z/ess/unfiltered/"
            "ras07-vol5minng01_sweeph5onem_th_00-LATEST-ess-10410-hd5");
  EXPECT_EQ(dezova::dwd_sweep_url(dezova::dwd_paths()[16], 9).substr(56),
            "umd/unfiltered/ras07-vol5minng01_sweeph5onem_th_09-LATEST-umd-10356-hd5");
  // Every radar of the German site table has a path, and only those.
  for (const auto& p : dezova::dwd_paths()) EXPECT_NE(dezova::find_radar_site(p.id), nullptr) << p.id;
}

TEST_F(EuropeanVolume, TenSweepsAreOrderedByAngleAndNumberedFromOne) {
  // Indices deliberately out of angle order.
  serve({{0, "angle_5.h5"},
         {1, kRealA},
         {2, "angle_0.h5"},
         {3, "angle_7.h5"},
         {4, kRealB},
         {5, "angle_3.h5"},
         {6, "angle_1.h5"},
         {7, "angle_6.h5"},
         {8, "angle_2.h5"},
         {9, "angle_4.h5"}});
  test_support::LogCapture log("warn");
  const auto v = dezova::fetch_european_radar_volume(client, "DEES");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(angles(v->scan),
            (std::vector<float>{0.5f, 1.5f, 2.5f, 3.6f, 4.5f, 5.5f, 8.0f, 12.0f, 17.0f, 25.0f}));
  EXPECT_EQ(numbers(v->scan), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // The newest file (angle_7, 06:53:18) names the volume.
  EXPECT_EQ(v->label, "DEES-20230420065318");
  EXPECT_EQ(v->scan.volume_time, v->time);
  EXPECT_EQ(fmt::format("{:%Y%m%d%H%M%S}", std::chrono::floor<std::chrono::seconds>(v->time)),
            european_expected()["angle_7.h5"]["time"].str());
  // The sweep of the real 3.6 degree file is that file's radials, moments and all.
  const auto real_b = decoded(kRealB);
  ASSERT_EQ(v->scan.sweeps[3].radials.size(), real_b.radials.size());
  EXPECT_EQ(v->scan.sweeps[3].radials[17].reflectivity, real_b.radials[17].reflectivity);
  EXPECT_EQ(v->scan.sweeps[3].radials[17].velocity, real_b.radials[17].velocity);
  EXPECT_FLOAT_EQ(v->scan.sweeps[3].radials[17].azimuth_deg, real_b.radials[17].azimuth_deg);

  ASSERT_TRUE(v->scan.site);
  const auto* row = dezova::find_radar_site("DEES");
  EXPECT_EQ(radar_archive::site_identifier(*v->scan.site), "DEES");
  EXPECT_EQ(v->scan.site->latitude_deg, row->lat);
  EXPECT_EQ(v->scan.site->longitude_deg, row->lon);
  EXPECT_EQ(v->scan.site->height_m, row->elevation);
  EXPECT_EQ(v->scan.site->feedhorn_height_m, 0);
  const auto& cp = v->scan.coverage_pattern;
  EXPECT_EQ(cp.kind, radar_archive::CoveragePatternKind::Other);
  EXPECT_EQ(cp.number, 0);
  EXPECT_EQ(cp.version, 1);
  EXPECT_FLOAT_EQ(cp.velocity_resolution_mps, 0.5f);
  EXPECT_TRUE(cp.elevation_cuts.empty());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(server.request_count(), 10u);
}

TEST_F(EuropeanVolume, MissingFilesAreSkippedWithAWarningEach) {
  // The two real sweeps only; the other eight names answer the HTML page.
  serve({{3, kRealA}, {7, kRealB}});
  test_support::LogCapture log("warn");
  const auto v = dezova::fetch_european_radar_volume(client, "dees");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(angles(v->scan), (std::vector<float>{3.6f, 8.0f}));
  EXPECT_EQ(numbers(v->scan), (std::vector<int>{1, 2}));
  // The caller's spelling in the label, the table's in the scan.
  EXPECT_EQ(v->label, "dees-20230420065125");
  EXPECT_EQ(radar_archive::site_identifier(*v->scan.site), "DEES");
  EXPECT_EQ(log.count("dwd: skipping https://opendata.dwd.de/weather/radar/sites/sweep_vol_z/ess/"), 8u);
  for (unsigned i : {0u, 1u, 2u, 4u, 5u, 6u, 8u, 9u})
    EXPECT_EQ(log.count(fmt::format("_th_{:02}-LATEST-ess-10410-hd5: ", i)), 1u) << i;
  EXPECT_EQ(log.count("DEES"), 0u);
}

TEST_F(EuropeanVolume, EqualAnglesKeepTheirIndexOrder) {
  // same_angle.h5 is a copy of the 8 degree file set to 3.6 degrees.
  serve({{2, "same_angle.h5"}, {5, kRealB}});
  const auto v = dezova::fetch_european_radar_volume(client, "DEES");
  ASSERT_TRUE(v) << v.error();
  ASSERT_EQ(v->scan.sweeps.size(), 2u);
  EXPECT_EQ(angles(v->scan), (std::vector<float>{3.6f, 3.6f}));
  EXPECT_EQ(v->scan.sweeps[0].radials[40].reflectivity, decoded(kRealA).radials[40].reflectivity);
  EXPECT_EQ(v->scan.sweeps[1].radials[40].reflectivity, decoded(kRealB).radials[40].reflectivity);

  server.clear_requests();
  server.remove(sweep_path("ess", 10410, 2));
  server.remove(sweep_path("ess", 10410, 5));
  serve({{2, kRealB}, {5, "same_angle.h5"}});
  const auto swapped = dezova::fetch_european_radar_volume(client, "DEES");
  ASSERT_TRUE(swapped);
  EXPECT_EQ(swapped->scan.sweeps[0].radials[40].reflectivity, decoded(kRealB).radials[40].reflectivity);
}

TEST_F(EuropeanVolume, SweepsOfTheScanBeforeAreNotJoined) {
  // The server renews the LATEST names one by one: index 0 still holds a
  // sweep of the 06:45 scan while the others are of the 06:50 scan.
  serve({{0, "previous_scan.h5"}, {1, kRealB}, {2, kRealA}});
  const auto v = dezova::fetch_european_radar_volume(client, "DEES");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(angles(v->scan), (std::vector<float>{3.6f, 8.0f}));
  EXPECT_EQ(v->label, "DEES-20230420065125");

  // A volume that gains a sweep gets a new label, so the pane takes it.
  serve({{3, "angle_4.h5"}});
  const auto grown = dezova::fetch_european_radar_volume(client, "DEES");
  ASSERT_TRUE(grown);
  EXPECT_EQ(grown->scan.sweeps.size(), 3u);
  EXPECT_EQ(grown->label, "DEES-20230420065202");
  // Nothing changed on the server: the same label again.
  EXPECT_EQ(dezova::fetch_european_radar_volume(client, "DEES")->label, grown->label);
}

TEST_F(EuropeanVolume, AFileOfSeveralSweepsGivesItsFirst) {
  ASSERT_EQ(european_expected()["two_sweeps.h5"]["datasets"].u64(), 2u);
  serve({{0, "two_sweeps.h5"}, {1, kRealB}});
  const auto v = dezova::fetch_european_radar_volume(client, "DEES");
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(angles(v->scan), (std::vector<float>{3.6f, 9.0f}));
  EXPECT_EQ(v->scan.sweeps[1].radials.size(), 360u);
}

TEST_F(EuropeanVolume, NoDecodableFileFailsAfterTheWarnings) {
  test_support::LogCapture log("warn");
  const auto v = dezova::fetch_european_radar_volume(client, "DEES");
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error(), "no decodable DWD sweeps for DEES");
  EXPECT_EQ(log.count("dwd: skipping "), 10u);
}

TEST_F(EuropeanVolume, OtherSitesFailWithoutARequest) {
  for (const char* site : {"KTLX", "TPHL", "DEESS", "DEE", "",
                           "D\xC3\x89"
                           "ES"}) {
    const auto v = dezova::fetch_european_radar_volume(client, site);
    ASSERT_FALSE(v) << site;
    EXPECT_EQ(v.error(), fmt::format("{} is not a DWD radar", site));
  }
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(ElevationOrder, TotalOrderOfFloats) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(dezova::elevation_total_less(-0.0f, 0.0f));
  EXPECT_FALSE(dezova::elevation_total_less(0.0f, -0.0f));
  EXPECT_TRUE(dezova::elevation_total_less(-1.0f, -0.5f));
  EXPECT_TRUE(dezova::elevation_total_less(0.5f, 19.5f));
  EXPECT_TRUE(dezova::elevation_total_less(90.0f, nan));
  EXPECT_TRUE(dezova::elevation_total_less(-nan, -90.0f));
  EXPECT_FALSE(dezova::elevation_total_less(1.0f, 1.0f));
}

}  // namespace
