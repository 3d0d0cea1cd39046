// The radar and grid image jobs run end to end through the executable against
// loopback stand-ins of the Level II bucket, the text-file server and a tile
// server, with a fixed clock.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <atomic>
#include <cstdlib>

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/headless/corner_note.hpp"
#include "app/icon/codec.hpp"
#include "app/image/image.hpp"
#include "app/render/colormap.hpp"
#include "app/tests/headless/radar_job_fixture.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "dezova/radar/decode_tasks.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/level3_writer.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::slurp;

constexpr std::array<std::uint8_t, 4> kHeadlessRenderBackground{63, 63, 80, 255};
constexpr std::array<std::uint8_t, 4> kLand{40, 120, 40, 255};

using test_support::lines_of;

using radar_jobs::Png;
using radar_jobs::read_png;

std::string solid_tile(std::array<std::uint8_t, 4> c) {
  gustline::RgbaImage tile{std::vector<std::uint8_t>(256 * 256 * 4), 256, 256};
  for (std::size_t i = 0; i < tile.pixels.size(); i += 4)
    std::copy(c.begin(), c.end(), tile.pixels.begin() + i);
  return gustline::encode_image(tile, gustline::ImageFormat::png).value();
}

class HeadlessRender : public radar_jobs::RadarJob {
 protected:
  test_support::FixtureServer tiles;
  test_support::FixtureServer text_server;

  void SetUp() override {
    const std::string tile = solid_tile(kLand);
    tiles.route_prefix("GET", "/", [tile](const test_support::FixtureRequest&) {
      return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, tile};
    });
  }

  void put_volume(const std::string& day_path, const std::string& name, std::string body) {
    put_object(day_path, "KLOT", name, std::move(body));
  }
  bool put_real_volume() { return put_real(radar_jobs::kKlot); }

  // The bucket, the basemap tiles and the text server.
  test_support::ProgramResult run(const std::vector<std::string>& args, const std::string& now,
                                  std::map<std::string, std::string> env = {}) {
    env.try_emplace("GUSTLINE_TEST_REWRITE",
                    fmt::format("https://tile.openstreetmap.org={},https://tgftp.nws.noaa.gov={}",
                                tiles.base_url(), text_server.base_url()));
    return RadarJob::run(args, now, std::move(env));
  }

  // The report line of the sweep, worked out here from the same volume.
  static std::string expected_sweep_line(const std::filesystem::path& file) {
    const std::string bytes = slurp(file);
    auto scan = dezova::archive_decode_job(radar_archive::Bytes(bytes.begin(), bytes.end()));
    EXPECT_TRUE(scan.has_value());
    auto sweep = dezova::build_sweep_image(*scan, dezova::Moment::Reflectivity, 0, nullptr);
    EXPECT_TRUE(sweep.has_value());
    const auto echoes =
        std::count_if(sweep->codes.begin(), sweep->codes.end(), [](auto c) { return c >= 2; });
    return fmt::format("sweep: KLOT {:.2f}deg {}x720 grid, {} echo gates, radar {:.3f},{:.3f}",
                       sweep->elevation_deg, sweep->gate_count, echoes, sweep->radar_lat, sweep->radar_lon);
  }
};

TEST_F(HeadlessRender, NewestVolumeOfTheSiteAsOnePicture) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real_volume());
  const auto r = run({"--headless", "radar.png", "KLOT"}, "2022-03-17T00:30:00Z");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], expected_sweep_line(volume));
  EXPECT_TRUE(lines[1].starts_with("adapter: ")) << lines[1];
  EXPECT_EQ(lines[2], "wrote radar.png");

  const auto png = read_png(at("radar.png"));
  ASSERT_TRUE(png);
  EXPECT_TRUE(png_sized(png, 1000, 1000));
  // Zoom 7 on the site: the sweep's 460 km reach ends well inside the image.
  EXPECT_TRUE(png->corners_are(kHeadlessRenderBackground));
  // A clear-air night: a few hundred echo pixels, all close to the site.
  EXPECT_GT(png->coloured_near_centre(150, kHeadlessRenderBackground, kHeadlessRenderBackground), 100u);
  // Written whole through a temporary file that is gone afterwards.
  EXPECT_FALSE(std::filesystem::exists(at("radar.tmp")));
}

