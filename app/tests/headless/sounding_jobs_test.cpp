// The sounding indices and global field jobs end to end through the
// executable, against loopback model buckets holding fields cut from a real
// global GRIB2 forecast, with a fixed clock.

#include <gtest/gtest.h>

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <cmath>
#include <map>

#include "app/image/image.hpp"
#include "base/number_text.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/models/global.hpp"
#include "dezova/feeds/models/sounding.hpp"
#include "test-support/http_server.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::lines_of;
using test_support::slurp;

// Each case stores fixture files under the keys that the feed's own URL builders give, then runs
// the executable with the public hosts rewritten to the loopback servers. Expected numbers come
// from calling the same feed functions in process, or from reference values, and are formatted the
// way the job prints them. Both sides must agree on the time, so this instant goes to the child
// through its environment and to the in-process fetches through the clock. Files have to be stored
// before the run that reads them.
constexpr const char* kSoundingJobsNow = "2024-05-20T14:35:00Z";

// Meant for literals in these tests: value() throws on text that is not strict RFC 3339. The
// result is cut to whole milliseconds.
base::SysTime sounding_jobs_at(const char* t) {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(base::parse_rfc3339_strict(t).value());
}

class SoundingJobs : public ::testing::Test {
 protected:
  // The program works in dir, where its images land; home holds its configuration and cache.
  test_support::TempDir dir, home;
  test_support::ObjectStoreServer store{{"noaa-hrrr-bdp-pds", "noaa-gfs-bdp-pds"}};
  std::filesystem::path fixtures;
  base::VirtualClock clock{sounding_jobs_at(kSoundingJobsNow)};
  base::HttpClient client;

