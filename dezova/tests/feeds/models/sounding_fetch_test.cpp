// The model sounding against a loopback object store holding a pressure-level
// file cut from a real global GRIB2 forecast (temperature, a dew point made
// from it, both winds at the twelve levels, the surface pressure), checked
// against the reference tools' nearest values.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "base/clock.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/models/grib_point.hpp"
#include "dezova/feeds/models/sounding.hpp"
#include "test-support/data.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"

namespace {

using dezova::SoundingVariable;

base::SysTime sounding_fetch_at(const char* text) {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(base::parse_rfc3339_strict(text).value());
}

// Publishes one fixture file under the name of whichever run a test picks. With the clock at 14:35
// the newest candidate is the 13 Z run, since the current hour's run is not tried.
class SoundingFetch : public ::testing::Test {
 protected:
  test_support::ObjectStoreServer store{{"noaa-hrrr-bdp-pds"}};
  base::HttpClient client;
  std::filesystem::path dir;
  base::VirtualClock clock{sounding_fetch_at("2024-05-20T14:35:00Z")};

  void SetUp() override { GUSTLINE_REQUIRE_SOUNDING_FIXTURES(dir); }
  // Stores the GRIB file with its index and returns the path as the store's request log shows it.
  // Given idx_edit_drop, it removes the index line holding that text, which must occur there; the
  // GRIB file stays whole, so the record exists but cannot be looked up.
  std::string publish(const char* run, unsigned fh, std::string idx_edit_drop = {}) {
    const auto url = dezova::sounding_grib_url(sounding_fetch_at(run), static_cast<std::uint8_t>(fh));
    const auto key = url.substr(url.find(".com/") + 5);
    auto idx = test_support::slurp(dir / "prs.grib2.idx");
    if (!idx_edit_drop.empty()) {
      const auto p = idx.find(idx_edit_drop);
      // Start of the matching line. On the first line rfind gives npos, and npos + 1 wraps to 0,
      // which is the right start.
      const auto b = idx.rfind('\n', p) + 1;
      idx.erase(b, idx.find('\n', p) + 1 - b);
    }
    store.put("noaa-hrrr-bdp-pds", key, test_support::slurp(dir / "prs.grib2"), base::SysTime{});
    store.put("noaa-hrrr-bdp-pds", key + ".idx", idx, base::SysTime{});
    return "/noaa-hrrr-bdp-pds/" + key;
  }
  // The reference level of `hpa` at the point: kelvin turned to Celsius.
  dezova::SoundingLevel reference(double lon, double lat, unsigned hpa) const {
    const auto v = [&](const char* var) {
      return test_support::reference_nearest(dir, lon, lat, fmt::format("{}{}", var, hpa)).value();
    };
    return {static_cast<double>(hpa), v("t") - 273.15, v("d") - 273.15, v("u"), v("v")};
  }
};

// The expected profile applies the ground rule to the reference surface pressure, and first_hpa
// states separately where it must begin, so a wrong pressure lookup cannot pass unnoticed.
TEST_F(SoundingFetch, ProfileEqualsTheReferenceNearestValuesAndStopsAtTheGround) {
  publish("2024-05-20T13:00:00Z", 0);
  struct Case {
    double lon, lat;
    unsigned first_hpa;  // the lowest level above the ground there
  } cases[] = {{-30.0, 40.0, 1000}, {-97.5, 35.3, 925}, {-105.0, 39.7, 700}, {140.0, -35.0, 925}};
  for (const auto& c : cases) {
    const auto s = dezova::fetch_model_sounding(client, c.lon, c.lat, 0, clock);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->run_time, sounding_fetch_at("2024-05-20T13:00:00Z"));
    EXPECT_EQ(s->lon, c.lon);
    EXPECT_EQ(s->lat, c.lat);
    // Pascals to hectopascals, the unit of the levels. A level at exactly the surface pressure is
    // kept.
    const double sp = test_support::reference_nearest(dir, c.lon, c.lat, "sp").value() / 100.0;
    std::vector<dezova::SoundingLevel> want;
    for (const auto hpa : dezova::kSoundingLevelsHpa)
      if (hpa <= sp) want.push_back(reference(c.lon, c.lat, hpa));
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(want.front().pressure_hpa, c.first_hpa) << c.lon;
    ASSERT_EQ(s->levels.size(), want.size()) << c.lon;
    for (std::size_t i = 0; i < want.size(); ++i) {
      const auto& g = s->levels[i];
      const auto& w = want[i];
      EXPECT_EQ(g.pressure_hpa, w.pressure_hpa);
      EXPECT_NEAR(g.temp_c, w.temp_c, 1e-9);
      EXPECT_NEAR(g.dewpt_c, w.dewpt_c, 1e-9);
      EXPECT_NEAR(g.u_ms, w.u_ms, 1e-9);
      EXPECT_NEAR(g.v_ms, w.v_ms, 1e-9);
    }
  }
}