TEST_F(HeadlessRender, ArchiveDayPicksTheVolumeNearestTheTime) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real_volume());
  // A later volume of the same day that cannot be decoded shows which one was taken.
  put_volume("2022/03/17", "KLOT20220317_001500_V06", "not a volume");
  struct Case {
    std::string time;
    std::string chosen;
    int status;
  };
  // 00:08:42 is minute 8 of the day, 00:15:00 minute 15.
  const Case cases[] = {
      {"0:10", "KLOT20220317_000842_V06", 0},
      {"0:11", "KLOT20220317_000842_V06", 0},
      {"0:12", "KLOT20220317_001500_V06", 1},
      {"00:13", "KLOT20220317_001500_V06", 1},
      // No H:MM time of day: refused, where it once gave the day's newest volume.
      {"+0:+13", "", 2},
      {"00:10:00", "", 2},
      {"ten", "", 2},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(at("a.png"));
    const auto r = run({"--headless", "a.png", "KLOT", "--date", "2022-03-17", "--time", c.time},
                       "2022-03-20T12:00:00Z");
    EXPECT_EQ(r.status, c.status) << c.time << "\n" << r.err;
    EXPECT_EQ(std::filesystem::exists(at("a.png")), c.status == 0) << c.time;
    if (c.status == 2) {
      EXPECT_EQ(lines_of(r.err).back(),
                "--time: '" + c.time + "' is not a time of day (H:MM, 0:00 to 23:59)");
      EXPECT_EQ(r.err.find("archive frame: "), std::string::npos) << r.err;
      continue;
    }
    EXPECT_NE(r.err.find("archive frame: " + c.chosen + "\n"), std::string::npos) << c.time << "\n" << r.err;
    if (c.status != 0) {
      EXPECT_TRUE(lines_of(r.err).back().starts_with("headless render failed: ")) << r.err;
      EXPECT_EQ(r.out, "") << c.time;
    }
  }
}

TEST_F(HeadlessRender, ArchiveDayWithoutVolumesFailsAtOnce) {
  const auto r = run({"--headless", "a.png", "KTLX", "--date", "2013-05-20"}, "2022-03-17T00:30:00Z");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines_of(r.err).back(), "headless render failed: no volumes for KTLX on 2013-05-20");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(at("a.png")));
}

TEST_F(HeadlessRender, NewestVolumeWalksBackOverEmptyDays) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real_volume());
  const auto r = run({"--headless", "old.png", "KLOT"}, "2022-03-19T06:00:00Z");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("2022-03-19: no volumes for KLOT on 2022-03-19\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2022-03-18: no volumes for KLOT on 2022-03-18\n"), std::string::npos) << r.err;
  EXPECT_EQ(lines_of(r.out).front(), expected_sweep_line(volume));
  EXPECT_TRUE(read_png(at("old.png")));
}

TEST_F(HeadlessRender, EveryDayFailingIsAFailureNotAnEmptyPicture) {
  const auto r = run({"--headless", "none.png", "KLOT"}, "2022-03-25T06:00:00Z");
  EXPECT_EQ(r.status, 1);
  for (const char* day : {"2022-03-25", "2022-03-24", "2022-03-23", "2022-03-22"})
    EXPECT_NE(r.err.find(fmt::format("{0}: no volumes for KLOT on {0}\n", day)), std::string::npos) << r.err;
  EXPECT_EQ(lines_of(r.err).back(), "headless render failed: no volumes for KLOT in last 3 days");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(at("none.png")));
}

// An unreachable archive is told apart from an empty one: the failure line
// carries the listing's own error, with the host and the status.
TEST_F(HeadlessRender, EveryListingFailingNamesTheCause) {
  store.fail_listings(503);
  const auto r = run({"--headless", "none.png", "KLOT"}, "2022-03-25T06:00:00Z");
  EXPECT_EQ(r.status, 1);
  const std::string last = lines_of(r.err).back();
  EXPECT_TRUE(
      last.starts_with("headless render failed: could not list the volumes of KLOT: listing KLOT volumes of "
                       "2022-03-22: error listing AWS S3 objects: HTTP status server error (503 Service "
                       "Unavailable) for url (https://"))
      << last;
  EXPECT_FALSE(std::filesystem::exists(at("none.png")));
}

