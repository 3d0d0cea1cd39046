// The task that loads a TDWR or German volume into a pane: TDWR tilts from a
// loopback Level III bucket on a fixed clock, German sweeps from a loopback
// open-data server holding the real ODIM sweeps; answers read off the channel.

#include "app/tasks/other_radar_task.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "dezova/features/radar_sites.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/level3_writer.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/object_store_server.hpp"

namespace gustline {
namespace {

using namespace std::chrono;
// One task entry point is run against two loopback sources: Level III tilts in an object store and
// ODIM sweeps behind an HTTP server. Each run puts its answer on the channel and asks for a
// repaint, and the fixtures read that answer back as soon as the call returns. A run ends as a
// volume, as unchanged when the key already shown is still the newest, or as a failure with a
// text. The shared base fixture holds the channel and the repaint count; the derived ones add
// their server, their client and a run helper that fixes the pane and the source.
const std::string kOtherRadarTaskBucket = "unidata-nexrad-level3";
constexpr auto kOtherRadarTaskDay = sys_days(2024y / May / 1);

std::string bytes_of(const test_support::ByteVec& b) {
  return {b.begin(), b.end()};
}

// The reply's callback captures this fixture, and reply is built from channel, so channel must
// stay declared before it.
class OtherRadarTask : public ::testing::Test {
 protected:
  std::shared_ptr<RadarChannel> channel = base::make_channel<RadarFetchMessage>();
  std::atomic<int> repaints{0};
  RadarReply reply{channel, [this] { ++repaints; }};

  // Checks that a run sent exactly one message and asked for exactly one repaint. The count is set
  // back to zero so that a test can run the task again and check the next answer the same way.
  RadarFetchMessage only_message() {
    auto m = channel->try_recv();
    EXPECT_TRUE(m);
    EXPECT_FALSE(channel->try_recv());
    EXPECT_EQ(repaints.load(), 1);
    repaints = 0;
    // With no message the expectation above has already failed; a blank failure lets the caller go
    // on without reading an empty optional.
    return m ? std::move(*m) : RadarFetchMessage(radar_fetch::LoadFailed{});
  }
  // Takes the run's message off the channel through only_message, so it brings the same checks of
  // count and repaint.
  std::string failure() {
    auto m = only_message();
    auto* f = std::get_if<radar_fetch::LoadFailed>(&m);
    return f ? f->error : "(no failure)";
  }
};

// The clock stands at 13:00 UTC on May 1, 2024, which makes that the day whose keys the task
// lists.
class TdwrTask : public OtherRadarTask {
 protected:
  test_support::ObjectStoreServer store{{kOtherRadarTaskBucket}};
  base::HttpClient client;
  base::VirtualClock clock{base::SysTime(kOtherRadarTaskDay + 13h)};

