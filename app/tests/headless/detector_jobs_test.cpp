// --headless-rotation and --headless-tds on the real volumes through the
// executable: the report is worked out here from the same volume and detector.

#include <algorithm>
#include <cmath>
#include <string>

#include "app/headless/radar_volume.hpp"
#include "app/tests/headless/radar_job_fixture.hpp"
#include "app/tests/tornado_volume.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/beam_geometry.hpp"
#include "dezova/analysis/dealias.hpp"
#include "dezova/analysis/detectors.hpp"
#include "dezova/analysis/lowest_tilt.hpp"
#include "dezova/analysis/sweep_image.hpp"

namespace radar_jobs {
namespace {

// Each test runs the executable on a stored volume and compares its standard output with a report
// worked out in this process. The expected_* helpers call the detectors directly on the decoded
// scan and format the lines as the job must print them, and the expect_same_* helpers compare the
// two without depending on the order of tied entries. Volumes must be put into the store before a
// run, and the time given to the run decides which day the job looks at. The last test covers runs
// that must end with status 1, an empty standard output and a fixed error line.
class DetectorJobs : public RadarJob {};

// Builds the report in three parts: the sweep line, the count line, then up to eight couplets. The
// tilt is built with a fresh set of dealiasing references, so nothing carries over from an earlier
// volume.
std::vector<std::string> expected_rotation(const std::string& site, const radar_archive::RadarScan& scan) {
  dezova::DealiasReferences refs;
  const dezova::LowestTilt tilt = dezova::build_lowest_tilt(scan, &refs);
  const auto& v = tilt.velocity;
  // EXPECT and not ASSERT, because an ASSERT macro returns without a value and so compiles only in
  // a void function.
  EXPECT_TRUE(v) << v.error();
  std::vector<std::string> lines{
      fmt::format("{}: V 720x{} @ {}°", site, v->gate_count, base::fixed_number(v->elevation_deg, 2))};
  const auto couplets = dezova::lowest_tilt_couplets(tilt);
  lines.push_back(
      fmt::format("rotation couplets (>=25 m/s gate-to-gate, 15-150 km, >=3 gates): {}", couplets.size()));
  // The count line above gives the full number, but the list stops at eight: 11 couplets make 2 +
  // 8 = 10 lines.
  for (std::size_t i = 0; i < std::min<std::size_t>(8, couplets.size()); ++i) {
    const auto& c = couplets[i];
    // The rotational velocity is converted from m/s to knots, so 25 m/s is shown as about 48.6 kt,
    // while the gate-to-gate difference stays in m/s.
    lines.push_back(fmt::format("  {},{}  vrot {} kt  g2g {} m/s  {} km  {} gates",
                                base::fixed_number(c.lat, 3), base::fixed_number(c.lon, 3),
                                base::plain_number(c.vrot * 1.943844f), base::plain_number(c.max_shear),
                                base::plain_number(c.range_km), c.gates));
  }
  return lines;
}

// Works like expected_rotation, but needs two moments of the lowest tilt and builds it with no
// dealiasing references.
std::vector<std::string> expected_tds(const std::string& site, const radar_archive::RadarScan& scan) {
  const dezova::LowestTilt tilt = dezova::build_lowest_tilt(scan, nullptr);
  const auto &z = tilt.reflectivity, &cc = tilt.correlation;
  EXPECT_TRUE(z && cc);
  std::vector<std::string> lines{fmt::format("{}: Z 720x{} @ {}°, CC 720x{} @ {}°", site, z->gate_count,
                                             base::fixed_number(z->elevation_deg, 2), cc->gate_count,
                                             base::fixed_number(cc->elevation_deg, 2))};
  // The couplets come from the same tilt as the reflectivity and correlation images, so the debris
  // search gets rotation and debris from one scan.
  const auto clusters = dezova::lowest_tilt_tds(tilt, dezova::lowest_tilt_couplets(tilt));
  lines.push_back(fmt::format("TDS clusters (CC<0.80, Z>=40 dBZ, >=4 gates): {}", clusters.size()));
  for (std::size_t i = 0; i < std::min<std::size_t>(8, clusters.size()); ++i)
    lines.push_back(fmt::format("  {},{}  {} gates  min CC {}", base::fixed_number(clusters[i].lat, 3),
                                base::fixed_number(clusters[i].lon, 3), clusters[i].gates,
                                base::fixed_number(clusters[i].min_cc, 2)));
  return lines;
}

// Ties in the detectors' order are not fixed: compare the count lines and
// the listed lines as sets.
void expect_same_report(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  // This has to come first: the expected report has at least two lines, so equal sizes make the
  // two indexed lines and the begin() + 2 below valid for the printed report as well. A failure
  // leaves only this helper, and the calling test goes on.
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(got[0], want[0]);
  EXPECT_EQ(got[1], want[1]);
  // The first two lines are compared in place above, so only the entries from index 2 on are
  // sorted. With no entries both ranges are empty and compare equal.
  auto a = std::vector(got.begin() + 2, got.end()), b = std::vector(want.begin() + 2, want.end());
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
}

// The report has one header, the spike count with up to eight spikes, the column count with up to
// eight columns, and one bright band line, so between 4 and 20 lines. Spikes are searched in sweep
// 0 only, columns in all the tilt images, and the bright band in a selection of them.
std::vector<std::string> expected_dualpol(const std::string& site, const radar_archive::RadarScan& scan,
                                          double freezing) {
  using dezova::Moment;
  auto z = dezova::build_sweep_image(scan, Moment::Reflectivity, 0, nullptr);
  auto cc = dezova::build_sweep_image(scan, Moment::CorrelationCoefficient, 0, nullptr);
  EXPECT_TRUE(z && cc);
  const auto zdrs = gustline::tilt_images(scan, Moment::DifferentialReflectivity);
  const auto refs = gustline::tilt_images(scan, Moment::Reflectivity);
  const auto ccs = gustline::tilt_images(scan, Moment::CorrelationCoefficient);
  // The header shows the freezing level with one decimal, while the column search below gets the
  // unrounded value.
  std::vector<std::string> lines{
      fmt::format("{}: {} ZDR tilts, {} Z tilts, {} CC tilts; freezing level {} km ARL", site, zdrs.size(),
                  refs.size(), ccs.size(), base::fixed_number(freezing, 1))};
  const auto spikes = dezova::detect_tbss(*z, *cc, 60.0f);
  lines.push_back(
      fmt::format("TBSS (hail spikes) at {}deg: {}", base::fixed_number(z->elevation_deg, 2), spikes.size()));
  for (std::size_t i = 0; i < std::min<std::size_t>(8, spikes.size()); ++i)
    lines.push_back(
        fmt::format("  {},{}  core {} dBZ  spike {} km  min CC {}", base::fixed_number(spikes[i].lat, 3),
                    base::fixed_number(spikes[i].lon, 3), base::fixed_number(spikes[i].core_dbz, 0),
                    base::fixed_number(spikes[i].spike_km, 1), base::fixed_number(spikes[i].min_cc, 2)));
  // The two thresholds passed here are also written out in the heading below, so a change to one
  // needs the same change to the other.
  const auto columns = dezova::detect_zdr_columns(zdrs, refs, freezing, 1.0f, 1.0);
  lines.push_back(fmt::format("ZDR columns (>1 dB, >=1 km above the freezing level): {}", columns.size()));
  for (std::size_t i = 0; i < std::min<std::size_t>(8, columns.size()); ++i)
    lines.push_back(
        fmt::format("  {},{}  depth {} km  top {} km  max {} dB", base::fixed_number(columns[i].lat, 3),
                    base::fixed_number(columns[i].lon, 3), base::fixed_number(columns[i].depth_km, 1),
                    base::fixed_number(columns[i].top_km, 1), base::fixed_number(columns[i].max_zdr, 1)));
  // Both ends of the elevation range count: tilts at 2.0 and 10.0 degrees are kept, one at 0.5 is
  // dropped. Reflectivity and correlation are selected by the same limits, so the search sees the
  // same span of heights in both.
  std::vector<dezova::SweepImage> band_cc, band_ref;
  for (const auto& i : ccs)
    if (i.elevation_deg >= 2.0f && i.elevation_deg <= 10.0f) band_cc.push_back(i);
  for (const auto& i : refs)
    if (i.elevation_deg >= 2.0f && i.elevation_deg <= 10.0f) band_ref.push_back(i);
  // Either branch adds exactly one line, so the last line of the report is the bright band line
  // whatever was found. expect_same_dualpol relies on that.
  if (const auto band = dezova::find_bright_band_height(band_cc, band_ref))
    lines.push_back(fmt::format("bright band: {} km ARL, mean CC {}, {} gates",
                                base::fixed_number(band->height_km, 2), base::fixed_number(band->mean_cc, 2),
                                band->gates));
  else
    lines.push_back("bright band: none found (no melting layer in view, or clean CC)");
  return lines;
}

// The spike and column lists as sets (their ties are not ordered), the rest in place.
void expect_same_dualpol(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  // The expected report has at least four lines, so equal sizes also guarantee that front() and
  // back() below exist in the printed one.
  ASSERT_EQ(got.size(), want.size());
  auto g = got, w = want;
  std::sort(g.begin(), g.end());
  std::sort(w.begin(), w.end());
  EXPECT_EQ(g, w);
  // Sorting loses positions, so the header and the bright band line are compared once more where
  // they stand.
  EXPECT_EQ(got.front(), want.front());
  EXPECT_EQ(got.back(), want.back());
}

TEST_F(DetectorJobs, ReportsOnTheRealVolumes) {
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  GUSTLINE_REQUIRE_DATA(klbb, "level2/KLBB20160601_150025_V06");
  ASSERT_TRUE(put_real(kKlot));
  ASSERT_TRUE(put_real(kKlbb));
  struct Case {
    RealVolume volume;
    std::string now;
  };
  // Each clock time is about twenty minutes after its volume and on the same day: 00:08:42 against
  // 00:30 for KLOT, 15:00:25 against 15:20 for KLBB.
  const Case cases[] = {{kKlot, "2022-03-17T00:30:00Z"}, {kKlbb, "2016-06-01T15:20:00Z"}};
  for (const auto& c : cases) {
    const auto scan = decode_real(c.volume);
    ASSERT_TRUE(scan);
    // Neither volume holds rotation over weather: KLBB's couplets and debris were ground
    // clutter within 32 km of the radar, KLOT's couplets clear-air speckle (the reasons
    // and the counts stand in dezova's checks of the real volumes).
    {
      const auto r = run({"--headless-rotation", c.volume.site}, c.now);
      ASSERT_EQ(r.status, 0) << r.err;
      expect_same_report(lines_of(r.out), expected_rotation(c.volume.site, *scan));
      // The expected report comes from calling the detectors themselves, so a detector that began
      // to report couplets here could change both sides alike. The literal zero catches that.
      EXPECT_EQ(lines_of(r.out).at(1), "rotation couplets (>=25 m/s gate-to-gate, 15-150 km, >=3 gates): 0");
    }
    {
      const auto r = run({"--headless-tds", c.volume.site}, c.now);
      ASSERT_EQ(r.status, 0) << r.err;
      expect_same_report(lines_of(r.out), expected_tds(c.volume.site, *scan));
      EXPECT_EQ(lines_of(r.out).at(1), "TDS clusters (CC<0.80, Z>=40 dBZ, >=4 gates): 0");
    }
    {
      // The level reaches the program as text and the helper as a number. 3.25 has an exact binary
      // value, so both sides can work with the same level.
      const auto r = run({"--headless-dualpol", c.volume.site, "3.25"}, c.now);
      ASSERT_EQ(r.status, 0) << r.err;
      expect_same_dualpol(lines_of(r.out), expected_dualpol(c.volume.site, *scan, 3.25));
      // Left out: 4.0 km.
      const auto dflt = run({"--headless-dualpol", c.volume.site}, c.now);
      ASSERT_EQ(dflt.status, 0) << dflt.err;
      expect_same_dualpol(lines_of(dflt.out), expected_dualpol(c.volume.site, *scan, 4.0));
      EXPECT_TRUE(dflt.out.find("; freezing level 4.0 km ARL\n") != std::string::npos) << dflt.out;
    }
  }
}

// A tornado planted in a storm: both jobs find it where it was planted.
TEST_F(DetectorJobs, FindTheTornadoPlantedInAStorm) {
  const std::string tornado = tornado_volume::bytes();
  // The planted volume takes the day path, site and name of the real KLOT volume, so the job finds
  // it with the same clock time as the real one.
  put_object(kKlot.day_path, kKlot.site, kKlot.name, tornado);
  const auto scan = dezova::archive_decode_job(radar_archive::Bytes(tornado.begin(), tornado.end()));
  ASSERT_TRUE(scan);
  // The planted place is given as range and azimuth from the site, and is turned into latitude and
  // longitude to compare with the printed entries.
  const auto [lat, lon] =
      dezova::gate_location(tornado_volume::kSiteLat, tornado_volume::kSiteLon,
                            tornado_volume::kCoupletRangeKm, tornado_volume::kCoupletAzimuthDeg);
  // "  lat,lon  ..." within 0.05 degrees of the planted place.
  const auto near_planted = [&](const std::string& line) {
    // substr(2) skips the indent and stod stops at the first character that is no part of a
    // number. "  41.600,-88.100  vrot" gives 41.6, then -88.1 from the text after the first comma.
    const double la = std::stod(line.substr(2)), lo = std::stod(line.substr(line.find(',') + 1));
    return std::abs(la - lat) < 0.05 && std::abs(lo - lon) < 0.05;
  };
  const std::pair<const char*, std::vector<std::string>> jobs[] = {
      {"--headless-rotation", expected_rotation("KLOT", *scan)},
      {"--headless-tds", expected_tds("KLOT", *scan)}};
  for (const auto& [job, want] : jobs) {
    SCOPED_TRACE(job);
    const auto r = run({job, "KLOT"}, "2022-03-17T00:30:00Z");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = lines_of(r.out);
    expect_same_report(lines, want);
    // Without this the loop below could pass by checking nothing, since a report of two lines
    // lists no entry.
    ASSERT_GE(lines.size(), 3u) << r.out;
    for (std::size_t i = 2; i < lines.size(); ++i) EXPECT_TRUE(near_planted(lines[i])) << lines[i];
  }
}

TEST_F(DetectorJobs, FailuresPrintNothingAndExitOne) {
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  GUSTLINE_REQUIRE_DATA(legacy, "level2/KLOT19950413_132143.gz");
  ASSERT_TRUE(put_real(kKlot));
  // Under its archive name: volumes of those years are gzip files named so.
  put_object("1995/04/13", "KLOT", "KLOT19950413_132143.gz", slurp(legacy));
  struct Case {
    std::vector<std::string> args;
    std::string now;
    std::string err;
  };
  const Case cases[] = {
      // Without a site the jobs look at KTLX, which this bucket does not hold.
      {{"--headless-rotation"},
       "2022-03-17T00:30:00Z",
       "headless rotation failed: no volumes for KTLX on 2022-03-17"},
      {{"--headless-tds"}, "2022-03-17T00:30:00Z", "headless tds failed: no volumes for KTLX on 2022-03-17"},
      // One attempt: two days later the listing reaches back one day only.
      {{"--headless-rotation", "KLOT"},
       "2022-03-19T12:00:00Z",
       "headless rotation failed: no volumes for KLOT on 2022-03-19"},
      // The 1995 volume carries no correlation coefficient.
      {{"--headless-tds", "KLOT"}, "1995-04-13T14:00:00Z", ""},
  };
  for (const auto& c : cases) {
    const auto r = run(c.args, c.now);
    EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.now;
    EXPECT_EQ(r.out, "") << c.args[0];
    // An empty text marks the case whose message comes from the sweep builder. It is compared
    // after the loop, where that message is at hand.
    if (!c.err.empty()) {
      EXPECT_EQ(last_line(r.err), c.err);
    }
  }
  const auto r = run({"--headless-tds", "KLOT"}, "1995-04-13T14:00:00Z");
  const auto scan = decode_real({"KLOT19950413_132143.gz", "KLOT", "1995/04/13"});
  ASSERT_TRUE(scan);
  // The same sweep is built here only to get its error text, so the expected line follows the
  // builder's wording instead of repeating it.
  const auto builder = dezova::build_sweep_image(*scan, dezova::Moment::CorrelationCoefficient, 0, nullptr);
  ASSERT_FALSE(builder);
  EXPECT_EQ(last_line(r.err), "headless tds failed: " + builder.error());
  const auto dualpol = run({"--headless-dualpol", "KLOT"}, "1995-04-13T14:00:00Z");
  EXPECT_EQ(dualpol.status, 1);
  EXPECT_EQ(dualpol.out, "");
  EXPECT_EQ(last_line(dualpol.err), "headless dualpol failed: " + builder.error());
}

}  // namespace
}  // namespace radar_jobs