// Listings nested 100,000 elements deep: one whose outer element is no
// bucket listing, and one whose keys stand inside elements, are refused with
// what is wrong with them, never taken for an archive without volumes.
TEST_F(HeadlessRender, ADeepListingThatIsNoListingIsRefusedAsSuch) {
  constexpr int kDepth = 100'000;
  const std::string contents = "<Contents><Key>2022/03/25/KLOT/KLOT20220325_050000_V06</Key></Contents>";
  const auto nest = [&](std::string inner) {
    std::string doc;
    for (int i = 0; i < kDepth; ++i) doc += "<a>";
    doc += inner;
    for (int i = 0; i < kDepth; ++i) doc += "</a>";
    return doc;
  };
  struct Case {
    const char* what;
    std::string listing;
    std::string cause;
  };
  const Case cases[] = {
      {"the listing inside a nest", nest("<ListBucketResult>" + contents + "</ListBucketResult>"),
       "error decoding S3 list objects response: the answer is no bucket listing (its outer element is <a>)"},
      {"the key inside a nest",
       "<ListBucketResult><Contents><Key>" + nest("2022/03/25/KLOT/KLOT20220325_050000_V06") +
           "</Key></Contents></ListBucketResult>",
       "error decoding S3 list objects response: the listing is damaged: its Key holds other elements "
       "instead "
       "of text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store.server().route_prefix("*", "/", [&](const test_support::FixtureRequest&) {
      return test_support::FixtureResponse{200, {{"Content-Type", "application/xml"}}, c.listing};
    });
    const auto r = run({"--headless", "none.png", "KLOT"}, "2022-03-25T06:00:00Z");
    EXPECT_EQ(r.status, 1);
    const std::string last = lines_of(r.err).back();
    EXPECT_TRUE(
        last.starts_with("headless render failed: could not list the volumes of KLOT: listing KLOT volumes "
                         "of 2022-03-22: "))
        << last.substr(0, 300);
    EXPECT_TRUE(last.ends_with(c.cause)) << last.substr(0, 300);
    EXPECT_EQ(last.find("no volumes"), std::string::npos) << last.substr(0, 300);
    EXPECT_FALSE(std::filesystem::exists(at("none.png")));
  }
}

// The store lists the volume but will not serve it: the failure line gives
// the volume, the status and the store's own message, not a function's name.
TEST_F(HeadlessRender, ARefusedDownloadNamesItsStatus) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real_volume());
  store.fail_downloads(503);
  const auto r = run({"--headless", "r.png", "KLOT", "--date", "2022-03-17"}, "2022-03-17T00:30:00Z");
  EXPECT_EQ(r.status, 1);
  const std::string last = lines_of(r.err).back();
  EXPECT_TRUE(
      last.starts_with("headless render failed: downloading KLOT20220317_000842_V06: error getting AWS S3 "
                       "object: HTTP status 503 Service Unavailable for https://"))
      << last;
  EXPECT_TRUE(last.ends_with("/2022/03/17/KLOT/KLOT20220317_000842_V06: Please reduce your request rate."))
      << last;
  EXPECT_EQ(last.find("download_file"), std::string::npos) << last;
}

// The day lists a volume that does not decode: the failure line says that
// volume could not be read, not that there were no volumes.
TEST_F(HeadlessRender, AListedVolumeThatDoesNotReadIsNamed) {
  put_volume("2022/03/25", "KLOT20220325_050000_V06", "not a volume");
  const auto r = run({"--headless", "none.png", "KLOT"}, "2022-03-25T06:00:00Z");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines_of(r.err).back(),
            "headless render failed: no volume of KLOT in the last 3 days could be read: "
            "KLOT20220325_050000_V06: volume is 12 bytes, too short to be one");
  EXPECT_FALSE(std::filesystem::exists(at("none.png")));
}

// A bucket that takes the connection and never answers holds the job only up
// to its time limit, which the failure line states.
TEST_F(HeadlessRender, ASilentArchiveMeetsTheJobsTimeLimit) {
  store.server().route_prefix("*", "/", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {}, "", std::chrono::hours(1)};
  });
  const auto r = run({"--headless", "none.png", "KLOT"}, "2022-03-25T06:00:00Z",
                     {{"GUSTLINE_TEST_JOB_DEADLINE", "700"}});
  EXPECT_EQ(r.status, 1);
  const std::string last = lines_of(r.err).back();
  EXPECT_TRUE(last.starts_with("headless render failed: could not list the volumes of KLOT: ")) << last;
  EXPECT_TRUE(last.ends_with("stopped at the job's time limit of 700 ms")) << last;
  EXPECT_FALSE(std::filesystem::exists(at("none.png")));
}

