// The "Feature Details" window: its view of the record's picture, what the
// body shows in the headless harness for a detail with and without picture
// and link, the link button's address, and the apply step that opens only
// web addresses and clears the record on close.

#include "app/ui/feature_details/feature_details_apply.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/tests/actions/recording_host.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui/fake_ui_textures.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/feature_details/feature_details_state.hpp"
#include "app/ui/ui_state.hpp"

namespace {

using namespace gustline;

FeatureDetail details_of_discussion() {
  FeatureDetail d;
  d.title = "Mesoscale Discussion 2345 %n";
  d.text = "Mesoscale Discussion #2345\n\nhttps://www.spc.noaa.gov/products/md/md2345.html";
  d.colour = {255, 140, 0, 235};
  return d;
}

TEST(FeatureDetails, PictureLineAndLinkOnlyWhenTheDetailHasThem) {
  test_support::UiHarness ui;
  FeatureDetail detail = details_of_discussion();
  FeatureDetailsOutcome last;
  const auto draw = [&] { last = show_feature_details(detail, std::nullopt, {100, 100}); };
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_TRUE(ui.find(kFeatureDetailsWindow, detail.title));
  EXPECT_TRUE(ui.find(kFeatureDetailsWindow, detail.text));
  EXPECT_TRUE(ui.find(kFeatureDetailsWindow, "detail swatch"));
  EXPECT_FALSE(ui.find("loading image…"));
  EXPECT_FALSE(ui.find("Open in browser"));

  detail.image_url = "https://www.spc.noaa.gov/products/md/mcd2345.png";
  detail.link = std::pair<std::string, std::string>{"Open MD ##2345", "https://www.spc.noaa.gov/products/md/md2345.html"};
  ui.frame(draw);
  ui.frame(draw);
  EXPECT_TRUE(ui.find(kFeatureDetailsWindow, "loading image…"));
  // A label from outside keeps its text, without the "##" that would change its id.
  EXPECT_TRUE(ui.find(kFeatureDetailsWindow, "Open MD 2345"));
}

TEST(FeatureDetails, TheLinkButtonHandsItsAddressOnAndTheApplyOpensOnlyWebAddresses) {
  test_support::UiHarness ui;
  FeatureDetail detail = details_of_discussion();
  detail.link = std::pair<std::string, std::string>{"Open in browser", "https://www.spc.noaa.gov/products/md/md2345.html"};
  std::vector<FeatureDetailsOutcome> outcomes;
  const auto draw = [&] { outcomes.push_back(show_feature_details(detail, std::nullopt, {50, 50})); };
  ui.frame(draw);
  outcomes.clear();
  ASSERT_TRUE(ui.click("Open in browser", draw));
  const auto opened = std::find_if(outcomes.begin(), outcomes.end(),
                                   [](const FeatureDetailsOutcome& o) { return o.open_address.has_value(); });
  ASSERT_NE(opened, outcomes.end());
  EXPECT_EQ(*opened->open_address, "https://www.spc.noaa.gov/products/md/md2345.html");
  EXPECT_FALSE(opened->closed);

  TestRecord app;
  app.ui->feature_details->card = detail;
  app.ui->popover_anchor = std::array<float, 2>{50, 50};
  RecordingActionHost host;
  struct Case {
    std::string address;
    bool opens;
  };
  const Case cases[] = {{"https://www.spc.noaa.gov/products/md/md2345.html", true},
                        {"http://example.org/cam.m3u8?token=a", true},
                        {"file:///etc/passwd", false},
                        {"javascript:alert(1)", false},
                        {"--help", false}};
  for (const auto& c : cases) {
    host.opened.clear();
    apply_feature_details_outcome(app, {false, c.address}, host);
    EXPECT_EQ(host.opened.size(), c.opens ? 1u : 0u) << c.address;
    EXPECT_TRUE(app.ui->feature_details->card);
  }
  apply_feature_details_outcome(app, {true, std::nullopt}, host);
  EXPECT_FALSE(app.ui->feature_details->card);
  EXPECT_FALSE(app.ui->popover_anchor);
}

// The view of the record: the card's picture once its texture came (its
// size, the texture's), the failure while none came, and the click it stands
// beside; nothing while no feature is clicked.
TEST(FeatureDetails, TheViewTakesTheCardsPictureOrWhyItWillNotCome) {
  TestRecord app;
  EXPECT_FALSE(feature_details_view(app, app));

  FeatureDetail detail = details_of_discussion();
  detail.image_key = "cam:102";
  app.ui->feature_details->card = detail;
  auto view = feature_details_view(app, app);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->detail.title, detail.title);
  EXPECT_FALSE(view->picture);
  EXPECT_FALSE(view->failure);
  EXPECT_EQ(view->anchor, (std::array<float, 2>{0, 0}));

