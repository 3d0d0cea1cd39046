// --headless-rules through the executable: the user's rules, written to the
// settings file, replayed against the real KLOT volume at the loopback bucket.
// The expected lines come from the same volume and detectors.

#include <fstream>

#include "app/headless/radar_volume.hpp"
#include "app/settings/settings_json.hpp"
#include "app/tests/headless/radar_job_fixture.hpp"
#include "app/tests/tornado_volume.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/dealias.hpp"
#include "dezova/analysis/detectors.hpp"
#include "dezova/analysis/lowest_tilt.hpp"

namespace radar_jobs {
namespace {

using namespace gustline;
namespace rt = dezova::rule_trigger;

// Each case writes a settings file under the temporary home, runs the executable on it and
// compares the whole of its output. For the replay case, detect() runs the decoder and detectors
// in process on the same bytes that go into the bucket, so the expected counts and positions
// follow the detectors instead of being written out by hand. The settings must be on disk before
// run(), because the executable is a separate process that reads them from there. The second case
// covers the early exits and the failed fetch.
class RulesJob : public RadarJob {
 protected:
  std::filesystem::path settings_file() const {
    return home.path() / "config" / "gustline" / "config" / "settings.json";
  }
  // Returns the exact text written, so a case can damage it or check afterwards that the file is
  // unchanged. Binary mode keeps the bytes on disk equal to that string.
  std::string write_settings(const Settings& s) {
    // An ofstream does not create missing directories; without this the write would fail silently.
    std::filesystem::create_directories(settings_file().parent_path());
    const std::string text = settings_file_text(s);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // executable starts.
    std::ofstream(settings_file(), std::ios::binary) << text;
    return text;
  }
};

AlertRule rules_job_rule(std::string name, RuleTrigger trigger, RulePlace place = rule_place::Anywhere{},
                         std::optional<double> threshold = std::nullopt, bool enabled = true) {
  AlertRule r;
  // The id is built before the name is moved from below. It is predictable ("t" gives "id-t"),
  // which the damaged-file case relies on to find it in the text.
  r.id = "id-" + name;
  r.name = std::move(name);
  r.trigger = std::move(trigger);
  r.place = std::move(place);
  r.threshold = threshold;
  r.enabled = enabled;
  return r;
}

// What a run over one scan should report. detect() fills it by position, so the order of the
// fields must match its return statement.
struct Found {
  std::size_t tilts;
  float lowest;
  std::vector<dezova::TdsCluster> tds;
  std::vector<dezova::HailSpike> tbss;
  std::vector<dezova::ZdrColumnDetection> zdr;
  std::vector<dezova::RotationCouplet> rotation;
};

// The lowest tilt must hold reflectivity, correlation and velocity: the first two are dereferenced
// for the elevation and the hail spikes.
Found detect(const radar_archive::RadarScan& scan) {
  using dezova::Moment;
  dezova::DealiasReferences refs;
  const dezova::LowestTilt tilt = dezova::build_lowest_tilt(scan, &refs);
  const auto &z = tilt.reflectivity, &cc = tilt.correlation;
  EXPECT_TRUE(z && cc && tilt.velocity);
  // Couplets come first because the debris detector takes them as input.
  const auto couplets = dezova::lowest_tilt_couplets(tilt);
  const auto zdrs = tilt_images(scan, Moment::DifferentialReflectivity);
  const auto zs = tilt_images(scan, Moment::Reflectivity);
  // Default tuning, so the expected lines hold only while the job detects with these same values.
  const dezova::DetectorTuning tuning;
  return {zs.size(),
          z->elevation_deg,
          dezova::lowest_tilt_tds(tilt, couplets),
          dezova::detect_tbss(*z, *cc, tuning.tbss_core_dbz),
          dezova::detect_zdr_columns(zdrs, zs, 4.0, tuning.zdr_min_db, tuning.zdr_min_depth_km),
          couplets};
}

// Over the planted tornado (the real volumes hold no rotation over weather).
TEST_F(RulesJob, ReplaysEveryRuleAgainstTheNewestVolume) {
  // One string serves both the bucket and the decoder below, so the executable and detect() see
  // identical data.
  const std::string tornado = tornado_volume::bytes();
  put_object(kKlot.day_path, kKlot.site, kKlot.name, tornado);
  const auto scan = dezova::archive_decode_job(radar_archive::Bytes(tornado.begin(), tornado.end()));
  ASSERT_TRUE(scan);
  const Found f = detect(*scan);
  // These stop the case early, since front() is taken from the couplets below and both lists must
  // give their rules something to find.
  ASSERT_FALSE(f.rotation.empty()) << "the volume has couplets to replay";
  ASSERT_FALSE(f.tds.empty()) << "and debris inside them";

  Settings s;
  Marker home_marker;  // no id: the dry run must not fill one in and save
  home_marker.name = "Far Home";
  home_marker.lat = 10;
  home_marker.lon = 10;
  // One mile around 10 N 10 E reaches none of the couplets, so the rule placed at this marker
  // stays quiet.
  home_marker.alert_radius_mi = 1;
  s.markers = {home_marker};
  // A zone around the strongest couplet only.
  const auto& top = f.rotation.front();
  // The box reaches 0.01 degrees each way from the couplet, about 1.1 km to the north and south.
  // The fourth corner is the last; the first is not repeated.
  s.alert_polygons = {{"Couplet box",
                       {{top.lon - 0.01, top.lat - 0.01},
                        {top.lon + 0.01, top.lat - 0.01},
                        {top.lon + 0.01, top.lat + 0.01},
                        {top.lon - 0.01, top.lat + 0.01}}}};
  // Metres per second to knots: a vrot of 30 becomes about 58.3 kt.
  const double strongest_kt = static_cast<double>(top.vrot) * 1.943844;
  // The output lists rules in this order. Half a knot below the strongest couplet lets it pass,
  // while 1000 above it passes none. The empty marker id matches the marker without an id, which
  // is reported by its name. Both the empty and the blank name fall back to the trigger's label,
  // and the zone "deleted" is not among the polygons.
  s.alert_rules = {
      rules_job_rule("", rt::Tds{}),
      rules_job_rule("Rotation here", rt::Rotation{}, rule_place::Zone{"Couplet box"}, strongest_kt - 0.5),
      rules_job_rule("Too strong", rt::Rotation{}, rule_place::Anywhere{}, strongest_kt + 1000),
      rules_job_rule("At home", rt::Rotation{}, rule_place::Marker{""}),
      rules_job_rule("Off", rt::Tbss{}, rule_place::Anywhere{}, std::nullopt, false),
      rules_job_rule("Storm objects", rt::ProbSevere{}),
      rules_job_rule("   ", rt::Warning{"Tornado"}),
      rules_job_rule("Lost zone", rt::ZdrColumn{}, rule_place::Zone{"deleted"}),
      rules_job_rule("Columns", rt::ZdrColumn{}),
  };
  const std::string written = write_settings(s);

  const auto r = run({"--headless-rules", "KLOT"}, "2022-03-17T00:30:00Z");
  ASSERT_EQ(r.status, 0) << r.err;

  // Whether these rules fire depends on what the detectors find in the volume, so both outcomes
  // are spelled out; a firing rule reports the first detection in the list.
  const auto fires_or_quiet = [](const std::string& label, const auto& list, const std::string& area) {
    if (list.empty()) return fmt::format("  {}: quiet (nothing detected)", label);
    return fmt::format("  {}: FIRES at {},{} — {}", label, base::fixed_number(list.front().lat, 3),
                       base::fixed_number(list.front().lon, 3), area);
  };
  const std::vector<std::string> want = {
      fmt::format("KLOT: {} tilts, lowest {}°", f.tilts, base::fixed_number(f.lowest, 2)),
      fmt::format("detections: {} TDS, {} TBSS, {} ZDR columns, {} couplets", f.tds.size(), f.tbss.size(),
                  f.zdr.size(), f.rotation.size()),
      fires_or_quiet("Debris signature (TDS) [Debris signature (TDS)]", f.tds, "anywhere"),
      fmt::format("  Rotation here [Rotation]: FIRES at {},{} ({}) — Couplet box",
                  base::fixed_number(top.lat, 3), base::fixed_number(top.lon, 3),
                  base::fixed_number(strongest_kt, 0)),
      fmt::format("  Too strong [Rotation]: quiet ({} detections, none past the threshold at anywhere)",
                  f.rotation.size()),
      fmt::format("  At home [Rotation]: quiet ({} detections, none past the threshold at Far Home)",
                  f.rotation.size()),
      "  Off [Hail spike (TBSS)]: disabled",
      "  Storm objects [ProbSevere]: needs a live feed — not replayable here",
      "  NWS warning [NWS warning]: needs a live feed — not replayable here",
      "  Lost zone [ZDR column]: its place no longer exists — can never fire",
      fires_or_quiet("Columns [ZDR column]", f.zdr, "anywhere"),
  };
  // Comparing whole lists makes an extra, missing or reordered line fail too.
  EXPECT_EQ(lines_of(r.out), want);
  EXPECT_EQ(slurp(settings_file()), written) << "a dry run leaves the settings file as it was";
}

TEST_F(RulesJob, NoRulesAndFailures) {
  {
    // No settings file at all: nothing is fetched.
    const auto r = run({"--headless-rules", "KLOT"}, "2022-03-17T00:30:00Z");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "no rules configured (Ctrl+K ▸ \"Alert rules…\")\n");
    // The check for rules comes before the network, so even the volume listing is not requested.
    EXPECT_EQ(store.server().request_count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(settings_file())) << "nor written";
  }
  Settings s;
  s.alert_rules = {rules_job_rule("t", rt::Tds{})};
  {
    // The only rule damaged: the job says what the file lost, not only that
    // no rule is set.
    std::string text = write_settings(s);
    // The quotes belong to the match, making it six characters. Replacing them with 17 leaves
    // valid JSON with a number where the id should be a string, so the rule alone is lost and not
    // the whole file.
    const auto at = text.find("\"id-t\"");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 6, "17");
    std::ofstream(settings_file(), std::ios::binary | std::ios::trunc) << text;
    const auto r = run({"--headless-rules", "KLOT"}, "2022-03-17T00:30:00Z");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "no rules configured (Ctrl+K ▸ \"Alert rules…\")\n");
    EXPECT_NE(r.err.find("Settings were damaged"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("left out"), std::string::npos) << r.err;
  }
  // Puts the intact rule back; without one the job would stop at the "no rules" message and never
  // look for a volume.
  write_settings(s);
  // Without a site the job looks at KTLX, which the bucket does not hold.
  const auto r = run({"--headless-rules"}, "2022-03-17T00:30:00Z");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(last_line(r.err), "headless rules failed: no volumes for KTLX on 2022-03-17");
}

}  // namespace
}  // namespace radar_jobs