TEST_F(HeadlessRender, SiteTextIsCheckedBeforeAnyRequest) {
  for (const std::string site : {"../x", "KT", "KTLXXX", "K%2FX", "KT X", "KTLX?a=b"}) {
    const auto r = run({"--headless", "s.png", site}, "2022-03-17T00:30:00Z");
    EXPECT_EQ(r.status, 2) << site;
    EXPECT_EQ(lines_of(r.err).back(),
              "--headless SITE: '" + site + "' is not a radar site (3 to 5 letters or digits, e.g. KTLX)")
        << r.err;
  }
  EXPECT_TRUE(store.requests().empty());
}

// The user names the colour table: a device never ends and a pipe without a
// writer never begins, so neither is read, and the job ends before asking
// the archive anything.
TEST_F(HeadlessRender, APaletteThatIsNoPlainFileIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(at("pipe.pal").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", at("zero.pal"));
  for (const std::string name : {"/dev/zero", "zero.pal", "pipe.pal"}) {
    const auto r = run({"--headless", "r.png", "KLOT", "--pal", name}, "2022-03-17T00:30:00Z");
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(lines_of(r.err).back(), "--pal: cannot read '" + name + "': it is not a regular file") << r.err;
  }
  EXPECT_TRUE(store.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(at("r.png")));
}

// A palette that reads but holds no colour fails the job before any request,
// on a line that names the file.
TEST_F(HeadlessRender, APaletteWithoutColoursIsNamedAndFailsAtOnce) {
  const std::pair<std::string, std::string> files[] = {
      {"empty.pal", ""},
      {"words.pal", "Product: BR\nUnits: dBZ\nColor: 10 255\n; Color: 20 0 255 0\n"},
      {"sp ace é.pal", std::string("\x00\x01\xff\xfe", 4)},
  };
  for (const auto& [name, text] : files) {
    std::ofstream(at(name), std::ios::binary) << text;
    const auto r = run({"--headless", "r.png", "KLOT", "--pal", name}, "2022-03-17T00:30:00Z");
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(lines_of(r.err).back(),
              "headless render failed: " + name + ": " + std::string(gustline::kNoColorStopsError))
        << r.err;
  }
  EXPECT_TRUE(store.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(at("r.png")));
}

TEST_F(HeadlessRender, ListedNamesAreCheckedBeforeTheyBecomeKeysOrFiles) {
  // The newest name of the day's listing is not the archive's own spelling.
  put_volume("2022/03/17", "KLOT20220317_000842_V06", "not fetched");
  put_volume("2022/03/17", "KLOT20220317_235959_V06..%2F..%2Fx", "not fetched either");
  const auto r = run({"--headless", "n.png", "KLOT", "--date", "2022-03-17"}, "2022-03-20T12:00:00Z");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("archive frame: KLOT20220317_235959_V06..%2F..%2Fx\n"), std::string::npos) << r.err;
  EXPECT_TRUE(lines_of(r.err).back().starts_with(
      "headless render failed: downloading KLOT20220317_235959_V06..%2F..%2Fx: "))
      << r.err;
  for (const auto& req : store.requests())
    EXPECT_EQ(req.path.find("235959"), std::string::npos) << req.target;
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 0u);
}

TEST_F(HeadlessRender, SnapshotReplacesItsImageWholeOrNotAtAll) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real_volume());
  auto r =
      run({"--snapshot", "snap.png", "KLOT", "--size", "300", "--basemap", "osm"}, "2022-03-17T00:30:00Z");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0], expected_sweep_line(volume));
  // 300 pixels at zoom 7 span under one 256-pixel tile of zoom 7 each way: 2 x 2 tiles at most.
  EXPECT_TRUE(lines[1].starts_with("basemap OpenStreetMap: ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(" tiles fetched")) << lines[1];
  EXPECT_NE(lines[1], "basemap OpenStreetMap: 0 tiles fetched");
  EXPECT_TRUE(lines[2].starts_with("adapter: "));
  // A script reading the "wrote" lines finds the one file there is: the
  // temporary file it was rendered into is gone and never named.
  EXPECT_EQ(lines[3], "wrote snap.png");
  EXPECT_FALSE(std::filesystem::exists(at("snap.png.tmp.png")));
  auto png = read_png(at("snap.png"));
  ASSERT_TRUE(png);
  EXPECT_TRUE(png_sized(png, 300, 300));
  EXPECT_TRUE(png->corners_are(kLand));  // the basemap tiles reach the edges
  EXPECT_GT(png->coloured_near_centre(60, kLand, kHeadlessRenderBackground), 50u);

  // A failed pass leaves the previous picture in place and no temporary file.
  const std::string before = slurp(at("snap.png"));
  r = run({"--snapshot", "snap.png", "KLOT"}, "2022-04-30T00:30:00Z");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines_of(r.err).back(), "snapshot failed: no volumes for KLOT in last 3 days");
  EXPECT_EQ(slurp(at("snap.png")), before);
  EXPECT_FALSE(std::filesystem::exists(at("snap.png.tmp.png")));
}