  app.ui->popover_anchor = std::array<float, 2>{120, 80};
  app.feeds.picture_failures["cam:101"] = "HTTP 404";  // another card's
  app.feeds.picture_failures["cam:102"] = "HTTP 503 %s";
  view = feature_details_view(app, app);
  ASSERT_TRUE(view);
  EXPECT_EQ(view->failure, "HTTP 503 %s");
  EXPECT_FALSE(view->picture);
  EXPECT_EQ(view->anchor, (std::array<float, 2>{120, 80}));

  app.feeds.picture_textures["cam:102"] = fake_ui_texture_upload("cam:102", RgbaImage{{}, 320, 240});
  app.feeds.picture_textures["cam:101"] = fake_ui_texture_upload("cam:101", RgbaImage{{}, 64, 48});
  view = feature_details_view(app, app);
  ASSERT_TRUE(view && view->picture);
  EXPECT_EQ(view->picture->width, 320);
  EXPECT_EQ(view->picture->height, 240);

  detail.image_key.reset();  // a card without a picture looks up none
  app.ui->feature_details->card = detail;
  view = feature_details_view(app, app);
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->picture);
  EXPECT_FALSE(view->failure);
}

TEST(FeatureDetails, PicturesAreNeverEnlargedAndKeepTheirProportions) {
  struct Case {
    float available, width, height;
    std::array<float, 2> size;
  };
  const Case cases[] = {{540, 320, 240, {320, 240}},
                        {540, 1080, 720, {540, 360}},
                        {540, 0, 240, {0, 0}},
                        {0, 320, 240, {0, 0}}};
  for (const auto& c : cases) EXPECT_EQ(detail_picture_size(c.available, c.width, c.height), c.size) << c.width;
  EXPECT_EQ(strip_label_ids("KTLX ## cam###x"), "KTLX  cam#x");
}

// A spotter the map picked fills the details (UTC without a site in the
// active pane) and is taken; a second one replaces the first.
TEST(FeatureDetails, APickedSpotterBecomesTheDetailsAndASecondReplacesIt) {
  TestRecord app({.panes = {std::optional<std::string>{}}});
  dezova::Spotter first;
  first.name = "KT5ABC";
  first.detail = "Stream: https://stream.example.net/kt5abc";
  first.reported = std::chrono::sys_seconds{std::chrono::seconds{1716240900}};
  app.ui->feature_details->picked_spotter = first;
  take_picked_spotter(app, app, app);
  EXPECT_FALSE(app.ui->feature_details->picked_spotter);
  ASSERT_TRUE(app.ui->feature_details->card);
  EXPECT_EQ(app.ui->feature_details->card->title, "KT5ABC");
  EXPECT_TRUE(app.ui->feature_details->card->text.starts_with("2024-05-20 21:35Z\n"));
  ASSERT_TRUE(app.ui->feature_details->card->link);

  dezova::Spotter second = first;
  second.name = "W5XYZ";
  second.detail = "Mobile";
  app.ui->feature_details->picked_spotter = second;
  take_picked_spotter(app, app, app);
  EXPECT_EQ(app.ui->feature_details->card->title, "W5XYZ");
  EXPECT_FALSE(app.ui->feature_details->card->link);
  take_picked_spotter(app, app, app);  // nothing picked: the details stay
  EXPECT_EQ(app.ui->feature_details->card->title, "W5XYZ");
}

}  // namespace
