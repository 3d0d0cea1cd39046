// The snapshot and loop images on real KLOT volumes served by a loopback
// bucket: the query and its key, one PNG, and loops read back as GIF and MP4.

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <fmt/core.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/headless/offscreen.hpp"
#include "app/headless/view.hpp"
#include "app/image/image.hpp"
#include "app/platform/folders.hpp"
#include "app/serve/server.hpp"
#include "app/serve/snapshot_images.hpp"
#include "app/tests/video_probe.hpp"
#include "base/rfc3339.hpp"
#include "dezova/radar/volume_cache.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/raw_http.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::slurp;

TEST(SnapshotQuery, ParametersAndTheirKey) {
  struct Case {
    std::string query;
    std::string key;  // or the error
  };
  const Case cases[] = {
      {"", "KTLX-REF-dark-1000-auto-0"},
      {"site=KLOT&product=vel&basemap=none", "KLOT-VEL-none-1000-auto-0"},
      {"size=100", "KTLX-REF-dark-256-auto-0"},
      {"size=abc", "KTLX-REF-dark-1000-auto-0"},
      {"size=5000", "KTLX-REF-dark-2048-auto-0"},
      {"size=%2B512", "KTLX-REF-dark-512-auto-0"},
      {"size=99999999999", "KTLX-REF-dark-1000-auto-0"},
      {"tilt=99", "KTLX-REF-dark-1000-auto-30"},
      {"tilt=-1", "KTLX-REF-dark-1000-auto-0"},
      {"tilt=3&tilt=5", "KTLX-REF-dark-1000-auto-3"},
      {"zoom=7.5", "KTLX-REF-dark-1000-7.50-0"},
      // Zooms past the range a render draws are the same image: one key.
      {"zoom=20", "KTLX-REF-dark-1000-14.00-0"},
      {"zoom=14.004", "KTLX-REF-dark-1000-14.00-0"},
      {"zoom=1e300", "KTLX-REF-dark-1000-14.00-0"},
      {"zoom=-2.5e0", "KTLX-REF-dark-1000-1.00-0"},
      {"zoom=0.999", "KTLX-REF-dark-1000-1.00-0"},
      {"zoom=nan", "KTLX-REF-dark-1000-auto-0"},
      {"zoom=inf", "KTLX-REF-dark-1000-auto-0"},
      {"product=cc", "KTLX-CC-dark-1000-auto-0"},
      {"product=rho", "KTLX-CC-dark-1000-auto-0"},
      {"product=Zdr", "KTLX-ZDR-dark-1000-auto-0"},
      {"basemap=nosuch", "KTLX-REF-none-1000-auto-0"},
      {"basemap=satellite", "KTLX-REF-satellite-1000-auto-0"},
      {"site=KL%4FT", "KLOT-REF-dark-1000-auto-0"},
      {"site=", "-REF-dark-1000-auto-0"},
      {"site=K-TLX", "error: bad site"},
      {"site=K%20TLX", "error: bad site"},
      {"product=xyz", "error: unknown product 'xyz'"},
      {"product=x%20y", "error: unknown product 'x y'"},
      {"product=bad&site=a-b", "error: bad site"},
  };
  for (const auto& c : cases) {
    const auto q = gustline::parse_snapshot_query(c.query);
    EXPECT_EQ(q ? gustline::snapshot_key(*q) : "error: " + q.error(), c.key) << c.query;
  }
  const auto q = gustline::parse_snapshot_query("zoom=7.5").value();
  EXPECT_EQ(q.zoom, 7.5);
  EXPECT_EQ(gustline::snapshot_cache_key(q), "/snapshot.png?KTLX-REF-dark-1000-7.50-0");
}

