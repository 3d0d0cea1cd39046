/*
 * Exercises the picture cache and the tasks that send pictures to a channel, with a local HTTP
 * server for the network and a temporary folder for the cache. The first group calls
 * fetch_cached_image directly and judges it by the picture returned, the file left in the folder
 * and the number of requests the server counted. The second group keeps the same server, client
 * and folder but runs whole tasks and reads their messages from the channel. Request and repaint
 * counts run on through a test, so a fetch added in the middle shifts the numbers expected after
 * it.
 */
#include "app/pictures/image_cache.hpp"

#include <gtest/gtest.h>

#include "app/pictures/image_tasks.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/tests/tiles/tile_fixtures.hpp"
#include "base/fs.hpp"
#include "dezova/feeds/cameras/cameras.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/http_server.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"

namespace {

namespace fs = std::filesystem;
using gustline::PictureCache;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

// GoogleTest builds a new fixture for each test, so the folder starts empty and the request count
// starts at zero.
struct Pictures : ::testing::Test {
  test_support::FixtureServer server;
  test_support::TempDir dir;
  base::HttpClient client;
  // Takes its path from dir, so dir has to be declared above it.
  PictureCache cache{dir.path() / "pficons"};
  std::string url(std::string_view path) const { return server.base_url() + std::string(path); }
  // Names the file with the same function and the same full address, server part included, that a
  // fetch goes by. That lets a test plant, age or look for a cache file without knowing its name.
  fs::path cached(std::string_view path) const {
    return dir.path() / "pficons" / gustline::picture_cache_name(url(path));
  }
};

TEST_F(Pictures, DownloadedOnceThenReadFromTheCache) {
  const std::string png = tile_fixtures::encode_png(3, 2);
  server.file("/icons/hail.png", png);
  auto first = gustline::fetch_cached_image(client, url("/icons/hail.png"), cache);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->width, 3u);
  EXPECT_EQ(first->height, 2u);
  // The cache keeps the bytes as they were served, not the decoded pixels.
  EXPECT_EQ(*base::read_build_tree_file(cached("/icons/hail.png")), png);
  auto second = gustline::fetch_cached_image(client, url("/icons/hail.png"), cache);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->pixels, first->pixels);
  // Still one request after two fetches, so the second picture came from the folder.
  EXPECT_EQ(server.request_count(), 1u);

  // The colours come premultiplied by the pattern's alpha.
  const auto straight = tile_fixtures::pattern_rgba(3, 2);
  // Four bytes make a pixel, alpha last. Adding 127 before dividing by 255 rounds to the nearest
  // value: 201 at alpha 128 is 25728, which alone would give 100, but 25855 / 255 gives 101.
  for (std::size_t i = 0; i < straight.size(); i += 4) {
    const unsigned a = straight[i + 3];
    EXPECT_EQ(first->pixels[i], (straight[i] * a + 127) / 255) << i;
    EXPECT_EQ(first->pixels[i + 3], a);
  }
}

TEST_F(Pictures, NamesOfAddresses) {
  // The two addresses differ in the case of one letter and can be different pictures, so they must
  // not share a cache file.
  const auto lower = gustline::picture_cache_name("https://example.org/icons/a.png");
  const auto upper = gustline::picture_cache_name("https://example.org/icons/A.png");
  EXPECT_NE(lower, upper);
  EXPECT_EQ(lower.size(), 16u);
  // Lower-case hex digits have no characters special to a path, and no two names can differ by
  // case alone.
  EXPECT_EQ(lower.find_first_not_of("0123456789abcdef"), std::string::npos) << lower;
  // The name depends on the address alone; if it changed between calls, a stored picture would not
  // be found again.
  EXPECT_EQ(gustline::picture_cache_name("https://example.org/icons/a.png"), lower);
}