TEST_F(SoundingFetch, RecordsComeByTheirByteRangesAtMostEightAtATime) {
  const auto path = publish("2024-05-20T12:00:00Z", 30);  // the 13 Z run is not published
  // Long enough that eight requests are surely in flight together.
  store.set_download_delay(std::chrono::milliseconds(300));
  const auto s = dezova::fetch_model_sounding(client, -30.0, 40.0, 30, clock);
  ASSERT_TRUE(s) << s.error();
  // 13 Z reaches 18 h only, so it was asked for 18; 12 Z for the hour wanted.
  EXPECT_EQ(s->run_time, sounding_fetch_at("2024-05-20T12:00:00Z"));
  EXPECT_EQ(s->forecast_hour, 30);
  EXPECT_EQ(s->levels.size(), 12u);
  std::size_t ranged = 0;
  for (const auto& r : store.requests()) {
    // Hour 18 arises from clamping the 13 Z run; the 12 Z run can serve hour 30 itself and must
    // not be asked for 18.
    if (r.path.ends_with("wrfprsf18.grib2.idx")) {
      EXPECT_NE(r.path.find("t13z"), std::string::npos);
    }
    if (r.path != path) continue;
    ++ranged;
    EXPECT_EQ(r.header("user-agent"), std::string(dezova::kWeatherUserAgent));
    EXPECT_TRUE(r.header("range").value_or("").starts_with("bytes=")) << r.target;
  }
  EXPECT_EQ(ranged, 49u);  // 48 fields and the surface pressure
  // Exactly eight shows both that the limit holds and that it is used in full.
  EXPECT_EQ(store.max_downloads_in_flight(), 8u);
  // The first record (the surface pressure) and the last (open-ended).
  const auto reqs = store.requests();
  const auto has_range = [&](const std::string& v) {
    return std::ranges::any_of(reqs, [&](const auto& r) { return r.header("range") == v; });
  };
  // An HTTP range includes its last byte, so this asks for 20703 bytes.
  EXPECT_TRUE(has_range("bytes=0-20702"));
  const auto idx = test_support::slurp(dir / "prs.grib2.idx");
  // Goes back from the field name to the newline before it. The space in "100 mb" keeps the 1000
  // mb line from matching.
  const auto line = idx.substr(idx.rfind('\n', idx.rfind(":VGRD:100 mb")) + 1);
  // The offset lies between the first and second colons. No later record gives an end, so the
  // range stays open.
  const auto offset =
      line.substr(line.find(':') + 1, line.find(':', line.find(':') + 1) - line.find(':') - 1);
  EXPECT_TRUE(has_range(fmt::format("bytes={}-", offset))) << offset;
}

TEST_F(SoundingFetch, AMissingFieldDropsItsLevelAndTooFewLevelsFailTheRun) {
  publish("2024-05-20T13:00:00Z", 0, ":DPT:850 mb:");
  const auto s = dezova::fetch_model_sounding(client, -30.0, 40.0, 0, clock);
  ASSERT_TRUE(s) << s.error();
  // Temperature and winds at 850 hPa are still indexed, but a level without its dew point is
  // dropped whole, so 700 follows 925.
  ASSERT_EQ(s->levels.size(), 11u);
  EXPECT_EQ(s->levels[1].pressure_hpa, 925.0);
  EXPECT_EQ(s->levels[2].pressure_hpa, 700.0);

  // No run published at all: every candidate's index is missing, and the
  // error is the newest candidate's, the run wanted.
  const base::VirtualClock later{sounding_fetch_at("2024-05-21T14:35:00Z")};
  // A day later the candidates run from 13 Z back to 08 Z on 21 May, so the run published above
  // for 20 May is out of reach.
  const auto none = dezova::fetch_model_sounding(client, -30.0, 40.0, 0, later);
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().starts_with("HRRR 13z F+0h failed: ")) << none.error();
  EXPECT_NE(none.error().find("404"), std::string::npos) << none.error();
  EXPECT_NE(none.error().find(".t13z."), std::string::npos) << none.error();
  EXPECT_TRUE(none.error().ends_with(" (older runs back to 08z failed too)")) << none.error();
}