TEST(SnapshotQuery, LoopFramesRateAndCacheKey) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "/loop.gif?KTLX-REF-dark-1000-auto-0-6-2"},
      {"frames=1&fps=0", "/loop.gif?KTLX-REF-dark-1000-auto-0-2-1"},
      {"frames=50&fps=30", "/loop.gif?KTLX-REF-dark-1000-auto-0-12-10"},
      {"frames=x&fps=-3", "/loop.gif?KTLX-REF-dark-1000-auto-0-6-2"},
  };
  for (const auto& [query, key] : cases)
    EXPECT_EQ(gustline::loop_cache_key(gustline::parse_loop_query(query).value(), false), key) << query;
  EXPECT_EQ(gustline::loop_cache_key(gustline::parse_loop_query("site=KLOT&frames=3").value(), true),
            "/loop.mp4?KLOT-REF-dark-1000-auto-0-3-2");
  EXPECT_EQ(gustline::parse_loop_query("site=a.b").error(), "bad site");
}

// The real volumes in a loopback bucket, the cache folder in a temporary home
// and the process clock at the test's instant.
class SnapshotImages : public ::testing::Test {
 protected:
  const std::string bucket{radar_archive::kArchiveBucket};
  test_support::TempHome home;
  test_support::ObjectStoreServer store{{bucket}};
  std::mutex render_lock;

  // Volumes kept by an earlier test would spare this one's downloads.
  void SetUp() override { dezova::shared_volume_cache().clear(); }
  void TearDown() override {
    dezova::shared_volume_cache().clear();
    base::set_clock(std::make_shared<base::SystemClock>());
    gustline::set_headless_zoom_override(std::nullopt);
    gustline::set_headless_image_size(1000);
  }
  void at(const std::string& when) {
    const auto t = base::parse_rfc3339(when).value();
    const auto offset = t - std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    base::set_clock(std::make_shared<base::SystemClock>(offset));
  }
  void put(const std::string& day, const std::string& name, const std::filesystem::path& file) {
    store.put(bucket, day + "/KLOT/" + name, slurp(file), base::SysTime{});
  }
  std::filesystem::path snapshots() const { return gustline::app_dir("cache").value() / "snapshots"; }
  std::size_t downloads() const {
    std::size_t n = 0;
    for (const auto& r : store.requests()) n += r.path.find("/KLOT/KLOT") != std::string::npos;
    return n;
  }
};

TEST_F(SnapshotImages, OnePngOfTheNewestVolume) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  put("2022/03/17", "KLOT20220317_000842_V06", volume);
  at("2022-03-17T00:30:00Z");
  gustline::set_headless_zoom_override(9.0);  // what an earlier request left
  const auto q = gustline::parse_snapshot_query("site=KLOT&basemap=none&size=300").value();
  const auto bytes = gustline::snapshot_png_bytes(render_lock, q);
  ASSERT_TRUE(bytes) << bytes.error();
  const auto file = snapshots() / "snapshot-KLOT-REF-none-300-auto-0.png";
  EXPECT_EQ(slurp(file), *bytes);
  const auto image = gustline::decode_image(*bytes);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 300u);
  EXPECT_EQ(image->height, 300u);
  // The picture's own size and zoom: the process-wide ones stay as they were.
  EXPECT_EQ(gustline::headless_zoom_override(), 9.0);
  // An "auto" key draws the automatic zoom (7), whatever an earlier request set.
  const auto seven = gustline::parse_snapshot_query("site=KLOT&basemap=none&size=300&zoom=7").value();
  const auto at_seven = gustline::snapshot_png_bytes(render_lock, seven);
  ASSERT_TRUE(at_seven) << at_seven.error();
  EXPECT_TRUE(*at_seven == *bytes);
  gustline::set_headless_zoom_override(std::nullopt);
  // The background in a corner, echoes near the site in the middle.
  const auto px = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = &image->pixels[(std::size_t{y} * 300 + x) * 4];
    return std::array<std::uint8_t, 4>{p[0], p[1], p[2], p[3]};
  };
  EXPECT_EQ(px(0, 0), (std::array<std::uint8_t, 4>{63, 63, 80, 255}));

  // A zoom is clamped for the render and in the key.
  const auto zoomed = gustline::parse_snapshot_query("site=KLOT&basemap=none&size=256&zoom=20").value();
  ASSERT_TRUE(gustline::snapshot_png_bytes(render_lock, zoomed));
  EXPECT_TRUE(std::filesystem::exists(snapshots() / "snapshot-KLOT-REF-none-256-14.00-0.png"));

  // A site without volumes fails with the render's error and writes nothing.
  const auto none = gustline::parse_snapshot_query("site=KABC&basemap=none&size=256").value();
  std::string cause;
  const auto failed = gustline::snapshot_png_bytes(render_lock, none, {std::nullopt, &cause});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no volumes for KABC in last 3 days");
  // And for the user, in a few words of the day asked.
  EXPECT_EQ(cause, "the radar bucket has no volume of KABC for 2022-03-17 or the 3 days before");
  EXPECT_FALSE(std::filesystem::exists(snapshots() / "snapshot-KABC-REF-none-256-auto-0.png"));
}