TEST_F(Pictures, BadCacheFilesAndOldStillsAreFetchedAgain) {
  const std::string png = tile_fixtures::encode_png(4, 4, tile_fixtures::PngColour::rgb);
  server.file("/cam/latest.jpg", tile_fixtures::encode_jpeg(8, 8, 200, 10, 10));
  server.file("/icons/tornado.png", png);
  // No fetch has run yet, so the test makes the folder itself before planting a file in it.
  fs::create_directories(dir.path() / "pficons");
  ASSERT_TRUE(base::write_file_atomic(cached("/icons/tornado.png"),
                                      std::string_view("<html>gateway timeout</html>")));
  auto r = gustline::fetch_cached_image(client, url("/icons/tornado.png"), cache);
  ASSERT_TRUE(r) << r.error();
  // The page planted under the picture's name did not count as a hit: it was replaced by the
  // served bytes, at the cost of one request.
  EXPECT_EQ(*base::read_build_tree_file(cached("/icons/tornado.png")), png);
  EXPECT_EQ(server.request_count(), 1u);

  // A copy on the same folder, so the age limit set next does not touch the fixture's own cache.
  PictureCache stills = cache;
  stills.max_age = gustline::kStillPictureMaxAge;
  // The first call downloads, which is request two of this test. The next finds a file younger
  // than the limit and adds none.
  ASSERT_TRUE(gustline::fetch_cached_image(client, url("/cam/latest.jpg"), stills));
  ASSERT_TRUE(gustline::fetch_cached_image(client, url("/cam/latest.jpg"), stills));
  EXPECT_EQ(server.request_count(), 2u);
  // Six minutes later the still at the same address is another picture.
  fs::last_write_time(cached("/cam/latest.jpg"), fs::file_time_type::clock::now() - std::chrono::minutes(6));
  server.file("/cam/latest.jpg", tile_fixtures::encode_jpeg(8, 8, 10, 10, 200));
  r = gustline::fetch_cached_image(client, url("/cam/latest.jpg"), stills);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(server.request_count(), 3u);
  // Index 2 is the blue byte of the first pixel, which went from 10 to 200 between the two stills.
  // JPEG is lossy, so the check is a threshold between them and not an exact value.
  EXPECT_GT(r->pixels[2], 150);
}

TEST_F(Pictures, WhatIsNotFetchedOrNotKept) {
  for (const char* address :
       {"file:///etc/passwd", "ftp://127.0.0.1/a.png", "data:image/png;base64,AAAA", ""}) {
    const auto r = gustline::fetch_cached_image(client, address, cache);
    ASSERT_FALSE(r);
    // The empty address gets the same message as the schemes that are refused.
    EXPECT_EQ(r.error(), "picture address must be an http or https address") << address;
  }
  server.route("GET", "/missing.png", [](const FixtureRequest&) {
    return FixtureResponse{404, {}, "<html>404</html>"};
  });
  server.file("/page.png", "<!DOCTYPE html><html><body>Sign in to continue</body></html>");
  // A well-formed PNG, unlike its neighbours, but 2049 by 2048 is 4,196,352 pixels, 2,048 more
  // than a square of 2048.
  server.file("/huge.png", tile_fixtures::encode_png(2049, 2048, tile_fixtures::PngColour::grey));
  // One byte over the limit for a body.
  server.file("/big-body.png", std::string(gustline::kMaxPictureBodyBytes + 1, 'x'));
  for (const char* path : {"/missing.png", "/page.png", "/huge.png", "/big-body.png"}) {
    const auto r = gustline::fetch_cached_image(client, url(path), cache);
    EXPECT_FALSE(r) << path;
    // A failed fetch must leave no file under the address's name, or a later fetch could take it
    // for the picture.
    EXPECT_FALSE(fs::exists(cached(path))) << path;
  }
  // No cache folder: every request downloads.
  server.file("/a.png", tile_fixtures::encode_png(1, 1));
  const PictureCache none{std::nullopt};
  ASSERT_TRUE(gustline::fetch_cached_image(client, url("/a.png"), none));
  ASSERT_TRUE(gustline::fetch_cached_image(client, url("/a.png"), none));
  // Four failed downloads and two of the same small picture make six. The refused addresses at the
  // top added none, and no failure was tried twice.
  EXPECT_EQ(server.request_count(), 6u);
}

