// The placefiles' icon sheets and symbols: one download per sheet URL over
// every layer, a failed sheet never asked again, an arrived sheet as a
// "pficon:" texture, and the symbols the panes draw (icon cells, labels,
// object offsets; an icon whose sheet has not arrived is left out).

#include "app/frame/placefile_items.hpp"

#include <gtest/gtest.h>

#include <set>

#include "app/frame/fetch_starts/placefile_layers.hpp"
#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"

namespace gustline {
namespace {

namespace ps = dezova::placefile_shape;

// Three items, one for each way a symbol comes about: an icon cut from sheet 1, a text with an
// offset from its anchor, and a place without a sheet reference, which is drawn as its label.
// Points are given longitude first.
dezova::Placefile symbols_placefile(const std::string& sheet) {
  dezova::Placefile p;
  p.title = "Spotters";
  // Cells are 16 by 16 pixels with the hot spot at (8, 15), near the middle of the bottom edge, so
  // the tip of the picture sits on the point.
  p.icon_files[1] = {sheet, 16, 16, 8, 15};
  dezova::PlacefileItem icon;
  icon.shape = ps::Icon{"hover", {-88.0, 41.6}, ps::IconRef{1, 6}, {255, 255, 255, 255}, 90};
  dezova::PlacefileItem text;
  text.anchor = dezova::GeoPoint{-87.5, 41.9};
  text.shape = ps::Text{"Chicago", "", {10, 4}, {255, 0, 0, 255}};
  dezova::PlacefileItem place;
  place.shape = ps::Icon{"Joliet", {-88.1, 41.5}, std::nullopt, {0, 255, 0, 200}, 0};
  p.items = {icon, text, place};
  return p;
}

// A record whose texture uploads are replaced by a list of names, so no graphics device is needed.
// The upload function keeps a pointer to this object, so it must stay where it was built: a copy
// would go on writing to the first one's list.
struct SymbolsRecord {
  // The view's centre x of 0.2559 is longitude 0.2559 * 360 - 180, about -87.9, which lies among
  // the items at -88.1 to -87.5, so they fall inside the visible map.
  TestRecord app{{.panes = {"KLOT"}, .view = {0.2559, 0.3725, 8}}};
  std::vector<std::string> uploaded;
  SymbolsRecord() {
    app.map_viewport_size = {800, 600};
    app.ui_textures = UiTextures([this](std::string name, const RgbaImage& image) {
      uploaded.push_back(name);
      return std::make_shared<const UiTexture>(UiTexture{name, {}, image.width, image.height});
    });
  }
  // Adds a placefile as settings entry and as loaded layer, under the same URL and with the same
  // switch, so the two sides agree as they would after a finished download. The opacity of 0.5 is
  // what halves the colours in the symbol test.
  void add(const std::string& url, const std::string& sheet, bool enabled = true) {
    app.settings.placefiles.push_back({url, enabled, 0.5f});
    PlacefileLayer layer;
    layer.key = url;
    layer.enabled = enabled;
    layer.loaded = true;
    layer.payload = std::make_shared<const dezova::Placefile>(symbols_placefile(sheet));
    app.feeds.placefile_layers.push_back(std::move(layer));
  }
};

// Each step returns the sheet URLs to download now and notes them as asked for. The note is an
// entry with a null texture, so a failed download looks the same as a running one and is not
// repeated.
TEST(PlacefileIcons, OneDownloadPerSheetAndAFailedSheetIsNotAskedAgain) {
  SymbolsRecord r;
  r.add("https://a.example/pf.txt", "https://icons.example/spotter.png");
  r.add("https://b.example/pf.txt", "https://icons.example/spotter.png");
  r.add("https://c.example/pf.txt", "https://icons.example/off.png", false);
  EXPECT_EQ(placefile_icon_step(r.app, r.app, r.app),
            (std::vector<std::string>{"https://icons.example/spotter.png"}))
      << "two layers share one sheet; a switched-off layer asks for none";
  // The download failed: nothing arrives, the entry stays pending.
  EXPECT_TRUE(placefile_icon_step(r.app, r.app, r.app).empty());
  ASSERT_TRUE(r.app.placefile_icons.icons.contains("https://icons.example/spotter.png"));
  EXPECT_FALSE(r.app.placefile_icons.icons.at("https://icons.example/spotter.png"));

  // Stands in for the download's end: 64 by 32 pixels at four bytes each. The next step uploads it
  // and fills the entry that was pending.
  r.app.placefile_icons.results->send(
      {"https://icons.example/spotter.png", {std::vector<std::uint8_t>(64 * 32 * 4), 64, 32}});
  EXPECT_TRUE(placefile_icon_step(r.app, r.app, r.app).empty());
  EXPECT_EQ(r.uploaded, (std::vector<std::string>{"pficon:https://icons.example/spotter.png"}));
  EXPECT_TRUE(r.app.placefile_icons.icons.at("https://icons.example/spotter.png"));
}

// The cursor is passed by reference and moves on with each call, so the calls together walk the
// table once: a.png, past b.png to c.png, then nothing. The table must not lose entries between
// calls, as the cursor points into it.
TEST(PlacefileIcons, PendingSheetsOfOneTableInOrderSkippingWhatWasAskedFor) {
  std::map<std::uint32_t, dezova::IconFile> table{{1, {"a.png"}}, {2, {"b.png"}}, {3, {"c.png"}}};
  const std::set<std::string> requested{"b.png"};
  auto cursor = table.cbegin();
  EXPECT_EQ(next_pending_icon_file(requested, cursor, table.cend()), std::optional<std::string>("a.png"));
  EXPECT_EQ(next_pending_icon_file(requested, cursor, table.cend()), std::optional<std::string>("c.png"));
  EXPECT_EQ(next_pending_icon_file(requested, cursor, table.cend()), std::nullopt);
}

TEST(PlacefileSymbols, IconsCutFromTheirSheetLabelsAndObjectOffsets) {
  SymbolsRecord r;
  r.add("https://a.example/pf.txt", "https://icons.example/spotter.png");
  const base::UtcTime now{};
  // The sheet has not arrived: the icon is left out, the labels show.
  auto symbols =
      placefile_symbols(r.app, r.app, collect_visible_placefile_items(r.app, r.app, r.app, r.app, now));
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[0].text, "Chicago");
  EXPECT_DOUBLE_EQ(symbols[0].lon, -87.5);
  EXPECT_FLOAT_EQ(symbols[0].dx, 10);
  EXPECT_FLOAT_EQ(symbols[0].dy, -4) << "an object's offset grows north, the screen's south";
  // The placefile's opacity applies to alpha alone: 255 * 0.5 is 127.5, rounded to 128.
  EXPECT_EQ(symbols[0].colour, (dezova::Rgba{255, 0, 0, 128})) << "at the placefile's opacity";
  EXPECT_EQ(symbols[1].text, "Joliet");