// A loop runs until it is stopped: each pass says so on standard error, and
// standard output holds what a single pass prints, nothing more.
TEST_F(HeadlessRender, SnapshotLoopShowsEachPassOnStandardErrorOnly) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real_volume());
  std::map<std::string, std::string> env{
      {"GUSTLINE_TEST_REWRITE", fmt::format("https://tile.openstreetmap.org={}", tiles.base_url())}};
  test_support::RunningProgram loop(
      {"--snapshot", "snap.png", "KLOT", "--size", "300", "--basemap", "osm", "--every", "10"}, dir.path(),
      job_env("2022-03-17T00:30:00Z", env));
  const auto err = loop.wait_for_err("snapshot pass 1 done; the next in 10 s\n", std::chrono::seconds(120));
  ASSERT_TRUE(err) << loop.err();
  const auto lines = lines_of(loop.out());
  ASSERT_EQ(lines.size(), 4u) << loop.out();
  EXPECT_EQ(lines[0], expected_sweep_line(volume));
  EXPECT_TRUE(lines[1].starts_with("basemap OpenStreetMap: ")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("adapter: "));
  EXPECT_EQ(lines[3], "wrote snap.png");
  EXPECT_EQ(err->find("snapshot failed"), std::string::npos) << *err;
}

// A volume that takes seconds to come says so on standard error while it
// comes (a line when it starts to show, the last state when it is in), and
// standard output holds what a quick download prints; a quick one shows no
// download line at all.
TEST_F(HeadlessRender, ASlowVolumeDownloadShowsItsProgressOnStandardErrorOnly) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real_volume());
  auto quick = run({"--headless", "quick.png", "KLOT"}, "2022-03-17T00:30:00Z");
  ASSERT_EQ(quick.status, 0) << quick.err;
  EXPECT_EQ(quick.err.find("downloading "), std::string::npos) << quick.err;

  // The body in eight pieces, 400 ms apart: at least 2.8 s however fast the machine.
  const std::string bytes = slurp(volume);
  test_support::FixtureResponse slow{200, {{"Content-Type", "application/octet-stream"}}, {}};
  const std::size_t piece = bytes.size() / 8 + 1;
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    slow.parts.emplace_back(std::chrono::milliseconds(400), bytes.substr(at, piece));
  store.server().route("GET", "/" + bucket + "/2022/03/17/KLOT/KLOT20220317_000842_V06",
                       [slow](const test_support::FixtureRequest&) { return slow; });
  const auto r = run({"--headless", "radar.png", "KLOT"}, "2022-03-17T00:30:00Z");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = lines_of(r.out);
  ASSERT_EQ(out.size(), 3u) << r.out;
  EXPECT_EQ(out[0], lines_of(quick.out)[0]);
  EXPECT_TRUE(out[1].starts_with("adapter: ")) << out[1];
  EXPECT_EQ(out[2], "wrote radar.png");
  std::vector<std::string> shown;
  for (const auto& line : lines_of(r.err))
    if (line.starts_with("downloading ")) shown.push_back(line);
  ASSERT_GE(shown.size(), 2u) << r.err;
  // On a pipe: whole lines, the first as it starts to show, at most one per
  // few seconds after it, the last with every byte.
  EXPECT_LE(shown.size(), 3u) << r.err;
  EXPECT_TRUE(shown.front().starts_with("downloading KLOT20220317_000842_V06: ")) << shown.front();
  EXPECT_EQ(shown.back(),
            fmt::format("downloading KLOT20220317_000842_V06: {} MB",
                        base::fixed_number(static_cast<double>(bytes.size()) / 1'000'000.0, 1)));
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << "a pipe gets no rewritten line";
}