TEST_F(Pictures, TheFolderIsHeldToItsCap) {
  const std::string png = tile_fixtures::encode_png(64, 64);
  PictureCache small = cache;
  // Room for two and a half files. If the PNG had 1000 bytes the cap would be 2500: two files fit,
  // three come to 3000, and dropping one is enough.
  small.cap_bytes = png.size() * 2 + png.size() / 2;
  for (const char* path : {"/1.png", "/2.png", "/3.png"}) server.file(path, png);
  ASSERT_TRUE(gustline::fetch_cached_image(client, url("/1.png"), small));
  // Files written moments apart could have nearly equal times, so the ages are set by hand: the
  // first ends up two minutes old, the second one minute.
  fs::last_write_time(cached("/1.png"), fs::file_time_type::clock::now() - std::chrono::minutes(2));
  ASSERT_TRUE(gustline::fetch_cached_image(client, url("/2.png"), small));
  fs::last_write_time(cached("/2.png"), fs::file_time_type::clock::now() - std::chrono::minutes(1));
  ASSERT_TRUE(gustline::fetch_cached_image(client, url("/3.png"), small));
  // The third file took the folder over its cap, and the one written longest ago had to go.
  EXPECT_FALSE(fs::exists(cached("/1.png")));
  EXPECT_TRUE(fs::exists(cached("/2.png")));
  EXPECT_TRUE(fs::exists(cached("/3.png")));
}

// Adds what a task needs to answer: a channel for its messages, a repaint callback that counts,
// and a function that makes the cache for a given age limit.
struct PictureTasks : Pictures {
  std::shared_ptr<gustline::ImageChannel> channel = std::make_shared<gustline::ImageChannel>();
  int repaints = 0;
  // Copies channel, so it is declared after it. Both callbacks hold the fixture's address and work
  // while the fixture lives.
  gustline::ImageReply reply{channel, [this] { ++repaints; },
                             [this](std::chrono::seconds age) {
                               return PictureCache{dir.path() / "pficons", age};
                             }};
};

TEST_F(PictureTasks, PhotosAndIcons) {
  server.file("/survey/photo1.jpg", tile_fixtures::encode_jpeg(6, 4, 90, 90, 90));
  gustline::run_survey_photo_task(reply, client, url("/survey/photo1.jpg"), "survey:17");
  // The task has sent its message by the time it returns, so there is nothing to wait for.
  auto m = channel->try_recv();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->key, "survey:17");
  EXPECT_EQ(m->image.width, 6u);
  EXPECT_EQ(repaints, 1);

  (void)gustline::take_task_errors();
  server.route("GET", "/icons/gone.png", [](const FixtureRequest&) {
    return FixtureResponse{404, {}, "Not Found"};
  });
  gustline::run_placefile_icon_task(reply, client, url("/icons/gone.png"));
  EXPECT_FALSE(channel->try_recv());
  // The list was emptied just before this fetch, so the one entry belongs to the missing icon. An
  // icon's failure goes here and not into the channel.
  const auto errors = gustline::take_task_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].what, "Placefile icons");
  EXPECT_TRUE(
      errors[0].error.starts_with(url("/icons/gone.png") + ": HTTP status client error (404 Not Found)"))
      << errors[0].error;

  server.file("/icons/ok.png", tile_fixtures::encode_png(2, 2));
  gustline::run_placefile_icon_task(reply, client, url("/icons/ok.png"));
  m = channel->try_recv();
  ASSERT_TRUE(m);
  // An icon is keyed by its own address, a survey photo by the key its caller passed.
  EXPECT_EQ(m->key, url("/icons/ok.png"));
  // One repaint for the photo and one for this icon; the icon that failed asked for none.
  EXPECT_EQ(repaints, 2);

  test_support::LogCapture logs("warn");
  gustline::run_survey_photo_task(reply, client, "javascript:alert(1)", "survey:18");
  // No picture, but the reason, so the card does not wait for one.
  m = channel->try_recv();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->key, "survey:18");
  EXPECT_EQ(m->failure, "picture address must be an http or https address");
  EXPECT_TRUE(m->image.pixels.empty());
  // One message for the failure, with no second, empty picture behind it.
  EXPECT_FALSE(channel->try_recv());
  EXPECT_EQ(
      logs.count("survey photo javascript:alert(1) failed: picture address must be an http or https address"),
      1u);
}