  // Builds keys such as PHL_TZ0_2024_05_01_12_30_00. Every object is stored with midnight as its
  // time, so a scan time of 12:41 can only be found through the key.
  void put(std::string_view product, std::string_view time, std::string body) {
    store.put(kOtherRadarTaskBucket, fmt::format("PHL_{}_2024_05_01_{}", product, time), std::move(body),
              base::SysTime(kOtherRadarTaskDay));
  }
  // The elevation is in tenths of a degree: 10 is read back as 1.0 degree.
  void put_tilt(std::string_view product, std::string_view time, std::int16_t elevation_tenths) {
    put(product, time, bytes_of(test_support::tdwr_tilt_product(elevation_tenths, 6, 100)));
  }
  // The false picks the TDWR branch and 2 is the pane that must come back in the message; shown is
  // the key of the volume already on display.
  void run(std::string site, std::optional<std::string> shown = std::nullopt) {
    run_other_radar_task(reply, std::move(site), std::move(shown), client, 2, false, clock);
  }
};

TEST_F(TdwrTask, TiltsKeepTheirNumbersAcrossGaps) {
  put_tilt("TZ0", "12_30_00", 3);
  put_tilt("TZ0", "12_36_00", 3);
  put_tilt("TZ2", "12_38_00", 10);
  put_tilt("TV2", "12_41_00", 10);
  // Yesterday's tilt is not listed under today's prefix.
  store.put(kOtherRadarTaskBucket, "PHL_TV1_2024_04_30_23_59_00",
            bytes_of(test_support::tdwr_tilt_product(6, 6, 100)), base::SysTime(kOtherRadarTaskDay));
  store.set_page_limit(1);  // every product's newest key is on its second page or later
  run("tphl");
  auto m = only_message();
  ASSERT_TRUE(std::holds_alternative<radar_fetch::Volume>(m)) << failure();
  const auto& v = std::get<radar_fetch::Volume>(m);
  // The message keeps the spelling that was asked for, while the scan's own site identifier is
  // upper case.
  EXPECT_EQ(v.site, "tphl");
  EXPECT_EQ(v.pane, 2u);
  // The newest tilt names and times the whole volume: 12:41 of TV2 wins over 12:36 and 12:38.
  EXPECT_EQ(v.key, "PHL_TV2_2024_05_01_12_41_00");
  EXPECT_EQ(v.scan_time, base::SysTime(kOtherRadarTaskDay + 12h + 41min));
  ASSERT_EQ(v.scan.sweeps.size(), 3u);
  // Numbers follow the product's place in TZ0, TZ1, TZ2, TV0, TV1, TV2, counted from 1. TZ0, TZ2
  // and TV2 therefore give 1, 3 and 6, and missing tilts do not move the later ones up. The two
  // TZ0 keys yield a single sweep.
  EXPECT_EQ(v.scan.sweeps[0].elevation_number, 1);
  EXPECT_EQ(v.scan.sweeps[1].elevation_number, 3);
  EXPECT_EQ(v.scan.sweeps[2].elevation_number, 6);
  EXPECT_TRUE(v.scan.sweeps[0].radials.front().reflectivity);
  EXPECT_TRUE(v.scan.sweeps[2].radials.front().velocity);
  // TZ products fill reflectivity and TV products velocity, so a sweep holds one of them and not
  // the other.
  EXPECT_FALSE(v.scan.sweeps[2].radials.front().reflectivity);
  EXPECT_FLOAT_EQ(v.scan.sweeps[1].radials.front().elevation_deg, 1.0f);
  ASSERT_TRUE(v.scan.site);
  const auto* row = dezova::find_radar_site("TPHL");
  EXPECT_EQ(radar_archive::site_identifier(*v.scan.site), "TPHL");
  EXPECT_EQ(v.scan.site->latitude_deg, row->lat);
  EXPECT_EQ(v.scan.site->longitude_deg, row->lon);
  EXPECT_EQ(v.scan.site->height_m, row->elevation);
  EXPECT_EQ(v.scan.coverage_pattern.number, 80);
  EXPECT_EQ(v.scan.coverage_pattern.kind, radar_archive::CoveragePatternKind::Other);
  EXPECT_FLOAT_EQ(v.scan.coverage_pattern.velocity_resolution_mps, 0.5f);
  EXPECT_EQ(v.scan.coverage_pattern.version, 1);
  // Listings are today's, by prefix: PHL_TZ0_2024_05_01 and so on.
  for (const auto& r : store.requests()) {
    // Only listing requests carry this parameter; fetches of single objects are passed over.
    if (r.query.find("list-type=2") != std::string::npos) {
      EXPECT_NE(r.query.find("_2024_05_01"), std::string::npos) << r.query;
    }
  }

  // The shown key equals the newest one, so the answer is Unchanged rather than the same volume
  // again.
  run("TPHL", std::string("PHL_TV2_2024_05_01_12_41_00"));
  EXPECT_TRUE(std::holds_alternative<radar_fetch::Unchanged>(only_message()));
}

TEST_F(TdwrTask, TheFirstOfEqualTimesNamesTheVolume) {
  put_tilt("TZ1", "12_41_00", 6);
  put_tilt("TV0", "12_41_00", 3);
  // This is the newest key, but it cannot be decoded, so it neither names the volume nor makes the
  // load fail.
  put("TZ2", "12_50_00", bytes_of(test_support::tdwr_tilt_product(10, 6, 100)).substr(0, 90));  // cut short
  run("TPHL");
  auto m = only_message();
  ASSERT_TRUE(std::holds_alternative<radar_fetch::Volume>(m)) << failure();
  const auto& v = std::get<radar_fetch::Volume>(m);
  // Both remaining tilts are from 12:41. The tie goes to the earlier tilt number, 2 before 4,
  // although TV0 would sort first by name.
  EXPECT_EQ(v.key, "PHL_TZ1_2024_05_01_12_41_00");
  ASSERT_EQ(v.scan.sweeps.size(), 2u);
  EXPECT_EQ(v.scan.sweeps[0].elevation_number, 2);
  EXPECT_EQ(v.scan.sweeps[1].elevation_number, 4);
}

TEST_F(TdwrTask, Failures) {
  run("KTLX");
  EXPECT_EQ(failure(), "KTLX is not a TDWR");
  run("DEES");
  EXPECT_EQ(failure(), "DEES is not a TDWR");
  run("tphl");
  // An empty listing has its own text, distinct from the one below for tilts that are listed but
  // yield nothing.
  EXPECT_EQ(failure(), "no TDWR products for tphl");
  // A tilt whose thresholds give no data levels: listed and timed, but nothing to show.
  test_support::Level3Writer levelless;
  levelless.prod_code = 180;
  levelless.elevation_tenths = 3;
  levelless.layers = {test_support::radial_packet(0, 2, {{0, 10, {2, 3}}, {10, 10, {4, 5}}})};
  put("TZ0", "12_30_00", bytes_of(levelless.build()));
  run("TPHL");
  EXPECT_EQ(failure(), "no decodable TDWR tilts for TPHL");
}

// The client's initializer reads the server's base URL, so server must be declared first. The
// rewrite sends requests for the open-data host to the loopback server.
class DwdTask : public OtherRadarTask {
 protected:
  test_support::FixtureServer server;
  base::HttpClient client{[this] {
    base::HttpClientOptions o;
    o.rewrites = {{"https://opendata.dwd.de", server.base_url()}};
    return o;
  }()};