  void SetUp() override { GUSTLINE_REQUIRE_SOUNDING_FIXTURES(fixtures); }
  // Stores a GRIB2 file together with its .idx, which the feed asks for to locate messages inside
  // the large file.
  void put(const std::string& bucket, const std::string& url, const char* file) {
    const auto key = url.substr(url.find(".com/") + 5);
    store.put(bucket, key, slurp(fixtures / file), {});
    store.put(bucket, key + ".idx", slurp(fixtures / (std::string(file) + ".idx")), {});
  }
  // Builds a comma-separated list of public=loopback pairs. An entry given by the caller stays
  // first and the two buckets are appended, so a case can add another host without losing these.
  test_support::ProgramResult run(const std::vector<std::string>& args, std::string rewrite = "") {
    for (const char* b : {"noaa-hrrr-bdp-pds", "noaa-gfs-bdp-pds"})
      rewrite += fmt::format("{}{}={}/{}", rewrite.empty() ? "" : ",",
                             test_support::ObjectStoreServer::public_url(b), store.server().base_url(), b);
    // All runs of a case share one home, so files a run leaves there are present for the next.
    return test_support::run_gustline(args, dir.path(),
                                      {{"GUSTLINE_TEST_NOW", kSoundingJobsNow},
                                       {"GUSTLINE_TEST_REWRITE", rewrite},
                                       {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                                       {"XDG_CACHE_HOME", (home.path() / "cache").string()}});
  }
};

TEST_F(SoundingJobs, IndicesOfTheNewestRunAtThePoint) {
  // At 14:35 the newest run the job asks for is 13 Z, so only that one is stored.
  put("noaa-hrrr-bdp-pds", dezova::sounding_grib_url(sounding_jobs_at("2024-05-20T13:00:00Z"), 0),
      "prs.grib2");
  // A single argument replaces the longitude alone and the latitude keeps its default of 35.3;
  // with no arguments both defaults apply.
  struct Case {
    std::vector<std::string> args;
    double lon, lat;
  } cases[] = {{{"--headless-indices"}, -97.5, 35.3},
               {{"--headless-indices", "-30"}, -30.0, 35.3},
               {{"--headless-indices", "-97.5", "40"}, -97.5, 40.0}};
  for (const auto& c : cases) {
    const auto r = run(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The numbers are those of the sounding the feed assembles (checked
    // against the reference tools in its own tests) at the same point.
    const auto s = dezova::fetch_model_sounding_analysis(client, c.lon, c.lat, clock);
    ASSERT_TRUE(s) << s.error();
    const auto x = dezova::compute_sounding_indices(s->levels);
    ASSERT_TRUE(x);
    const auto n = [](double v, int d) { return base::fixed_number(v, d); };
    EXPECT_EQ(r.out,
              fmt::format("indices @ {},{} (run 05/20 13:00Z): SBCAPE {} J/kg  LCL {} m  SRH1 {}  SRH3 {}  "
                          "shear6 {} kt  SCP {}  STP {}  EHI1 {}\n",
                          n(c.lat, 2), n(c.lon, 2), n(x->sbcape_jkg, 0), n(x->lcl_m, 0),
                          n(x->srh_0_1_m2s2, 0), n(x->srh_0_3_m2s2, 0), n(x->shear_0_6_kt, 0), n(x->scp, 1),
                          n(x->stp, 1), n(x->ehi_0_1, 1)));
  }
  // The start of the line is written out here, because the expectation above uses the same number
  // formatting as the program and would share an error in it.
  const auto first = run({"--headless-indices"});
  EXPECT_TRUE(first.out.starts_with("indices @ 35.30,-97.50 (run 05/20 13:00Z): SBCAPE ")) << first.out;
}

// Nothing is stored, so each run tried answers 404, from 13 Z back to 08 Z.
TEST_F(SoundingJobs, IndicesWithNoRunPublishedFail) {
  const auto r = run({"--headless-indices"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const auto err = lines_of(r.err);
  ASSERT_FALSE(err.empty());
  // The run wanted, 13 Z, named with its reason; the older ones by the oldest's hour.
  EXPECT_TRUE(err.back().starts_with(
      "headless indices failed: HRRR 13z F+0h failed: HTTP status client error (404 Not Found)"))
      << r.err;
  // The index is requested before the GRIB2 file, so it is the one named in the error.
  EXPECT_NE(err.back().find("hrrr.t13z.wrfprsf00.grib2.idx"), std::string::npos) << r.err;
  EXPECT_TRUE(err.back().ends_with(" (older runs back to 08z failed too)")) << r.err;
}

TEST_F(SoundingJobs, GlobalFieldSummarySamplesAndImage) {
  // Stored as the 12 Z run of 2024, yet the messages inside are from 2011. The valid time expected
  // below therefore shows that it is read from the data, not from the key.
  put("noaa-gfs-bdp-pds",
      dezova::global_grib_url(dezova::GlobalModel::Gfs, sounding_jobs_at("2024-05-20T12:00:00Z"), 0),
      "global.grib2");
  const auto r = run({"--headless-global", "gfs", "gh500", "g.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  const auto f = dezova::fetch_global_model_field(client, 0, dezova::GlobalField::Height500,
                                                  dezova::GlobalModel::Gfs, clock);
  ASSERT_TRUE(f) << f.error();
  std::size_t finite = 0;
  // Negative zero is the neutral start of a float sum: adding it to a value of either sign changes
  // nothing. The sum stays in float and in grid order so its rounding matches the job's mean.
  float sum = -0.0f;
  for (float v : f->grid.values)
    if (std::isfinite(v)) sum += v, ++finite;
  EXPECT_EQ(lines[0],
            fmt::format("GFS gh500: 1192x600 lon -177.50..180.00 lat -90.00..90.00 finite {} mean {} "
                        "valid 2011-01-15 12:00:00 UTC",
                        finite, base::fixed_number(sum / static_cast<float>(finite), 2)));
  // The 2.5-degree points fill about one 0.3-degree cell in seventy: the
  // nearest cells of the first two sample points hold no point, while 140 E
  // 35 S is a grid point of the file, alone in its cell.
  EXPECT_EQ(lines[1], "  at -97,38: Some(NaN)");
  // Some around NaN means that the point lies on the grid but its cell is empty, unlike a point
  // outside the grid.
  EXPECT_EQ(lines[2], "  at 0,52: Some(NaN)");  // 51.5 rounds to even
  // This value comes from the reference data and not from the feed, which makes it an independent
  // check. It is narrowed to float because the grid holds floats and the printed digits depend on
  // that.
  const auto h = static_cast<float>(test_support::reference_nearest(fixtures, 140.0, -35.0, "gh500").value());
  auto text = base::plain_number(h);
  // A whole number is printed with a decimal, so 5640 is expected as 5640.0.
  if (text.find('.') == std::string::npos) text += ".0";
  EXPECT_EQ(lines[3], "  at 140,-35: Some(" + text + ")");
  // The adapter's name depends on the machine, so only the prefix is checked.
  EXPECT_TRUE(lines[4].starts_with("adapter: "));
  EXPECT_EQ(lines[5], "wrote g.png");
  const auto img = gustline::decode_image(slurp(dir.path() / "g.png"));
  ASSERT_TRUE(img);
  // Pixels are four bytes each, and one counts as coloured when its first three are not all equal;
  // greys, black and white are left out.
  std::size_t coloured = 0;
  for (std::size_t i = 0; i < img->pixels.size(); i += 4)
    coloured += img->pixels[i] != img->pixels[i + 2] || img->pixels[i + 1] != img->pixels[i + 2];
  // The size is in bytes, so an eighth of it is half the pixels: 1000 pixels take 4000 bytes and
  // need more than 500 coloured.
  EXPECT_GT(coloured, img->pixels.size() / 8);  // the field covers the world
}

// GFS and ECMWF both give the run's mean sea-level pressure from the same
// message here, so the difference is zero in every cell both cover.
TEST_F(SoundingJobs, GlobalDifferenceOfTheDefaultField) {
  const auto cycle = sounding_jobs_at("2024-05-20T12:00:00Z");
  put("noaa-gfs-bdp-pds", dezova::global_grib_url(dezova::GlobalModel::Gfs, cycle, 0), "global.grib2");
  // ECMWF gets its own server because its files are addressed by host and path, not by bucket.
  test_support::FixtureServer ecmwf;
  const auto url = dezova::global_grib_url(dezova::GlobalModel::Ecmwf, cycle, 0);
  const auto path = url.substr(url.find("/forecasts"));
  ecmwf.file(path, slurp(fixtures / "global.grib2"));
  // Dropping the six characters of ".grib2" gives the index's name. Its single entry points at the
  // first 21627 bytes of the file, the pressure message.
  ecmwf.file(path.substr(0, path.size() - 6) + ".index",
             R"({"domain": "g", "param": "msl", "levtype": "sfc", "_offset": 0, "_length": 21627})"
             "\n");
  const auto r = run({"--headless-diff"}, "https://data.ecmwf.int=" + ecmwf.base_url());
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  // The middle line is left unchecked; only the summary and the file written are compared.
  ASSERT_EQ(lines.size(), 3u) << r.out;
  const std::string head = "GFS (2024-05-20 12:00:00 UTC) \u2212 ECMWF (2024-05-20 12:00:00 UTC) mslp: ";
  EXPECT_TRUE(lines[0].starts_with(head)) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" finite, spread 0.00..0.00, middle 90% 0.00..0.00, median 0.00 hPa"))
      << lines[0];
  EXPECT_EQ(lines[2], "wrote diff.png");
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "diff.png"));

  // Without the ECMWF run the job fails with that fetch's error.
  ecmwf.remove(path.substr(0, path.size() - 6) + ".index");
  // The GFS run and the ECMWF GRIB2 file are still served, so the missing index alone causes this
  // failure.
  const auto none = run({"--headless-diff", "mslp", "d2.png"}, "https://data.ecmwf.int=" + ecmwf.base_url());
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_TRUE(lines_of(none.err).back().starts_with("headless difference render failed: ")) << none.err;
  // Guards against passing for the wrong reason: a build that lacks the feature would also exit
  // with 1 and the same prefix.
  EXPECT_EQ(lines_of(none.err).back().find("not available in this build"), std::string::npos) << none.err;
}

// Model words are case-sensitive, so "GFS" is refused although "gfs" is known. Status 2 marks a
// usage error, as against 1 for a job that started and failed.
TEST_F(SoundingJobs, GlobalWordsAreCheckedBeforeAnyFetch) {
  struct Case {
    std::vector<std::string> args;
    const char* err;
    int status;
  } cases[] = {
      // The model words are the command line's own: refused as a usage error.
      {{"--headless-global", "GFS"}, "--headless-global MODEL: 'GFS' is not a global model (gfs, ecmwf)", 2},
      {{"--headless-global", "ecmwf", "rain"},
       "--headless-global FIELD: 'rain' is not a global model field (mslp, gh500, t2m, wind10m, precip)", 2},
  };
  for (const auto& c : cases) {
    const auto r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(lines_of(r.err).back(), c.err);
  }
  // Checked after all the cases, so a request made by either of them would show here.
  EXPECT_TRUE(store.requests().empty());
}

}  // namespace