// Pictures of one volume in other sizes, products and tilts, and a loop
// whose frames all show it: the bucket sees one download.
TEST_F(SnapshotImages, ManyPicturesOfOneVolumeDownloadItOnce) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  put("2022/03/17", "KLOT20220317_000842_V06", volume);
  at("2022-03-17T00:30:00Z");
  for (const char* query : {"site=KLOT&basemap=none&size=256", "site=KLOT&basemap=none&size=300",
                            "site=KLOT&basemap=none&size=256&product=vel", "site=KLOT&basemap=none&size=256&tilt=2"}) {
    const auto bytes = gustline::snapshot_png_bytes(render_lock, gustline::parse_snapshot_query(query).value());
    ASSERT_TRUE(bytes) << query << ": " << bytes.error();
  }
  const auto now = base::parse_rfc3339("2022-03-17T00:30:00Z").value();
  const auto loop = gustline::parse_loop_query("site=KLOT&basemap=none&size=256&frames=3").value();
  ASSERT_TRUE(gustline::build_loop_animation(render_lock, loop, false, now));
  EXPECT_EQ(downloads(), 1u);
  EXPECT_TRUE(dezova::shared_volume_cache().contains("KLOT20220317_000842_V06"));
}

TEST_F(SnapshotImages, ALoopOfOneVolumeHasOneFrame) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  put("2022/03/17", "KLOT20220317_000842_V06", volume);
  const auto now = base::parse_rfc3339("2022-03-17T00:30:00Z").value();
  const auto q = gustline::parse_loop_query("site=KLOT&basemap=none&size=256&frames=3&fps=3").value();
  const auto gif = gustline::build_loop_animation(render_lock, q, false, now);
  ASSERT_TRUE(gif) << gif.error();
  // Three frame files, one per five minutes, all showing the one volume.
  for (const char* minute : {"0020", "0025", "0030"})
    EXPECT_TRUE(std::filesystem::exists(snapshots() /
                                        fmt::format("loop-KLOT-REF-none-256-auto-0-20220317-{}.png", minute)))
        << minute;
  const auto out = snapshots() / "loop-KLOT-REF-none-256-auto-0.gif";
  EXPECT_EQ(slurp(out), *gif);
  int error = 0;
  GifFileType* g = DGifOpenFileName(out.c_str(), &error);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(DGifSlurp(g), GIF_OK);
  EXPECT_EQ(g->ImageCount, 1);
  EXPECT_EQ(g->SWidth, 256);
  GraphicsControlBlock gcb{};
  ASSERT_EQ(DGifSavedExtensionToGCB(g, 0, &gcb), GIF_OK);
  EXPECT_EQ(gcb.DelayTime, 33);  // 1000 / 3 ms
  // The frame's pixels are those of the rendered PNG, through its palette.
  const auto png =
      gustline::decode_image(slurp(snapshots() / "loop-KLOT-REF-none-256-auto-0-20220317-0030.png")).value();
  const SavedImage& s = g->SavedImages[0];
  double total = 0;
  int worst_background = 0;
  std::size_t coloured = 0;
  for (std::size_t i = 0; i < 256u * 256u; ++i) {
    const GifColorType c = s.ImageDesc.ColorMap->Colors[s.RasterBits[i]];
    const std::uint8_t* p = &png.pixels[i * 4];
    const int d = std::max({std::abs(c.Red - p[0]), std::abs(c.Green - p[1]), std::abs(c.Blue - p[2])});
    total += d;
    const bool background = p[0] == 63 && p[1] == 63 && p[2] == 80;
    coloured += !background;
    if (background) worst_background = std::max(worst_background, d);
  }
  EXPECT_GT(coloured, 50u);
  EXPECT_LE(worst_background, 2);
  EXPECT_LE(total / (256.0 * 256.0), 2.0);
  DGifCloseFile(g, &error);
}

