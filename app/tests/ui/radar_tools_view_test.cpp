// What the radar tool pages are given, read from the record without a
// window: each page only while its switch, section or flag says so, and
// the values it shows from the record's current state.

#include "app/ui/radar_tools/radar_tools_state.hpp"
#include "app/ui/radar_tools/radar_tools_view.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui/fake_ui_textures.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

// Exercises radar_tools_view by changing fields of a TestRecord, calling it, and comparing the
// returned pages with expected values. The first test runs a table of setups, each on a new
// record, and checks which pages come back; the second fills one record with distinct values and
// follows them into the pages. Pictures come from this helper's zero-filled image, uploaded
// through fake_ui_texture_upload, so the checks concern presence and size rather than pixels.
RgbaImage radar_view_image(std::uint32_t w, std::uint32_t h) {
  RgbaImage image;
  image.width = w;
  image.height = h;
  // Widening w first makes the whole product std::size_t arithmetic instead of 32-bit. At four
  // bytes a pixel, 300 by 120 gives 144000 bytes.
  image.pixels.assign(std::size_t(w) * h * 4, 0);
  return image;
}

TEST(RadarToolsView, EachPageIsGivenOnlyWhileItsRecordSaysSo) {
  struct Case {
    const char* what;
    std::function<void(App&)> set;
    // Each row's trailing booleans fill these in declaration order, so a reordering here must be
    // made in every row too. cappi_open and cappi are separate because an open slice without a
    // picture expects true, then false.
    bool wind_profile, cross_section, volume3d, cappi_open, cappi, layers;
  };
  const Case cases[] = {
      {"nothing open", [](App&) {}, false, false, false, false, false, false},
      {"the Hodo overlay on", [](App& a) { overlay_on(a.overlays, OverlayKind::Hodo) = true; }, true, false, false,
       false, false, false},
      {"a section without its picture yet",
       [](App& a) { a.ui->radar_tools->section.grid = std::make_shared<const dezova::CrossSection>(); }, false, false, false, false,
       false, false},
      {"a section with its picture",
       [](App& a) {
         // A default-constructed section is enough here: the page depends on grid and texture both
         // being set, and the row above sets the grid alone.
         a.ui->radar_tools->section.grid = std::make_shared<const dezova::CrossSection>();
         a.ui->radar_tools->section.texture = fake_ui_texture_upload("xsection", radar_view_image(300, 120));
       },
       false, true, false, false, false, false},
      {"the 3D view open", [](App& a) { a.ui->radar_tools->volume3d.open = true; }, false, false, true, false, false, false},
      {"the slice open without a picture: the notice", [](App& a) { a.ui->radar_tools->cappi.open = true; }, false, false,
       false, true, false, false},
      {"the slice open with a picture",
       [](App& a) {
         a.ui->radar_tools->cappi.open = true;
         a.ui->radar_tools->cappi.texture = fake_ui_texture_upload("cappi", radar_view_image(64, 64));
       },
       false, false, false, true, true, false},
      {"a slice picture kept while shut", [](App& a) { a.ui->radar_tools->cappi.texture = fake_ui_texture_upload("cappi", radar_view_image(8, 8)); },
       false, false, false, false, false, false},
      {"the Layer Manager open", [](App& a) { a.ui->radar_tools->layer_manager.open = true; }, false, false, false, false, false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new record per row keeps one setup's switches and textures from leaking into the next.
    TestRecord app({.panes = {"KLOT"}});
    c.set(app);
    const RadarToolsView view = radar_tools_view(app, app, app, app);
    EXPECT_EQ(view.wind_profile.has_value(), c.wind_profile);
    EXPECT_EQ(view.cross_section.has_value(), c.cross_section);
    EXPECT_EQ(view.volume3d.has_value(), c.volume3d);
    EXPECT_EQ(view.cappi_open, c.cappi_open);
    EXPECT_EQ(view.cappi.has_value(), c.cappi);
    EXPECT_EQ(view.layers.has_value(), c.layers);
  }
}

TEST(RadarToolsView, ThePagesShowTheRecordsValues) {
  TestRecord app({.panes = {"KLOT"}});
  overlay_on(app.overlays, OverlayKind::Hodo) = true;
  app.feeds.wind_profile_site = "KLOT";
  // The two profiles hold one level and two, so the size of newest tells which was picked: 2 means
  // the last pushed.
  app.feeds.wind_profiles.push_back({{dezova::level3::VwpLevel{}}, {}});
  app.feeds.wind_profiles.push_back({{dezova::level3::VwpLevel{}, dezova::level3::VwpLevel{}}, {}});
  app.feeds.wind_profile_error = "HTTP 503";
  // Made non-const, unlike in the table above, so its lengths can be filled in before it is stored
  // as the grid.
  auto section = std::make_shared<dezova::CrossSection>();
  section->length_km = 42;
  section->top_km = 18;
  app.ui->radar_tools->section.grid = section;
  app.ui->radar_tools->section.texture = fake_ui_texture_upload("xsection", radar_view_image(300, 120));
  app.ui->radar_tools->section.moment = 2;
  app.ui->radar_tools->volume3d.open = true;
  app.ui->radar_tools->volume3d.range = std::array<float, 2>{-10.0f, 70.0f};
  app.ui->radar_tools->cappi.open = true;
  app.ui->radar_tools->cappi.height = 5.5f;
  app.ui->radar_tools->cappi.texture = fake_ui_texture_upload("cappi", radar_view_image(64, 32));

  const RadarToolsView view = radar_tools_view(app, app, app, app);
  // ASSERT rather than EXPECT, since the lines after it dereference the optional.
  ASSERT_TRUE(view.wind_profile);
  EXPECT_EQ(view.wind_profile->site, "KLOT");
  EXPECT_EQ(view.wind_profile->newest.size(), 2u) << "the newest profile is the last one";
  EXPECT_EQ(view.wind_profile->columns.size(), 2u);
  EXPECT_EQ(view.wind_profile->error, "HTTP 503");
  ASSERT_TRUE(view.cross_section);
  EXPECT_EQ(view.cross_section->moment, 2);
  EXPECT_EQ(view.cross_section->header, xsection_header_text(42, 18));
  EXPECT_EQ(view.cross_section->picture.width, 300);
  ASSERT_TRUE(view.volume3d);
  // No upload has been set at this point, so the range alone is enough to count as a volume.
  EXPECT_TRUE(view.volume3d->has_volume);
  EXPECT_EQ(view.volume3d->value_range, (std::array<float, 2>{-10.0f, 70.0f}));
  ASSERT_TRUE(view.cappi);
  EXPECT_EQ(view.cappi->height_km, 5.5f);
  // The picture is 64 by 32, so a mix-up of width and height would show.
  EXPECT_EQ(view.cappi->picture.height, 32);

  // A build not yet painted gives its range before it is painted; none at all, no volume.
  app.ui->radar_tools->volume3d.upload = Volume3dBuilt{.upload = {}, .value_min = -30, .value_max = 75};
  // The range set earlier, -10 to 70, is still in place, so getting -30 to 75 shows that a waiting
  // build takes precedence over it.
  EXPECT_EQ(radar_tools_view(app, app, app, app).volume3d->value_range, (std::array<float, 2>{-30.0f, 75.0f}));
  app.ui->radar_tools->volume3d.upload.reset();
  // Both must go, as either one left behind gives a range. The view stays open, so the page itself
  // is still there to dereference.
  app.ui->radar_tools->volume3d.range.reset();
  EXPECT_FALSE(radar_tools_view(app, app, app, app).volume3d->has_volume);
}

}  // namespace
}  // namespace gustline