// A volume whose download stops after its first 4 KB: while the job waits
// for the rest (up to the client's stall limit), standard error says how much
// of how much came and for how long nothing has, and standard output stays
// empty. The stall never ends by itself; the test ends the job.
TEST_F(HeadlessRender, AStalledDownloadSaysSoWhileItWaits) {
  const std::string name = "KLOT20220317_000842_V06";
  put_volume("2022/03/17", name, std::string(4096, 'x'));
  test_support::FixtureResponse stalled{
      200,
      {{"Content-Type", "application/octet-stream"}, {"Content-Length", "2660000"}},
      std::string(4096, 'x')};
  stalled.stall = true;
  store.server().route("GET", "/" + bucket + "/2022/03/17/KLOT/" + name,
                       [stalled](const test_support::FixtureRequest&) { return stalled; });
  test_support::RunningProgram job({"--headless", "radar.png", "KLOT"}, dir.path(),
                                   job_env("2022-03-17T00:30:00Z", {}));
  const auto err = job.wait_for_err(", no data for ", std::chrono::seconds(120));
  ASSERT_TRUE(err) << job.err();
  std::string shown;
  for (const auto& line : lines_of(*err))
    if (line.find(", no data for ") != std::string::npos) shown = line;
  EXPECT_TRUE(shown.starts_with("downloading " + name + ": 0.0 of 2.7 MB, no data for ")) << *err;
  EXPECT_TRUE(shown.ends_with(" s")) << shown;
  EXPECT_EQ(job.out(), "");
}

// With nothing answering (the archive's address leads to a port nobody
// listens on) the render does not try day after day: one line names the
// listing that failed, the archive's address and why, and says the machine
// may be offline. An archive that answers, if only with errors, gets no hint.
TEST_F(HeadlessRender, NothingAnsweringIsOneLineWithAHint) {
  test_support::ReservedPort nobody;
  std::map<std::string, std::string> env{
      {"XDG_CONFIG_HOME", (home.path() / "config").string()},
      {"XDG_CACHE_HOME", (home.path() / "cache").string()},
      {"GUSTLINE_TEST_NOW", "2022-03-17T00:30:00Z"},
      {"GUSTLINE_TEST_REWRITE",
       fmt::format("{}=http://127.0.0.1:{}/{}", test_support::ObjectStoreServer::public_url(bucket),
                   nobody.text(), bucket)}};
  auto r = test_support::run_gustline({"--headless", "out.png", "KLOT"}, dir.path(), env);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  std::vector<std::string> said;
  for (const auto& line : lines_of(r.err))
    if (!line.starts_with("[")) said.push_back(line);
  ASSERT_EQ(said.size(), 1u) << r.err;
  EXPECT_TRUE(
      said[0].starts_with("headless render failed: could not list the volumes of KLOT: listing KLOT "
                          "volumes of 2022-03-17: "))
      << said[0];
  EXPECT_NE(said[0].find(test_support::ObjectStoreServer::public_url(bucket)), std::string::npos) << said[0];
  EXPECT_TRUE(said[0].ends_with(" (no server answered: is this machine offline?)")) << said[0];

  store.fail_listings(503);
  r = run({"--headless", "out.png", "KLOT"}, "2022-03-17T00:30:00Z");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      lines_of(r.err).back().starts_with("headless render failed: could not list the volumes of KLOT: "))
      << r.err;
  EXPECT_EQ(r.err.find("offline"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(at("out.png")));
}