  // Any sweep a test does not serve is answered with a 404, which the task has to take as a
  // missing sweep.
  void SetUp() override {
    server.route_prefix("GET", "/", [](const test_support::FixtureRequest&) {
      return test_support::FixtureResponse{
          404, {{"Content-Type", "text/html"}}, "<html><head><title>404 Not Found</title></head></html>"};
    });
  }
  // Places a stored ODIM file under the path of sweep index, written with two digits; false means
  // that the data file is not there.
  bool serve_real(unsigned index, const std::string& name) {
    const auto path = test_support::shared_data("odim/" + name);
    if (!path) return false;
    std::ifstream in(*path, std::ios::binary);
    server.file(fmt::format("/weather/radar/sites/sweep_vol_z/ess/unfiltered/"
                            "ras07-vol5minng01_sweeph5onem_th_{:02}-LATEST-ess-10410-hd5",
                            index),
                {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    return true;
  }
  // The true picks the German branch. No clock is passed, as the expected times come from the
  // sweeps.
  void run(std::string site, std::optional<std::string> shown = std::nullopt) {
    run_other_radar_task(reply, std::move(site), std::move(shown), client, 1, true);
  }
};

TEST_F(DwdTask, VolumeOfTheRealSweeps) {
  GUSTLINE_REQUIRE_DATA(a, "odim/T_PAZA63_C_LFPW_20230420065041.h5");
  ASSERT_TRUE(serve_real(0, "T_PAZA63_C_LFPW_20230420065041.h5"));
  ASSERT_TRUE(serve_real(6, "T_PAZB63_C_LFPW_20230420065125.h5"));
  test_support::LogCapture log("warn");
  run("DEES");
  auto m = only_message();
  ASSERT_TRUE(std::holds_alternative<radar_fetch::Volume>(m)) << failure();
  const auto& v = std::get<radar_fetch::Volume>(m);
  EXPECT_EQ(v.site, "DEES");
  EXPECT_EQ(v.pane, 1u);
  // The key is the site and the newest sweep time, 06:51:25 rather than 06:50:41.
  EXPECT_EQ(v.key, "DEES-20230420065125");
  EXPECT_EQ(v.scan_time, base::SysTime(sys_days(2023y / April / 20) + 6h + 51min + 25s));
  ASSERT_EQ(v.scan.sweeps.size(), 2u);
  EXPECT_FLOAT_EQ(v.scan.sweeps[0].radials.front().elevation_deg, 3.6f);
  // The second sweep was served as index 6 yet is number 2: German sweeps are numbered in the
  // order kept, unlike the TDWR tilts.
  EXPECT_EQ(v.scan.sweeps[1].elevation_number, 2);
  EXPECT_EQ(v.scan.coverage_pattern.number, 0);
  EXPECT_EQ(radar_archive::site_identifier(*v.scan.site), "DEES");
  // Two sweeps served and eight skipped make ten asked for, with one warning for each one missing.
  EXPECT_EQ(log.count("dwd: skipping"), 8u);

  run("DEES", std::string("DEES-20230420065125"));
  EXPECT_TRUE(std::holds_alternative<radar_fetch::Unchanged>(only_message()));
  // Any shown key other than the newest loads the volume again, here the time of the older sweep.
  run("DEES", std::string("DEES-20230420065041"));
  EXPECT_TRUE(std::holds_alternative<radar_fetch::Volume>(only_message()));
}

TEST_F(DwdTask, Failures) {
  run("KTLX");
  EXPECT_EQ(failure(), "KTLX is not a DWD radar");
  run("deum");
  EXPECT_EQ(failure(), "no decodable DWD sweeps for deum");
  // The window has gone: the message is dropped, the repaint still asked for.
  channel->close();
  run("DEUM");
  // The failure() calls above reset the count, so this 1 belongs to the last run alone.
  EXPECT_EQ(repaints.load(), 1);
}

}  // namespace
}  // namespace gustline