TEST_F(PictureTasks, CameraStillsLookedUpByNumber) {
  // Two servers: this one answers the look-ups, the fixture's serves the pictures, so their
  // requests are counted apart.
  test_support::FixtureServer faa;
  base::HttpClientOptions o;
  // Requests for the real site go to the local server instead, so the task can use its normal
  // address.
  o.rewrites = {{"https://weathercams.faa.gov", faa.base_url()}};
  base::HttpClient faa_client(o);
  server.file("/images/1501/latest.jpg", tile_fixtures::encode_jpeg(16, 9, 0, 0, 0));
  // The answer has to name the picture server's address, which is known only at run time, so the
  // JSON is put together here.
  faa.file("/api/cameras/1501/images/last/1",
           R"({"success":true,"payload":[{"imageId":99812,"cameraId":1501,"imageUri":")" +
               url("/images/1501/latest.jpg") +
               R"(","imageFilename":"latest.jpg","imageDatetime":"2026-12-15T05:58:01Z"}]})");
  faa.file("/api/cameras/1502/images/last/1", R"({"success":true,"payload":[]})");
  faa.file("/api/cameras/1503/images/last/1", "<html>Bad gateway</html>");
  faa.file("/api/cameras/1504/images/last/1", R"({"payload":[{"imageUri":"file:///etc/shadow"}]})");
  faa.route("GET", "/api/cameras/1505/images/last/1", [](const FixtureRequest&) {
    return FixtureResponse{503, {}, ""};
  });

  // Captures from information level up, since the messages checked below are logged at that level.
  test_support::LogCapture logs("info");
  // With no address given, the task looks one up by camera number and then downloads the picture
  // it names.
  gustline::run_webcam_image_task(reply, faa_client, "cam:1501", std::nullopt, 1501);
  auto m = channel->try_recv();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->key, "cam:1501");
  EXPECT_EQ(m->image.width, 16u);
  const auto lookup = faa.requests()[0];
  EXPECT_EQ(lookup.header("referer"), std::string(dezova::service::kWeatherCamsSite));
  EXPECT_EQ(lookup.header("accept"), "application/json");
  EXPECT_EQ(lookup.header("user-agent"), std::string(dezova::kWeatherUserAgent));

  for (std::uint64_t camera : {1502u, 1503u, 1504u})
    gustline::run_webcam_image_task(reply, faa_client, "cam:" + std::to_string(camera), std::nullopt, camera);
  gustline::run_webcam_image_task(reply, faa_client, "cam:1505", std::nullopt, 1505);
  // Each sends its key's reason instead of a picture.
  for (const char* key : {"cam:1502", "cam:1503", "cam:1504", "cam:1505"}) {
    // Messages come out in the order the tasks ran, which is the order of the keys.
    m = channel->try_recv();
    ASSERT_TRUE(m) << key;
    EXPECT_EQ(m->key, key);
    ASSERT_TRUE(m->failure) << key;
    EXPECT_TRUE(m->image.pixels.empty()) << key;
    // A look-up that fails with a status passes that status on. An empty list, a page that is not
    // JSON and a file address all count as no recent image.
    if (m->key == "cam:1505")
      EXPECT_TRUE(m->failure->starts_with("HTTP status server error (503")) << *m->failure;
    else
      EXPECT_EQ(*m->failure, "the camera has no recent image");
  }
  EXPECT_FALSE(channel->try_recv());
  // No recent image is news, not a fault: information level.
  for (const char* text : {"camera 1502 has no recent image", "camera 1503 has no recent image",
                           "camera 1504 has no recent image"}) {
    EXPECT_EQ(logs.count(text), 1u) << text;
    for (const auto& line : logs.lines())
      if (line.find(text) != std::string::npos) {
        EXPECT_NE(line.find("INFO"), std::string::npos) << line;
      }
  }
  EXPECT_EQ(logs.count("webcam 1505 lookup failed: HTTP status server error (503"), 1u);

  // A known address skips the look-up.
  faa.clear_requests();
  gustline::run_webcam_image_task(reply, faa_client, "cam:7", url("/images/1501/latest.jpg"), 7);
  ASSERT_TRUE(channel->try_recv());
  // Camera 7 has no route on the look-up server, so the picture can only have come from the
  // address given.
  EXPECT_EQ(faa.request_count(), 0u);
}

}  // namespace
