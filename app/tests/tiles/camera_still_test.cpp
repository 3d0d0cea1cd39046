// Camera stills fetched from a loopback server: decoded pictures reach the
// layer's channel, failures only the log.

#include "app/tiles/camera_still.hpp"

#include <gtest/gtest.h>

#include "app/icon/codec.hpp"
#include "base/http.hpp"
#include "test-support/client_options.hpp"
#include "test-support/http_server.hpp"
#include "tile_fixtures.hpp"

namespace gustline {
namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Serves two pictures and one page that is no picture, and gives each job the same channel and
// repaint counter, so a test can read both right after the fetch returns.
class CameraStills : public ::testing::Test {
 protected:
  void SetUp() override {
    // Six RGBA pixels in which red grows by 40 and alpha by 50 each time. The last is red 200,
    // alpha 250, so both stay within a byte, and the first is fully transparent.
    RgbaImage img{{}, 3, 2};
    for (int i = 0; i < 6; ++i)
      img.pixels.insert(img.pixels.end(), {std::uint8_t(40 * i), 20, 200, std::uint8_t(i * 50)});
    png = encode_image(img, ImageFormat::png).value();
    server.file("/cams/deck.png", png, {{"Content-Type", "image/png"}});
    server.file("/cams/road.jpg", tile_fixtures::encode_jpeg(16, 8, 10, 120, 230),
                {{"Content-Type", "image/jpeg"}});
    // HTML under a .jpg name, so that decoding has something to refuse.
    server.file("/cams/offline.jpg", "<html><body>Camera offline</body></html>",
                {{"Content-Type", "text/html"}});
  }
  // The callback captures the fixture and raises a plain int, so the job must not outlive the
  // test.
  CameraStillJob job(std::string path) {
    return CameraStillJob{tx, server.base_url() + path, client, [this] { ++repaints; }};
  }
  test_support::FixtureServer server;
  std::shared_ptr<const base::HttpClient> client =
      std::make_shared<const base::HttpClient>(test_support::rewritten_client_options({}, "shared/1"));
  std::shared_ptr<base::Channel<CameraStill>> tx = base::make_channel<CameraStill>();
  std::string png;
  int repaints = 0;
};

TEST_F(CameraStills, PicturesKeepTheirSizeAndTransparency) {
  fetch_camera_still(job("/cams/deck.png"));
  fetch_camera_still(job("/cams/road.jpg"));
  // An assertion, because the try_recv results below are dereferenced without a check.
  ASSERT_EQ(tx->size(), 2u);
  const CameraStill deck = *tx->try_recv();
  EXPECT_EQ(deck.url, server.base_url() + "/cams/deck.png");
  ASSERT_EQ(deck.image.width, 3u);
  ASSERT_EQ(deck.image.height, 2u);
  // Pixel 5 begins at byte 5 × 4 = 20, red first and alpha at offset 3. Colour multiplied by alpha
  // would read about 196 here instead of 200.
  EXPECT_EQ(deck.image.pixels[5 * 4 + 0], 200);
  EXPECT_EQ(deck.image.pixels[5 * 4 + 3], 250);  // straight alpha, as encoded
  EXPECT_EQ(deck.image.pixels[3], 0);
  const CameraStill road = *tx->try_recv();
  EXPECT_EQ(road.image.width, 16u);
  EXPECT_EQ(road.image.pixels[3], 255);  // JPEG: opaque
  // JPEG is lossy, so blue may differ a little from the 230 encoded.
  EXPECT_NEAR(road.image.pixels[2], 230, 3);
  EXPECT_EQ(repaints, 2);
  for (const auto& r : server.requests())
    EXPECT_TRUE(r.header("user-agent")->starts_with("Mozilla/5.0 (compatible; gustline/0.0; +"));
}

TEST_F(CameraStills, FailuresAreLoggedAndSendNothing) {
  tile_fixtures::LogCapture log("warn");
  fetch_camera_still(job("/cams/missing.jpg?token=SECRET"));
  fetch_camera_still(job("/cams/offline.jpg"));
  EXPECT_EQ(tx->size(), 0u);
  // A failed fetch asks for no repaint, as there is nothing new to draw.
  EXPECT_EQ(repaints, 0);
  const auto w = log.messages("WARN");
  ASSERT_EQ(w.size(), 2u);
  // The colon follows the path directly: the query string, which may hold a token, is cut from the
  // logged address.
  EXPECT_TRUE(w[0].starts_with("camera still " + server.base_url() + "/cams/missing.jpg: ")) << w[0];
  EXPECT_NE(w[0].find("404"), std::string::npos) << w[0];
  EXPECT_EQ(w[0].find("SECRET"), std::string::npos);
  EXPECT_TRUE(w[1].starts_with("camera still " + server.base_url() + "/cams/offline.jpg: ")) << w[1];
  // A receiver that is gone drops the still; the repaint is still asked.
  tx->close();
  fetch_camera_still(job("/cams/deck.png"));
  // The count was still 0 after the two failures, so this one comes from the fetch into the closed
  // channel.
  EXPECT_EQ(repaints, 1);
}

}  // namespace
}  // namespace gustline