TEST(SoundingRanges, IndexLookupsKeepLevelAndVariableOrder) {
  std::string idx;
  std::uint64_t off = 0;
  for (const auto hpa : dezova::kSoundingLevelsHpa)
    for (const char* v : {"TMP", "DPT", "UGRD", "VGRD", "HGT"}) {
      // Two levels lose their dew point, which leaves 12 x 4 - 2 = 46 ranges.
      if (std::string(v) == "DPT" && hpa <= 150) continue;
      // HGT is not a wanted field, but its line still marks where the VGRD record before it ends.
      // The CR LF line ends must not disturb the lookup.
      idx += fmt::format("{}:{}:d=2024052013:{}:{} mb:anl:\r\n", off / 100 + 1, off, v, hpa);
      off += 100;
    }
  const auto r = dezova::sounding_field_ranges(idx);
  ASSERT_EQ(r.size(), 46u);
  // The fields are variable, offset, level and end. The end is the next line's offset and is not
  // part of the record: bytes 0 to 99 here.
  EXPECT_EQ(r[0], (dezova::SoundingFieldRange{SoundingVariable::Tmp, 0, 1000, 100}));
  EXPECT_EQ(r[1], (dezova::SoundingFieldRange{SoundingVariable::Dpt, 100, 1000, 200}));
  EXPECT_EQ(r[3], (dezova::SoundingFieldRange{SoundingVariable::Vgrd, 300, 1000, 400}));
  EXPECT_EQ(r[4].level_hpa, 925u);
  EXPECT_EQ(r.back().variable, SoundingVariable::Vgrd);
  EXPECT_EQ(r.back().level_hpa, 100u);
  EXPECT_EQ(r[44].variable, SoundingVariable::Ugrd);  // 100 hPa has no DPT
  EXPECT_TRUE(dezova::sounding_field_ranges("").empty());
  // The level text must match exactly: neither upper-case MB nor a missing space is accepted.
  EXPECT_TRUE(dezova::sounding_field_ranges("1:0:d=1:TMP:500 MB:anl:\n2:9:d=1:TMP:500mb:anl:\n").empty());
  EXPECT_EQ(dezova::sounding_grib_url(sounding_fetch_at("2025-03-05T06:00:00Z"), 1),
            "https://noaa-hrrr-bdp-pds.s3.amazonaws.com/hrrr.20250305/conus/hrrr.t06z.wrfprsf01.grib2");
}

TEST(SoundingRuns, CandidatesAreTheSixHoursBeforeNowClampedPerRun) {
  // The list starts one hour before the current full hour, so 06:00 exactly begins at 05 Z. The
  // hour wanted is then cut for each run: the 00, 12 and 18 Z runs here may pass 18, up to 48, and
  // the others stop at 18. At 00:20 with 24 wanted, 23 to 19 Z give 18 and 18 Z gives 24.
  struct Case {
    const char* now;
    unsigned wanted;
    const char* first;
    std::vector<unsigned> hours;
  } cases[] = {
      {"2025-03-01T00:20:00Z", 24, "2025-02-28T23:00:00Z", {18, 18, 18, 18, 18, 24}},
      {"2024-03-01T00:10:00Z", 0, "2024-02-29T23:00:00Z", {0, 0, 0, 0, 0, 0}},
      {"2026-01-01T00:59:59Z", 5, "2025-12-31T23:00:00Z", {5, 5, 5, 5, 5, 5}},
      {"2025-06-01T06:00:00Z", 48, "2025-06-01T05:00:00Z", {18, 18, 18, 18, 18, 48}},
      {"2025-06-01T13:20:00Z", 48, "2025-06-01T12:00:00Z", {48, 18, 18, 18, 18, 18}},
      {"2025-06-01T13:20:00Z", 200, "2025-06-01T12:00:00Z", {48, 18, 18, 18, 18, 18}},
  };
  for (const auto& c : cases) {
    const auto got =
        dezova::sounding_candidates(sounding_fetch_at(c.now), static_cast<std::uint8_t>(c.wanted));
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].run, sounding_fetch_at(c.first)) << c.now;
    for (std::size_t i = 0; i < 6; ++i) {
      // Stepping back by the hour must also hold across day, month and year ends, including 29
      // February 2024.
      EXPECT_EQ(got[i].run, sounding_fetch_at(c.first) - std::chrono::hours(i)) << c.now;
      EXPECT_EQ(got[i].forecast_hour, c.hours[i]) << c.now << " " << i;
    }
  }
}