  // A 64 x 32 sheet of 16 x 16 cells: icon 6 is the second of the second row.
  r.app.placefile_icons.icons["https://icons.example/spotter.png"] =
      std::make_shared<const UiTexture>(UiTexture{"pficon:x", {}, 64, 32});
  // Gathered anew after the texture is in place: the icon now appears, first, because symbols keep
  // the placefile's order.
  symbols = placefile_symbols(r.app, r.app, collect_visible_placefile_items(r.app, r.app, r.app, r.app, now));
  ASSERT_EQ(symbols.size(), 3u);
  const PlacefileSymbol& icon = symbols[0];
  ASSERT_TRUE(icon.texture);
  // Icons count from 1 along the rows. A sheet 64 wide has 4 cells to a row, so icon 6 is column
  // 1, row 1 counted from 0: u runs from 16/64 to 32/64 and v from 16/32 to 32/32.
  EXPECT_EQ(icon.uv, (std::array<float, 4>{0.25f, 0.5f, 0.5f, 1.0f}));
  EXPECT_FLOAT_EQ(icon.hot_x, 8);
  EXPECT_FLOAT_EQ(icon.hot_y, 15);
  EXPECT_FLOAT_EQ(icon.angle, 90);
  EXPECT_DOUBLE_EQ(icon.lat, 41.6);
}

}  // namespace
}  // namespace gustline