TEST_F(HeadlessRender, LevelThreeGridOverTheCommandBasemap) {
  GUSTLINE_REQUIRE_DATA(hhc, "level3/LOT_HHC_2021_01_31_11_06_30");
  text_server.file("/SL.us008001/DF.of/DC.radar/DS.177hh/SI.klot/sn.last", slurp(hhc));
  auto r = run({"--headless-l3grid", "hhc", "KLOT", "grid.png"}, "2021-01-31T11:30:00Z");
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  // 0.25 km bins out to 230 km on 0.01 degree cells around the site.
  EXPECT_TRUE(lines[0].starts_with("hhc KLOT grid ")) << lines[0];
  EXPECT_NE(lines[0].find("  lon[-9"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("] lat[3"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("filled 0 "), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("adapter: "));
  EXPECT_EQ(lines[2], "wrote grid.png");
  auto png = read_png(at("grid.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->image.width, 1000u);
  EXPECT_TRUE(png->corners_are(kHeadlessRenderBackground));  // no basemap without GUSTLINE_BASEMAP
  EXPECT_GT(png->coloured_near_centre(150, kHeadlessRenderBackground, kHeadlessRenderBackground), 1000u);

  // A raster basemap named in the environment goes under the grid.
  r = run({"--headless-l3grid", "hhc", "KLOT", "g2.png"}, "2021-01-31T11:30:00Z",
          {{"GUSTLINE_BASEMAP", "osm"}});
  ASSERT_EQ(r.status, 0) << r.err;
  lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  // 1000 px across tiles of 256 px at the same zoom: 5 x 5 where the edges are not aligned.
  EXPECT_EQ(lines[1], "basemap OpenStreetMap: 25 raster tiles");
  png = read_png(at("g2.png"));
  ASSERT_TRUE(png);
  EXPECT_TRUE(png->corners_are(kLand));
}

TEST_F(HeadlessRender, LevelThreeGridWithEveryCellBelowThreshold) {
  // A classification product of KLOT whose 400 quarter-kilometre bins all hold
  // level 0 (below threshold): clear air, so no cell of the grid has a value.
  test_support::Level3Writer w;
  w.wmo_header = "SDUS83 KLOT 311106\r\r\nHHCLOT\r\r\n";
  w.prod_code = 177;
  std::vector<test_support::WriterRadial> radials;
  for (int a = 0; a < 360; ++a)
    radials.push_back({static_cast<std::int16_t>(a * 10), 10, std::vector<std::uint8_t>(400, 0)});
  w.layers = {test_support::radial_packet(0, 400, radials)};
  const auto bytes = w.build();
  text_server.file("/SL.us008001/DF.of/DC.radar/DS.177hh/SI.klot/sn.last",
                   std::string(bytes.begin(), bytes.end()));

  const auto r = run({"--headless-l3grid", "hhc", "KLOT", "calm.png"}, "2021-01-31T11:30:00Z");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  // 100 km around 41.604 N 88.085 W on 0.01 degree cells.
  EXPECT_EQ(lines[0], "hhc KLOT grid 241x181  lon[-89.29,-86.88] lat[40.70,42.50]  filled 0  no values");
  EXPECT_TRUE(lines[1].starts_with("adapter: "));
  EXPECT_EQ(lines[2], "wrote calm.png");
  // The picture is still drawn, with nothing of the grid on it.
  const auto png = read_png(at("calm.png"));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->image.width, 1000u);
  EXPECT_EQ(png->coloured_near_centre(400, kHeadlessRenderBackground, kHeadlessRenderBackground), 0u);
}

TEST_F(HeadlessRender, LevelThreeGridFailures) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      // Nothing served: every fetch failed, and that is a failure with no picture.
      {{"--headless-l3grid"},
       "headless l3grid render failed: no dvl grid for KTLX: HTTP status client error (404 Not Found) for "
       "url "
       "(https://tgftp.nws.noaa.gov/SL.us008001/DF.of/DC.radar/DS.134il/SI.ktlx/sn.last)"},
      {{"--headless-l3grid", "eet"},
       "headless l3grid render failed: no eet grid for KTLX: HTTP status client error (404 Not Found) for "
       "url "
       "(https://tgftp.nws.noaa.gov/SL.us008001/DF.of/DC.radar/DS.135et/SI.ktlx/sn.last)"},
  };
  for (const auto& c : cases) {
    const auto r = run(c.args, "2021-01-31T11:30:00Z");
    EXPECT_EQ(r.status, 1) << c.line;
    EXPECT_EQ(lines_of(r.err).back(), c.line) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // A site that is no site never reaches a URL, nor does a product the job
  // has not got: the command line refuses them.
  auto r = run({"--headless-l3grid", "hhc", "K/../X"}, "2021-01-31T11:30:00Z");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(lines_of(r.err).back(),
            "--headless-l3grid SITE: 'K/../X' is not a radar site (3 to 5 letters or digits, e.g. KTLX)");
  r = run({"--headless-l3grid", "DVL"}, "2021-01-31T11:30:00Z");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(lines_of(r.err).back(), "--headless-l3grid KIND: 'DVL' is not a Level III grid product (dvl, eet, hhc)");
  EXPECT_FALSE(std::filesystem::exists(at("l3grid.png")));
  EXPECT_FALSE(std::filesystem::exists(at("e.png")));
}

TEST_F(HeadlessRender, MultiPaneSelfTestPasses) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real_volume());
  const auto r = run({"--headless-multipane", "KLOT"}, "2022-03-17T00:30:00Z");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "wrote pane0.png\nwrote pane1.png\npane0 unaffected by pane1 prepare: true; pane0 != pane1: true\n"
      "multi-pane render PASS\n");
  for (const char* name : {"pane0.png", "pane1.png"}) {
    auto png = read_png(at(name));
    ASSERT_TRUE(png) << name;
    EXPECT_EQ(png->image.width, 1000u);
  }
  // Pane 0 is centred on the site, pane 1 looks 2.5 degrees (about 180 px) east of it.
  const auto pane0 = read_png(at("pane0.png"));
  const auto pane1 = read_png(at("pane1.png"));
  EXPECT_GT(pane0->coloured_near_centre(150, kHeadlessRenderBackground, kHeadlessRenderBackground), 100u);
  EXPECT_LT(pane1->coloured_near_centre(60, kHeadlessRenderBackground, kHeadlessRenderBackground),
            pane0->coloured_near_centre(60, kHeadlessRenderBackground, kHeadlessRenderBackground));

  const auto none = run({"--headless-multipane", "KLOT"}, "2022-03-25T00:30:00Z");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(lines_of(none.err).back(), "headless multipane failed: no volume for KLOT");
}