TEST(SoundingAssembly, CompleteLevelsOnlyHighestPressureFirst) {
  using S = dezova::SoundingSample;
  // Levels go in out of order with four samples apiece: indices 0-3 are 500 hPa and 4-7 are 1000
  // hPa, which makes index 5 the 1000 hPa dew point.
  std::vector<S> samples;
  for (const unsigned hpa : {500u, 1000u, 850u, 700u})
    for (auto v :
         {SoundingVariable::Tmp, SoundingVariable::Dpt, SoundingVariable::Ugrd, SoundingVariable::Vgrd})
      samples.push_back({v, hpa, v == SoundingVariable::Dpt ? 300.0 : 273.15});
  samples[5].value.reset();  // the 1000 hPa dew point
  auto l = dezova::assemble_sounding_levels(samples, std::nullopt);
  ASSERT_TRUE(l) << l.error();
  ASSERT_EQ(l->size(), 3u);
  EXPECT_EQ((*l)[0].pressure_hpa, 850.0);
  EXPECT_EQ((*l)[2].pressure_hpa, 500.0);
  EXPECT_EQ((*l)[0].temp_c, 0.0);
  EXPECT_NEAR((*l)[0].dewpt_c, 26.85, 1e-12);  // dew point above the temperature, kept as given
  // Winds are not converted, so 273.15 comes through unchanged.
  EXPECT_EQ((*l)[0].u_ms, 273.15);
  // A surface at 800 hPa leaves two levels: too few.
  const auto low = dezova::assemble_sounding_levels(samples, 800.0);
  ASSERT_FALSE(low);
  EXPECT_EQ(low.error(), "sounding has too few complete levels");
  EXPECT_FALSE(dezova::assemble_sounding_levels({}, std::nullopt));
}

TEST(SoundingSampler, NearestFiniteGridPointInsideTheGridOnly) {
  std::filesystem::path models;
  GUSTLINE_REQUIRE_MODEL_FIXTURES(models);
  // The first record of the Lambert model file, a 3 km grid over the south-west.
  const auto grib = test_support::slurp(models / "hrrr.grib2");
  const auto ref = test_support::reference_points(models / "refc.values.txt");
  // Row 30, column 40 with 93 points to a row, index 2830.
  const std::size_t k = 93 * 30 + 40;  // a grid point well inside
  const auto v = dezova::sample_grib_point_job(grib, ref.lons[k], ref.lats[k]);
  ASSERT_TRUE(v) << v.error();
  // The fixed part of the tolerance lets a reference value of zero still match.
  EXPECT_NEAR(*v, ref.values[k], 1e-6 * std::abs(ref.values[k]) + 1e-9);
  // The same longitude written from 0 to 360 meets the grid all the same.
  const auto wrapped = dezova::sample_grib_point_job(grib, ref.lons[k] + 360.0, ref.lats[k]);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(*wrapped, *v);
  // Far outside the domain: refused rather than the edge's value.
  const auto far = dezova::sample_grib_point_job(grib, -80.0, 45.0);
  ASSERT_FALSE(far);
  EXPECT_EQ(far.error(), "position lies outside the grid");
  // An error page received in place of a GRIB file is refused with a reason.
  EXPECT_EQ(dezova::sample_grib_point_job("<html>error</html>", -100, 35).error(), "no GRIB2 message");
}

}  // namespace