TEST_F(SnapshotImages, ALoopAcrossTwoVolumesAsGifAndMp4ReusesItsFrames) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  GUSTLINE_REQUIRE_DATA(older, "level2/KLOT19950413_132143.gz");
  GUSTLINE_REQUIRE_FFMPEG();
  // The day before holds another real KLOT volume: frames before midnight show it.
  put("2022/03/17", "KLOT20220317_000842_V06", volume);
  put("2022/03/16", "KLOT20220316_235500_V06", older);
  std::filesystem::create_directories(snapshots());
  const auto stale = snapshots() / "loop-KLOT-REF-none-256-auto-0-20220316-1200.png";
  const auto other = snapshots() / "snapshot-old.png";
  for (const auto& f : {stale, other}) {
    std::ofstream(f) << "x";
    std::filesystem::last_write_time(f,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(3));
  }

  const auto now = base::parse_rfc3339("2022-03-17T00:03:00Z").value();
  const auto q = gustline::parse_loop_query("site=KLOT&basemap=none&size=256&frames=4&fps=2").value();
  const auto mp4 = gustline::build_loop_animation(render_lock, q, true, now);
  ASSERT_TRUE(mp4) << mp4.error();
  const std::size_t downloads_first = downloads();
  EXPECT_GE(downloads_first, 2u);
  // Two hours old "loop-" files go; other files stay.
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(other));

  const auto mp4_file = snapshots() / "loop-KLOT-REF-none-256-auto-0.mp4";
  const auto p = video_probe::probe(mp4_file);
  ASSERT_TRUE(p);
  // 23:48, 23:53 and 23:58 show the 23:55 volume, 00:03 the 00:08 one.
  EXPECT_EQ(p->frames, 2u);
  EXPECT_EQ(p->width, 256u);
  EXPECT_EQ(p->height, 256u);
  EXPECT_EQ(p->frame_rate, "2/1");

  // The GIF of the same key reads its frames back instead of rendering them.
  const auto gif = gustline::build_loop_animation(render_lock, q, false, now);
  ASSERT_TRUE(gif) << gif.error();
  EXPECT_EQ(downloads(), downloads_first);
  const auto g = video_probe::probe(snapshots() / "loop-KLOT-REF-none-256-auto-0.gif");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->frames, 2u);
  ASSERT_FALSE(g->packet_seconds.empty());
  EXPECT_DOUBLE_EQ(g->packet_seconds[0], 0.5);
  // The last frame of the video is the newest volume's image.
  const auto last_png =
      gustline::decode_image(slurp(snapshots() / "loop-KLOT-REF-none-256-auto-0-20220317-0003.png")).value();
  const auto decoded = video_probe::decoded_frame(mp4_file, 1, 256, 256);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(last_png.pixels[0], 63);
  EXPECT_LE(std::abs(int{decoded->pixels[0]} - 63), 6);
  EXPECT_LE(std::abs(int{decoded->pixels[2]} - 80), 6);
}

TEST_F(SnapshotImages, AFrameThatDoesNotDecodeEndsTheLoop) {
  std::filesystem::create_directories(snapshots());
  const auto now = base::parse_rfc3339("2022-03-17T00:30:00Z").value();
  std::ofstream(snapshots() / "loop-KLOT-REF-none-256-auto-0-20220317-0025.png") << "not a picture";
  std::ofstream(snapshots() / "loop-KLOT-REF-none-256-auto-0-20220317-0030.png") << "not a picture";
  const auto q = gustline::parse_loop_query("site=KLOT&basemap=none&size=256&frames=2").value();
  const auto r = gustline::build_loop_animation(render_lock, q, false, now);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "not a recognised image format");
  EXPECT_FALSE(std::filesystem::exists(snapshots() / "loop-KLOT-REF-none-256-auto-0.gif"));
}