// Pixels of the corner note's letters in the picture's lower left quarter.
std::size_t note_ink(const Png& png) {
  std::size_t n = 0;
  for (std::uint32_t y = png.image.height * 3 / 4; y < png.image.height; ++y)
    for (std::uint32_t x = 0; x < png.image.width / 2; ++x)
      n += png.at(x, y) == std::array<std::uint8_t, 4>{gustline::kCornerNoteInk[0],
                                                       gustline::kCornerNoteInk[1],
                                                       gustline::kCornerNoteInk[2], 255};
  return n;
}

// A basemap that fails, whole or in part, vector or raster, costs the
// picture its map and nothing else: the radar over the plain background,
// a note in the corner and a line on standard error.
TEST_F(HeadlessRender, ASnapshotWhoseBasemapFailsStillShowsTheRadar) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real_volume());
  enum class Tiles { fine, all_fail, odd_columns_fail };
  std::atomic<Tiles> mode{Tiles::fine};
  const std::string tile = solid_tile(kLand);
  tiles.route_prefix("GET", "/", [&mode, tile](const test_support::FixtureRequest& req) {
    // "/7/32/47.png": the column is the second number.
    const auto first = req.path.find('/', 1);
    const int column = std::atoi(req.path.c_str() + first + 1);
    const bool fails = mode == Tiles::all_fail || (mode == Tiles::odd_columns_fail && column % 2 == 1);
    if (fails) return test_support::FixtureResponse{503, {{"Content-Type", "text/plain"}}, "down"};
    return test_support::FixtureResponse{200, {{"Content-Type", "image/png"}}, tile};
  });
  struct Case {
    const char* name;
    Tiles tiles;
    const char* basemap;
    const char* note;  // in the picture and on standard error; none when the map is whole
  };
  const Case cases[] = {
      {"raster tiles arrive", Tiles::fine, "osm", nullptr},
      {"raster host down", Tiles::all_fail, "osm", "Basemap unavailable: 0 of "},
      {"some raster tiles fail", Tiles::odd_columns_fail, "osm", "Basemap incomplete: "},
      {"vector index down", Tiles::all_fail, "dark", "Basemap unavailable: "},
  };
  for (const Case& c : cases) {
    mode = c.tiles;
    std::filesystem::remove(at("snap.png"));
    // The vector host is the tile server too: its index fails as the tiles do.
    const auto r = run({"--snapshot", "snap.png", "KLOT", "--size", "300", "--basemap", c.basemap},
                       "2022-03-17T00:30:00Z",
                       {{"GUSTLINE_TEST_REWRITE",
                         fmt::format("https://tile.openstreetmap.org={0},https://tiles.openfreemap.org={0}",
                                     tiles.base_url())}});
    ASSERT_EQ(r.status, 0) << c.name << "\n" << r.err;
    const auto png = read_png(at("snap.png"));
    ASSERT_TRUE(png) << c.name;
    EXPECT_GT(png->coloured_near_centre(60, kLand, kHeadlessRenderBackground), 50u) << c.name;
    if (c.note) {
      EXPECT_NE(r.err.find(c.note), std::string::npos) << c.name << "\n" << r.err;
      EXPECT_GT(note_ink(*png), 40u) << c.name;
    } else {
      EXPECT_EQ(r.err.find("Basemap "), std::string::npos) << c.name << "\n" << r.err;
      EXPECT_EQ(note_ink(*png), 0u) << c.name;
    }
  }
}

}  // namespace
