/*
 * Checks the placefile parser from its small helpers up to a complete storm overlay. Most tests
 * pass a short text to parse_placefile() and look at the resulting items, whose shape is a variant
 * read through shape<S>(). The parser reports no errors: a damaged line or block adds nothing or
 * falls back to a default, so the tests count items as well as compare them. Colour, threshold and
 * a pending time range are state that earlier lines set for later items, so the order of lines in
 * a test text matters. The text gives latitude first, while stored points hold longitude first.
 */
#include "dezova/features/placefile.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "base/fs.hpp"
#include "test-support/data.hpp"

namespace {

using namespace dezova;
namespace ps = dezova::placefile_shape;

// Gives the item's shape as S, or throws if the variant holds another kind, which gtest reports as
// a failure of the running test. The reference points into the item, so it is valid only while the
// placefile that owns the item lives and is not assigned anew.
template <class S>
const S& shape(const PlacefileItem& item) {
  const S* s = std::get_if<S>(&item.shape);
  if (!s) throw std::runtime_error("item has another shape");
  return *s;
}

TEST(PlacefileHelpers, Colours) {
  struct Case {
    std::string_view text;
    Rgba want;
  };
  // Missing components default to 255, and values are cut to whole numbers and held to 0..255, so
  // 300, -5, 10.9 gives 255, 0, 10. Words that are not numbers are skipped, but "nan" counts as a
  // number and becomes 0. Runs of separators count as one, and a fifth value is ignored.
  for (const auto& c : std::vector<Case>{{"255 0 0", {255, 0, 0, 255}},
                                         {"200", {200, 255, 255, 255}},
                                         {"300, -5, 10.9", {255, 0, 10, 255}},
                                         {"", {255, 255, 255, 255}},
                                         {"1 2 3 4 5", {1, 2, 3, 4}},
                                         {"255 x 0 0", {255, 0, 0, 255}},
                                         {"nan 7", {0, 7, 255, 255}},
                                         {" 10 ,, 20 ", {10, 20, 255, 255}}})
    EXPECT_EQ(parse_placefile_color(c.text), c.want) << c.text;
}

TEST(PlacefileHelpers, PointsCommentsAndPieces) {
  // Latitude comes first in the text and longitude first in the point, so the two values change
  // places.
  EXPECT_EQ(parse_placefile_point("35.0, -97.5"), (PlacefilePoint{-97.5, 35.0}));
  EXPECT_EQ(parse_placefile_point(" 1e1 ,-2 , junk"), (PlacefilePoint{-2.0, 10.0}));
  EXPECT_FALSE(parse_placefile_point("35.0"));
  // A comma is required between the two values; a space will not do.
  EXPECT_FALSE(parse_placefile_point("35.0 -97.5"));
  EXPECT_FALSE(parse_placefile_point("north, -97"));

  // The semicolon inside the quotes is text, and only the one after them starts the comment.
  EXPECT_EQ(strip_placefile_comment("  Text: 1, 2, \"a;b\" ; note"), "Text: 1, 2, \"a;b\"");
  EXPECT_EQ(strip_placefile_comment("; whole line"), "");
  EXPECT_EQ(strip_placefile_comment("\xC2\xA0 x \xE3\x80\x80"), "x");  // no-break and ideographic spaces

  // Empty text gives one empty piece rather than none, and a comma at the end gives a last empty
  // piece.
  EXPECT_EQ(split_trimmed("", ','), (std::vector<std::string_view>{""}));
  EXPECT_EQ(split_trimmed(" a , b,", ','), (std::vector<std::string_view>{"a", "b", ""}));
  EXPECT_EQ(first_quoted_text("1, \"one\", \"two\""), "one");
  // A quote that is never closed yields no text at all, not the rest of the line.
  EXPECT_FALSE(first_quoted_text("1, \"open"));
}

TEST(PlacefileKeywords, TitleRefreshThresholdAndUnknownKeys) {
  // Keywords match in any case, the later title wins, refresh is counted in minutes (2 gives 120
  // seconds), and an end outside a block is ignored.
  auto p = parse_placefile(
      "TITLE: first\ntitle: second\nRefresh: 2\nColour: 0 0 0\nend: 5\nLine: 1\n1,2\n3,4\nEnd\n");
  EXPECT_EQ(p.title, "second");
  EXPECT_EQ(p.refresh_seconds, 120u);
  ASSERT_EQ(p.items.size(), 1u);
  EXPECT_EQ(shape<ps::Line>(p.items[0]).color, (Rgba{255, 255, 255, 255}));  // "colour" is no keyword

  // 71582789 minutes are 4294967340 seconds, more than 32 bits can hold, so the value stops at the
  // maximum instead of wrapping round to a tiny interval.
  EXPECT_EQ(parse_placefile("refresh: 71582789").refresh_seconds, 4294967295u);
  // An unreadable value does not keep the 120 seconds set before it but resets them to 0. The
  // threshold keyword differs, as shown below.
  EXPECT_EQ(parse_placefile("refresh: 2\nrefreshseconds: soon").refresh_seconds, 0u);
  EXPECT_EQ(parse_placefile("refreshseconds: +45").refresh_seconds, 45u);
  EXPECT_EQ(parse_placefile("refresh: -1").refresh_seconds, 0u);

  p = parse_placefile(
      "threshold: 20\nplace: 1,1,a\nthreshold: high\nplace: 2,2,b\nthreshold: ,50\nplace: 3,3,c\n");
  ASSERT_EQ(p.items.size(), 3u);
  EXPECT_EQ(p.items[0].threshold, 20.0f);
  EXPECT_EQ(p.items[1].threshold, 20.0f);  // unreadable: unchanged
  // The empty field before the comma is skipped, and 50 is the first value found.
  EXPECT_EQ(p.items[2].threshold, 50.0f);
  // 999 is the threshold of an item when no threshold line came before it.
  EXPECT_EQ(parse_placefile("place: 1,1").items.at(0).threshold, 999.0f);
}

TEST(PlacefileBlocks, LinesAndTheirEnds) {
  auto p = parse_placefile("Color: 10 20 30\nLine: 3, 0, \"x\"\n35.0, -97.5\nEnd:\n");
  EXPECT_TRUE(p.items.empty());  // one point
  p = parse_placefile("Color: 10 20 30\nLine: 3\n35.0, -97.5\n36, -98\nEND:\n");
  ASSERT_EQ(p.items.size(), 1u);
  const auto& line = shape<ps::Line>(p.items[0]);
  EXPECT_EQ(line.width, 3.0f);
  EXPECT_EQ(line.color, (Rgba{10, 20, 30, 255}));
  EXPECT_EQ(line.points, (std::vector<PlacefilePoint>{{-97.5, 35.0}, {-98, 36}}));
  // A line without a width is drawn with width 1. The placefile is a temporary that lives until
  // the end of this statement, so the width can be read through the reference.
  EXPECT_EQ(shape<ps::Line>(parse_placefile("line:\n1,1\n2,2\nend").items.at(0)).width, 1.0f);
  // "end :" does not end the block: the next lines still belong to it.
  p = parse_placefile("line: 1\n1,1\nend :\n2,2\nend\nplace: 5,5,x\n");
  ASSERT_EQ(p.items.size(), 2u);
  EXPECT_EQ(shape<ps::Line>(p.items[0]).points.size(), 2u);
  // No keyword is read inside a block; a block without end ends with the text.
  p = parse_placefile("line: 1\n1,1\ncolor: 0 0 0\n2,2");
  ASSERT_EQ(p.items.size(), 1u);
  // The colour line is taken for a point row and dropped as unreadable, leaving the two real
  // points.
  EXPECT_EQ(shape<ps::Line>(p.items[0]).points.size(), 2u);
}

TEST(PlacefileBlocks, PolygonRings) {
  // A blank line closes a ring, and a line holding just a comment is blank once the comment is
  // stripped. The last group, 5,5 and 6,6, is too short for a ring.
  auto p =
      parse_placefile("polygon:\n1,1\n1,2\n2,2\n\n\n; hole\n1.2,1.2\n1.2,1.4\n1.4,1.4\n\n5,5\n6,6\nend:\n");
  ASSERT_EQ(p.items.size(), 1u);
  const auto& poly = shape<ps::Polygon>(p.items[0]);
  ASSERT_EQ(poly.rings.size(), 2u);  // blank lines in a row make no empty ring; the 2-point group goes
  EXPECT_EQ(poly.rings[1], (std::vector<PlacefilePoint>{{1.2, 1.2}, {1.4, 1.2}, {1.4, 1.4}}));
  // Both groups have fewer than three points, and a polygon left without rings is not added.
  EXPECT_TRUE(parse_placefile("polygon:\n1,1\n2,2\n\n3,3\n4,4\nend\n").items.empty());
}

TEST(PlacefileBlocks, TriangleVertexColours) {
  auto p = parse_placefile(
      "color: 1 2 3\ntriangles:\n"
      "1,1, 255, 0, 0\n2,2,0,255,0\n3,3, 9 9 9\n4,4\n5,5\n6,6\n7,7\nend\n");
  ASSERT_EQ(p.items.size(), 1u);
  const auto& tri = shape<ps::Triangles>(p.items[0]);
  // Vertices count in threes. Seven rows make two triangles, and the seventh is dropped.
  ASSERT_EQ(tri.vertices.size(), 6u);
  EXPECT_EQ(tri.vertices[0].color, (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(tri.vertices[1].color, (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(tri.vertices[2].color, (Rgba{1, 2, 3, 255}));  // colour with spaces only: the current one
  EXPECT_TRUE(parse_placefile("triangles:\n1,1\n2,2\nend").items.empty());
}

TEST(PlacefileItems, TextIconAndPlace) {
  auto p = parse_placefile(
      "text: 35, -97, 1, \"Norman\"\n"
      "text: 35, -97, 1, \"Norman\", \"Hail 1.75\"\n"
      "text: 35, -97, 1, Norman\n"
      "text: 35, -97, 1, \"\"\n"
      "place: 36, -98, Moore\n"
      "icon: 36, -98, 45, 1, 3, \"Spotter\"\n"
      "icon: 36, -98, 45, -1, 3, \"x\"\n"
      "icon: 36, -98, 0, 1e12, 2.9\n");
  // Eight lines give six items, because a text needs a quoted label that is not empty: the third
  // and fourth lines add nothing.
  ASSERT_EQ(p.items.size(), 6u);
  EXPECT_EQ(shape<ps::Text>(p.items[0]), (ps::Text{"Norman", "", {-97, 35}, {255, 255, 255, 255}}));
  EXPECT_EQ(shape<ps::Text>(p.items[1]).hover, "Hail 1.75");
  // A place is stored as an icon shape with angle 0 and no icon reference. Its label is empty
  // because the name in the text is not quoted.
  const auto& place = shape<ps::Icon>(p.items[2]);
  EXPECT_EQ(place.label, "");
  EXPECT_EQ(place.angle, 0.0f);
  EXPECT_FALSE(place.icon);
  const auto& icon = shape<ps::Icon>(p.items[3]);
  EXPECT_EQ(icon.angle, 45.0f);
  EXPECT_EQ(icon.icon, (ps::IconRef{1, 3}));
  EXPECT_EQ(icon.label, "Spotter");
  // A negative file number costs the item its icon reference, but the item itself stays.
  EXPECT_FALSE(shape<ps::Icon>(p.items[4]).icon);
  // A file number of 1e12 is held to the 32-bit maximum, and icon 2.9 is cut to 2.
  EXPECT_EQ(shape<ps::Icon>(p.items[5]).icon, (ps::IconRef{4294967295u, 2}));
}

TEST(PlacefileItems, IconFiles) {
  auto p = parse_placefile(
      "iconfile: 1, 32, 32, 16, 16, \"./icons.png\"\n"
      "iconfile: 2, 0, 32, 16, 16, b.png\n"
      "iconfile: 3, 32, 32, 16, 16\n"
      "iconfile: 4, 8, 8, x, y, \"a , b.png\"\n"
      "iconfile: 1, 64, 64, 0, 0, c.png\n");
  // Sheet 2 has zero width and sheet 3 no file name, so both are refused. Sheet 1 is defined twice
  // but takes one entry.
  ASSERT_EQ(p.icon_files.size(), 2u);
  EXPECT_EQ(p.icon_files.at(1), (IconFile{"c.png", 64, 64, 0, 0}));  // the later definition wins
  // The name is put together again from trimmed pieces, so the spaces around its comma are lost.
  // The unreadable hot spot values become 0.
  EXPECT_EQ(p.icon_files.at(4), (IconFile{"a,b.png", 8, 8, 0, 0}));
  p = parse_placefile("iconfile: 1, 32, 32, 16, 16, \"./icons.png\"\n");
  EXPECT_EQ(p.icon_files.at(1), (IconFile{"./icons.png", 32, 32, 16, 16}));
}

TEST(PlacefileItems, TimeRangesAttachToTheNextItemOnly) {
  auto p = parse_placefile(
      "timerange: 2024-05-06T22:00:00Z 2024-05-06T23:00:00-01:00\n"
      "text: 1, 1, no label\n"
      "text: x, 1, \"bad point\"\n"
      "color: 1 1 1\n"
      "text: 1, 1, \"first\"\n"
      "text: 1, 1, \"second\"\n"
      "timerange: 2024-05-06T22:00:00 2024-05-06T23:00:00\n"
      "text: 1, 1, \"third\"\n"
      "timerange: 2024-05-06t22:00:00.5z 2024-05-06T23:00:00Z\n"
      "line: 1\nend\n"
      "text: 1, 1, \"fourth\"\n"
      "timerange: 2024-05-06T22:00:00Z 2024-05-06T23:00:00Z\n"
      "place: 1, 1, x\n"
      "text: 1, 1, \"fifth\"\n");
  // The items are the five texts "first" to "fifth" with the place before the last. The text
  // without a quoted label and the one with a bad point are not added, and they leave the pending
  // range for "first".
  ASSERT_EQ(p.items.size(), 6u);
  using namespace std::chrono;
  const auto day = sys_days{2024y / May / 6};
  ASSERT_TRUE(p.items[0].time_range);
  EXPECT_EQ(p.items[0].time_range->start, day + 22h);
  // 23:00 at one hour behind UTC is midnight UTC, 24 hours after the start of the day.
  EXPECT_EQ(p.items[0].time_range->end, day + 24h);  // converted to UTC
  EXPECT_FALSE(p.items[1].time_range);
  EXPECT_FALSE(p.items[2].time_range);  // no offset: cleared
  EXPECT_FALSE(p.items[3].time_range);  // taken by the empty line block
  EXPECT_TRUE(p.items[4].time_range);   // the place
  EXPECT_FALSE(p.items[5].time_range);
}

TEST(PlacefileObjects, AnchorsAndPixelOffsets) {
  auto p = parse_placefile(
      "color: 9 9 9\nthreshold: 10\n"
      "timerange: 2024-05-06T22:00:00Z 2024-05-06T23:00:00Z\n"
      "object: 35, -97\n"
      "  line: 2, 0\n  -10, 0\n  10, 0\n  end:\n"
      "  color: 1 2 3\n"
      "end:\n"
      "place: 1, 1, after\n");
  // The colour line between the two ends belongs to the object, and the second end closes it.
  ASSERT_EQ(p.items.size(), 2u);
  const auto& item = p.items[0];
  // The anchor is a place on the map and is stored longitude first, unlike the offsets inside the
  // object.
  EXPECT_EQ(item.anchor, (GeoPoint{-97, 35}));
  const auto& line = shape<ps::Line>(item);
  // Offsets inside an object keep the order of the text, x before y.
  EXPECT_EQ(line.points, (std::vector<PlacefilePoint>{{-10, 0}, {10, 0}}));
  // The object starts with default state: neither the outer colour 9 9 9 nor the outer threshold
  // of 10 reaches its items.
  EXPECT_EQ(line.color, (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(item.threshold, 999.0f);
  EXPECT_TRUE(item.time_range);                                        // the outer pending range
  EXPECT_EQ(shape<ps::Icon>(p.items[1]).color, (Rgba{9, 9, 9, 255}));  // inner colour does not leak
  EXPECT_FALSE(p.items[1].time_range);

  // An unreadable anchor consumes the block and clears the pending range;
  // "end :" ends an object block.
  p = parse_placefile(
      "timerange: 2024-05-06T22:00:00Z 2024-05-06T23:00:00Z\n"
      "object: far, away\n  place: 1, 1, x\nend :\nplace: 2, 2, y\n");
  ASSERT_EQ(p.items.size(), 1u);
  EXPECT_EQ(shape<ps::Icon>(p.items[0]).position, (PlacefilePoint{2, 2}));
  EXPECT_FALSE(p.items[0].time_range);

  // Nested: the outermost anchor, points exchanged twice.
  p = parse_placefile("object: 35, -97\nobject: 10, 20\nline: 1\n3, 4\n5, 6\nend\nend\nend\n");
  ASSERT_EQ(p.items.size(), 1u);
  EXPECT_EQ(p.items[0].anchor, (GeoPoint{-97, 35}));
  // The row 3, 4 is first read as a place and stored as {4, 3}. The inner object exchanges the
  // values to {3, 4}, and the outer one exchanges them back.
  EXPECT_EQ(shape<ps::Line>(p.items[0]).points, (std::vector<PlacefilePoint>{{4, 3}, {6, 5}}));
}

TEST(PlacefileHostile, DeepObjectNestingIsCutAndStaysLinear) {
  // 20000 nested objects around one place: the parser must neither recurse
  // that deep nor copy the block once per level.
  const int levels = 20000;
  std::string text;
  for (int i = 0; i < levels; ++i) text += "object: 35, -97\n";
  text += "place: 1, 2, deep\n";
  // There is one end for each object, so the place after them stands outside every block, provided
  // the parser still pairs the ends of the levels it cuts off.
  for (int i = 0; i < levels; ++i) text += "end\n";
  text += "place: 3, 4, after\n";
  auto p = parse_placefile(text);
  ASSERT_EQ(p.items.size(), 1u);  // the deep place is below the cap
  EXPECT_EQ(shape<ps::Icon>(p.items[0]).label, "");
  // The position tells which place survived: 3, 4 in the text is the one after the nesting, while
  // the deep one was 1, 2.
  EXPECT_EQ(shape<ps::Icon>(p.items[0]).position, (PlacefilePoint{4, 3}));

  // Within the cap the items come through.
  std::string shallow;
  // One level fewer than the cap, so the innermost place must still be read.
  for (int i = 0; i < kMaxPlacefileObjectDepth - 1; ++i) shallow += "object: 35, -97\n";
  shallow += "place: 1, 2, \"in\"\n";
  for (int i = 0; i < kMaxPlacefileObjectDepth - 1; ++i) shallow += "end\n";
  p = parse_placefile(shallow);
  ASSERT_EQ(p.items.size(), 1u);
  EXPECT_EQ(shape<ps::Icon>(p.items[0]).label, "in");
}

// Values no map can hold: a point past a pole or the antimeridian (a
// polygon through one filled a quarter of the view), a number too large or
// not a number, a line a billion pixels wide (the whole view in its colour).
// Each point is left out as an unreadable one is; the width is held to a
// line's. Inside an object the points are pixel offsets, not places.
TEST(PlacefileHostile, ImpossiblePlacesAndWidthsAreRefused) {
  // The polygon loses 95, -97 and 35, 200 and keeps three points, just enough for a ring. The line
  // loses its two middle rows and keeps two. The text, place and icon lie off the map, and the
  // object at latitude 95 takes its place down with it, which leaves three items.
  auto p = parse_placefile(
      "Polygon:\n35, -97\n95, -97\n35, 200\n36, -98\n35.5, -96\nEnd:\n"
      "Line: 3\n35, -97\n1e300, -1e300\nnan, 5\n-90, 180\nEnd:\n"
      "Text: 1e308, 1e308, 1, \"far\"\nPlace: inf, 0, x\nIcon: -91, 0, 0, 1, 1\n"
      "Object: 95, 0\nPlace: 1, 1, lost\nEnd:\n"
      "Object: 35, -97\nLine: 2\n-300, 0\n300, 0\nEnd:\nEnd:\n");
  ASSERT_EQ(p.items.size(), 3u);
  EXPECT_EQ(shape<ps::Polygon>(p.items[0]).rings.at(0),
            (std::vector<PlacefilePoint>{{-97, 35}, {-98, 36}, {-96, 35.5}}));
  // The limits themselves are allowed: latitude -90 and longitude 180 are kept.
  EXPECT_EQ(shape<ps::Line>(p.items[1]).points, (std::vector<PlacefilePoint>{{-97, 35}, {180, -90}}));
  // -300 would be refused as a latitude, but here it is a pixel offset, so the range check for
  // places must not apply.
  EXPECT_EQ(shape<ps::Line>(p.items[2]).points, (std::vector<PlacefilePoint>{{-300, 0}, {300, 0}}));
  EXPECT_EQ(p.items[2].anchor, (GeoPoint{-97, 35}));

  struct Width {
    const char* given;
    float drawn;
  };
  // Too large or infinite widths come down to the maximum. NaN, zero and negative widths get the
  // default of 1, and an ordinary width passes unchanged.
  for (const Width w : {Width{"1e9", kMaxPlacefileLineWidth}, Width{"inf", kMaxPlacefileLineWidth},
                        Width{"nan", 1.0f}, Width{"-5", 1.0f}, Width{"0", 1.0f}, Width{"4.5", 4.5f}}) {
    // Names the width text in any failure reported during this pass of the loop.
    SCOPED_TRACE(w.given);
    p = parse_placefile(std::string("Line: ") + w.given + ", 0\n35, -97\n36, -98\nEnd:\n");
    ASSERT_EQ(p.items.size(), 1u);
    EXPECT_EQ(shape<ps::Line>(p.items[0]).width, w.drawn);
  }
}

TEST(PlacefileRealistic, StormOverlay) {
  const auto text = base::read_build_tree_file(test_support::source_dir() /
                                               "dezova/tests/fixtures/storm-overlay-placefile.txt");
  ASSERT_TRUE(text) << text.error();
  const Placefile p = parse_placefile(*text);
  EXPECT_EQ(p.title, "OUN storm reports and warnings");
  EXPECT_EQ(p.refresh_seconds, 120u);
  ASSERT_EQ(p.icon_files.size(), 2u);  // the zero-width sheet is refused
  EXPECT_EQ(p.icon_files.at(2).file_name, "./icons/hail.png");

  // 60 reports (icon and text), 20 warnings, 10 tracks, 10 arrows of two
  // items each, 15 spotter places; every damaged line at the end adds nothing.
  std::size_t lines = 0, polygons = 0, texts = 0, triangles = 0, icons = 0, timed = 0, anchored = 0;
  for (const auto& item : p.items) {
    // Each bool adds 0 or 1, so the loop counts without branches.
    timed += item.time_range.has_value();
    anchored += item.anchor.has_value();
    // The lambda is instantiated for each kind of shape, and exactly one of the comparisons holds
    // for the kind in hand.
    std::visit(
        [&](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          lines += std::is_same_v<S, ps::Line>;
          polygons += std::is_same_v<S, ps::Polygon>;
          texts += std::is_same_v<S, ps::Text>;
          triangles += std::is_same_v<S, ps::Triangles>;
          icons += std::is_same_v<S, ps::Icon>;
        },
        item.shape);
  }
  // 60 reports with two items each, 20 warnings, 10 tracks, 10 arrows with two items each and 15
  // places: 120 + 20 + 10 + 20 + 15 = 185.
  EXPECT_EQ(p.items.size(), 185u);
  // The 10 tracks and the line in each of the 10 arrows.
  EXPECT_EQ(lines, 20u);
  EXPECT_EQ(polygons, 20u);
  EXPECT_EQ(texts, 60u);
  EXPECT_EQ(triangles, 10u);
  // One icon for each of the 60 reports and one for each of the 15 spotter places.
  EXPECT_EQ(icons, 75u);
  EXPECT_EQ(timed, 60u);  // each report's icon, never its text
  // Both items of every arrow carry the anchor of the object they came from.
  EXPECT_EQ(anchored, 20u);

  const auto& first_text = shape<ps::Text>(p.items[1]);
  EXPECT_EQ(first_text.hover, "Hail 1.0 in near Norman; reported by spotter");  // ';' inside quotes
  // Items keep the order of the file. The reports fill indexes 0 to 119, so 120 is the first
  // warning.
  const auto& warning = shape<ps::Polygon>(p.items[120]);
  ASSERT_EQ(warning.rings.size(), 2u);
  EXPECT_EQ(warning.rings[0].size(), 7u);
  EXPECT_EQ(warning.rings[1].size(), 4u);
  EXPECT_EQ(warning.color, (Rgba{255, 0, 0, 120}));
  EXPECT_EQ(shape<ps::Polygon>(p.items[121]).color, (Rgba{255, 165, 0, 140}));
  // Reports, warnings and tracks take indexes 0 to 149. The first arrow follows with its line at
  // 150 and its triangles at 151.
  const auto& arrow = shape<ps::Triangles>(p.items[151]);
  EXPECT_EQ(arrow.vertices[2].position, (PlacefilePoint{0, 30}));
  EXPECT_EQ(arrow.vertices[2].color, (Rgba{255, 255, 0, 255}));
}

}  // namespace