// The routes through a running server: a miss renders, a hit within five
// minutes answers the stored bytes without touching the bucket again, and a
// bad query is the 400 error document; images are bounded in the cache.
TEST_F(SnapshotImages, TheRoutesRenderOnceAndAnswerFromTheCache) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  put("2022/03/17", "KLOT20220317_000842_V06", volume);
  at("2022-03-17T00:30:00Z");
  gustline::ServerConfig config;
  config.bind = "127.0.0.1";
  config.port = 0;
  config.limits.max_cached_images = 2;
  auto server = gustline::LocalServer::start(std::move(config));
  ASSERT_TRUE(server) << server.error();
  std::thread loop([&] { (*server)->run(); });
  const auto port = (*server)->port();
  // A miss renders whole radar images (two for the loop) before the first
  // byte of the answer: on a loaded machine that takes far longer than the
  // raw client's usual wait, so this client waits as long as a render may.
  const auto get = [&](const std::string& target) {
    return test_support::split_answer(test_support::round_trip(port, test_support::get_request(target, port),
                                                               false, std::chrono::minutes(10))
                                          .bytes);
  };

  const auto first = get("/snapshot.png?site=KLOT&basemap=none&size=256");
  EXPECT_EQ(first.status, "200 OK") << first.body;
  EXPECT_EQ(first.head, test_support::expected_head("image/png", first.body.size()));
  const auto image = gustline::decode_image(first.body);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 256u);
  // A hit renders nothing: the image file taken away stays away.
  const auto file = snapshots() / "snapshot-KLOT-REF-none-256-auto-0.png";
  ASSERT_TRUE(std::filesystem::remove(file));
  EXPECT_EQ(get("/snapshot.png?site=KLOT&basemap=none&size=256").body, first.body);
  EXPECT_FALSE(std::filesystem::exists(file));

  const auto gif = get("/loop.gif?site=KLOT&basemap=none&size=256&frames=2");
  EXPECT_EQ(gif.status, "200 OK") << gif.body;
  EXPECT_EQ(gif.head, test_support::expected_head("image/gif", gif.body.size()));
  EXPECT_TRUE(gif.body.starts_with("GIF89a"));

  const auto bad = get("/loop.mp4?site=K%2FX");
  EXPECT_EQ(bad.status, "400 Bad Request");
  EXPECT_EQ(bad.body, R"({"error":"bad site"})");
  EXPECT_EQ(get("/snapshot.png?product=xyz").body, R"({"error":"unknown product 'xyz'"})");

  // Zooms past the range are one image: rendered once, one entry.
  auto& cache = (*server)->state().cache;
  const auto far = get("/snapshot.png?site=KLOT&basemap=none&size=256&zoom=30");
  EXPECT_EQ(far.status, "200 OK") << far.body;
  const auto zoomed = snapshots() / "snapshot-KLOT-REF-none-256-14.00-0.png";
  ASSERT_TRUE(std::filesystem::remove(zoomed));
  for (const char* zoom : {"14", "99", "1e9"})
    EXPECT_EQ(get(std::string("/snapshot.png?site=KLOT&basemap=none&size=256&zoom=") + zoom).body, far.body)
        << zoom;
  EXPECT_FALSE(std::filesystem::exists(zoomed));
  EXPECT_EQ(cache.count_prefix("/snapshot.png?"), 2u);
  // Each further image drops the oldest entry, and its file with it.
  EXPECT_EQ(get("/snapshot.png?site=KLOT&basemap=none&size=300").status, "200 OK");
  EXPECT_EQ(cache.count_prefix("/snapshot.png?"), 2u);
  std::ofstream(zoomed) << "the zoomed entry's file";
  EXPECT_EQ(get("/snapshot.png?site=KLOT&basemap=none&size=320").status, "200 OK");
  EXPECT_EQ(cache.count_prefix("/snapshot.png?"), 2u);
  EXPECT_FALSE(std::filesystem::exists(zoomed));
  EXPECT_TRUE(std::filesystem::exists(snapshots() / "snapshot-KLOT-REF-none-300-auto-0.png"));

  (*server)->stop();
  loop.join();
}

}  // namespace
