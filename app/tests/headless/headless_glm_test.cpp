// --headless-glm through the executable against a loopback GOES-East bucket
// holding GLM files written with h5py (dezova's glm fixtures).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <fmt/core.h>

#include "test-support/data.hpp"
#include "test-support/json_fixture.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

const std::string kHeadlessGlmBucket = "noaa-goes19";

std::string headless_glm_file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The program's clock starts at GUSTLINE_TEST_NOW and then runs: the age of
// the newest flash grows by the seconds the run took. The span line is checked
// for its times and an age from `least` to 20 s more; the others as they stand.
void expect_report(std::vector<std::string> lines, std::vector<std::string> expected, const std::string& span,
                   long least) {
  ASSERT_EQ(lines.size(), expected.size());
  ASSERT_TRUE(lines[1].starts_with(span + "  (newest ")) << lines[1];
  ASSERT_TRUE(lines[1].ends_with("s old)")) << lines[1];
  const long age = std::stol(lines[1].substr(span.size() + 10));
  EXPECT_GE(age, least) << lines[1];
  EXPECT_LE(age, least + 20) << lines[1];
  lines.erase(lines.begin() + 1);
  expected.erase(expected.begin() + 1);
  EXPECT_EQ(lines, expected);
}

class HeadlessGlm : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::ObjectStoreServer store{{kHeadlessGlmBucket}};
  std::vector<std::string> keys;

  // Eight files 20 s apart from 18:00:00 on 2026-12-15; file i holds i + 1
  // flashes, flash j at 35.41 + 0.1 j N, 97.49 W, 0.5 j s after the file's time.
  void SetUp() override {
    const auto fixtures = test_support::generated_dir("glm");
    keys = test_support::glm_poll_keys(fixtures);
    for (std::size_t i = 0; i < keys.size(); ++i)
      store.put(kHeadlessGlmBucket, keys[i], headless_glm_file_text(fixtures / fmt::format("poll/{:03}.nc", i)),
                base::SysTime{});
  }
  test_support::ProgramResult run(const std::string& now, const std::string& bucket = kHeadlessGlmBucket) {
    return test_support::run_gustline(
        {"--headless-glm"}, dir.path(),
        {{"GUSTLINE_TEST_NOW", now},
         {"GUSTLINE_TEST_REWRITE",
          fmt::format("{}={}/{}", test_support::ObjectStoreServer::public_url("noaa-goes19"),
                      store.server().base_url(), bucket)}});
  }
};

TEST_F(HeadlessGlm, SummarisesTheNewestSixFiles) {
  const auto r = run("2026-12-15T18:10:00Z");
  ASSERT_EQ(r.status, 0) << r.err;
  // Files 2..7 hold 3 + 4 + ... + 8 = 33 flashes. Row j of the one 0.05-degree
  // column is lit by every file with more than j flashes: 6, 6, 6, 5, 4, 3, 2, 1.
  // The newest flash is file 7's last, 18:02:20 + 3.5 s, 456.5 s before the start.
  // Energies are a few picojoules: three decimals of a joule show nothing.
  expect_report(test_support::lines_of(r.out),
                {
                    "GLM: 33 flashes ingested, 33 in the window",
                    "span",
                    "  lat [35.4, 36.1]  lon [-97.5, -97.5]",
                    "  energy [0.000, 0.000] J",
                    "  density 1x15 cells, 8 lit, max 6",
                    "  busiest cells: 6, 6, 6, 5, 4",
                },
                "  span 18:00:40Z .. 18:02:23Z", 456);
  std::size_t gets = 0;
  for (const auto& req : store.requests()) gets += req.query.empty();
  EXPECT_EQ(gets, 6u);
}

TEST_F(HeadlessGlm, TheWindowDropsWhatIsOlderThanAQuarterHour) {
  // 18:15:45: file 2 (18:00:40 .. 18:00:41) is older than 900 s; file 3's
  // first flash (18:01:00) is not, even after seconds of run time. Rows 0..3
  // now count 5 each. (The exact 900 s edge is the feed's own test, on a clock
  // that stands still.)
  auto r = run("2026-12-15T18:15:45Z");
  ASSERT_EQ(r.status, 0) << r.err;
  expect_report(test_support::lines_of(r.out),
                {
                    "GLM: 33 flashes ingested, 30 in the window",
                    "span",
                    "  lat [35.4, 36.1]  lon [-97.5, -97.5]",
                    "  energy [0.000, 0.000] J",
                    "  density 1x15 cells, 8 lit, max 5",
                    "  busiest cells: 5, 5, 5, 5, 4",
                },
                "  span 18:01:00Z .. 18:02:23Z", 801);
  r = run("2026-12-15T18:59:00Z");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test_support::lines_of(r.out),
            (std::vector<std::string>{"GLM: 33 flashes ingested, 0 in the window",
                                      "  density: no flashes in the window"}));
}

TEST_F(HeadlessGlm, FailuresPrintNothingAndExit1) {
  // A bucket the store does not have: its listing answers 404, which is not a quiet hour.
  auto r = run("2026-12-15T18:10:00Z", "noaa-goes16");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  ASSERT_FALSE(test_support::lines_of(r.err).empty());
  EXPECT_TRUE(test_support::lines_of(r.err).back().starts_with(
      "headless glm failed: glm listing "
      "https://noaa-goes19.s3.amazonaws.com: HTTP status client error "
      "(404 Not Found)"))
      << r.err;

  // A download that breaks off ends the poll.
  store.cut_short(kHeadlessGlmBucket, keys[5], 500);
  r = run("2026-12-15T18:10:00Z");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(
      test_support::lines_of(r.err).back().starts_with("headless glm failed: reading the body from "
                                                       "https://noaa-goes19.s3.amazonaws.com/" +
                                                       keys[5] + " failed: "))
      << r.err;
}

}  // namespace
