/*
 * Writes alert lists to alerts-last.json in a temporary folder and reads them back, checking the
 * exact bytes, the expiry rules and the behaviour on damaged input. Two builders supply the
 * features, one with an alert and one without, and the fixture can plant a file body or make the
 * file look older. The reader takes the present time as an argument, so expiry can be tested at
 * fixed instants, while alerts without an expiry depend on the file's modification time. A body
 * that does not parse gives an empty list, and a write that fails must leave the earlier file in
 * place.
 */
#include "dezova/feeds/alerts/snapshot.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "base/fs.hpp"
#include "dezova/features/geo_feature_json.hpp"
#include "test-support/file_size_limit.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using dezova::GeoFeature;

// The parse result is dereferenced unchecked, so the text must be a valid RFC 3339 time.
base::UtcTime snapshot_at(const char* text) {
  return *base::parse_rfc3339_strict(text);
}

// The numbers chosen survive the trip through text: 1.75 has an exact binary form, so the float
// read back compares equal to the one written. The ring is closed, its last point repeating the
// first.
GeoFeature warning(std::string id, std::optional<base::UtcTime> expires) {
  GeoFeature f;
  f.rings = {{{-97.5, 35.2}, {-97.3, 35.4}, {-97.1, 35.3}, {-97.5, 35.2}}};
  f.fill = {255, 0, 0, 45};
  f.stroke = {255, 0, 0, 235};
  f.kind = dezova::FeatureKind::Warning;
  f.title = "Tornado Warning";
  f.detail = "Tornado Warning issued May 6";
  dezova::AlertInfo a;
  a.id = std::move(id);
  a.event = "Tornado Warning";
  a.expires = expires;
  a.max_hail_in = 1.75f;
  a.source = "Radar indicated";
  a.motion = dezova::StormMotion{224, 26, {{-97.43, 35.22}}};
  a.vtec = "/O.NEW.KOUN.TO.W.0042.240507T0232Z-240507T0315Z/";
  f.alert = std::move(a);
  return f;
}

// Has neither rings nor an alert and leaves the colours at their defaults, which the writer prints
// as an empty array, null and zeros.
GeoFeature outline() {
  GeoFeature f;
  f.kind = dezova::FeatureKind::WatchBox;
  f.title = "Watch 210";
  return f;
}

class AlertSnapshot : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  std::filesystem::path file() const { return dir.path() / "alerts-last.json"; }
  std::string text() const { return base::read_build_tree_file(file()).value_or("<none>"); }
  // A failed ASSERT_TRUE returns from this helper only; the calling test is marked as failed but
  // runs on.
  void plant(std::string_view body) { ASSERT_TRUE(base::write_file_atomic(file(), body)); }
  // Works from the file's present time, so calls add up: the lifetime less 1 minute, then 2
  // minutes more, makes the file 1 minute too old.
  void age_file(std::chrono::seconds by) {
    std::filesystem::last_write_time(file(), std::filesystem::last_write_time(file()) - by);
  }
};

TEST_F(AlertSnapshot, WrittenCompactInFieldOrderAndReadBack) {
  const base::UtcTime now = snapshot_at("2024-05-07T02:40:00Z");
  const std::vector<GeoFeature> list = {warning("urn:a", snapshot_at("2024-05-07T03:15:00Z")), outline(),
                                        warning("urn:b", std::nullopt)};
  // Neither folder level exists yet, so the writer has to create both; an empty list still
  // produces a file.
  dezova::write_alert_snapshot(dir.path() / "cache" / "deeper", {});
  EXPECT_EQ(base::read_build_tree_file(dir.path() / "cache" / "deeper" / "alerts-last.json").value_or(""),
            "[]");

  dezova::write_alert_snapshot(dir.path(), list);
  const std::string written = text();
  // Pins field order and number form: whole motion values keep a fraction (224.0), absent
  // optionals are written as null, and there is no white space between tokens.
  EXPECT_TRUE(written.starts_with(
      R"([{"rings":[[[-97.5,35.2],[-97.3,35.4],[-97.1,35.3],[-97.5,35.2]]],"fill":[255,0,0,45],)"
      R"("stroke":[255,0,0,235],"kind":"Warning","title":"Tornado Warning","detail":"Tornado Warning issued May 6",)"
      R"("alert":{"id":"urn:a","event":"Tornado Warning","headline":"","area":"","description":"","instruction":"",)"
      R"("expires":"2024-05-07T03:15:00Z","max_hail_in":1.75,"max_wind":null,"tornado_detection":null,)"
      R"("damage_threat":null,"source":"Radar indicated","motion":{"deg":224.0,"kt":26.0,"points":[[-97.43,35.22]]},)"
      R"("vtec":"/O.NEW.KOUN.TO.W.0042.240507T0232Z-240507T0315Z/"}},)"))
      << written;
  EXPECT_NE(
      written.find(
          R"(,{"rings":[],"fill":[0,0,0,0],"stroke":[0,0,0,0],"kind":"WatchBox","title":"Watch 210","detail":"","alert":null},)"),
      std::string::npos);
  EXPECT_NE(written.find(R"("expires":null)"), std::string::npos);
  EXPECT_TRUE(written.ends_with("}}]"));
  // At 02:40 urn:a still has 35 minutes left. urn:b has no expiry and stays because the file was
  // written just now, which is later than the 2024 instant passed in.
  EXPECT_EQ(dezova::read_alert_snapshot(dir.path(), now), list);

  // The same list twice gives the same bytes; no temporary file is left beside it.
  dezova::write_alert_snapshot(dir.path(), list);
  EXPECT_EQ(text(), written);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 2u);  // the snapshot and the "cache" folder
}

TEST_F(AlertSnapshot, ExpiredAlertsAreDroppedOnReading) {
  const base::UtcTime now = snapshot_at("2024-05-07T02:40:00Z");
  // The boundary is exclusive: an alert that expires exactly at the reading time is already gone,
  // one second later is kept, and the outline has no alert to expire.
  dezova::write_alert_snapshot(
      dir.path(), {warning("past", now - 1s), warning("now", now), outline(), warning("later", now + 1s)});
  const auto kept = dezova::read_alert_snapshot(dir.path(), now);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].title, "Watch 210");
  EXPECT_EQ(kept[1].alert->id, "later");
}

TEST_F(AlertSnapshot, AlertsWithoutExpiryLastOnlyWhileTheFileIsYoung) {
  // The real clock is needed here, because the age is measured against the modification time that
  // the file system gave the new file.
  const auto now = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  dezova::write_alert_snapshot(dir.path(), {warning("open", std::nullopt), outline()});
  EXPECT_EQ(dezova::read_alert_snapshot(dir.path(), now).size(), 2u);
  age_file(dezova::kNoExpiryAlertLifetime - 1min);
  EXPECT_EQ(dezova::read_alert_snapshot(dir.path(), now).size(), 2u);
  age_file(2min);
  const auto old = dezova::read_alert_snapshot(dir.path(), now);
  ASSERT_EQ(old.size(), 1u);  // an outline without alert stays however old
  EXPECT_FALSE(old[0].alert);
}

TEST_F(AlertSnapshot, AnythingThatDoesNotReadWholeGivesNothing) {
  const std::string good = dezova::geo_features_to_json({warning("a", std::nullopt)});
  std::string lower_kind = good;
  // The search text includes both quotes, 9 characters in all, so it finds the kind and not the
  // end of "Tornado Warning".
  lower_kind.replace(lower_kind.find("\"Warning\""), 9, "\"warning\"");
  // One bad element spoils the whole list: the fifth body joins a good feature and one with a
  // lower-case kind by stripping the outer brackets, and the good one is not returned either. The
  // last three bodies have a point with three coordinates, a colour value of 256 and a repeated
  // key.
  const std::string cases[] = {
      "",
      "{}",
      "[] x",
      good.substr(0, good.size() / 2),  // cut off by a crash
      "[" + good.substr(1, good.size() - 2) + "," + lower_kind.substr(1, lower_kind.size() - 2) + "]",
      R"([{"rings":[[[1,2,3]]],"fill":[0,0,0,0],"stroke":[0,0,0,0],"kind":"Outlook","title":"","detail":"","alert":null}])",
      R"([{"rings":[],"fill":[0,0,0,256],"stroke":[0,0,0,0],"kind":"Outlook","title":"","detail":"","alert":null}])",
      R"([{"rings":[],"rings":[],"fill":[0,0,0,0],"stroke":[0,0,0,0],"kind":"Outlook","title":"","detail":"","alert":null}])",
  };
  for (const auto& body : cases) {
    plant(body);
    // A new capture for each body keeps the count of 1 from including lines logged for earlier
    // bodies.
    test_support::LogCapture log("debug");
    EXPECT_TRUE(dezova::read_alert_snapshot(dir.path(), snapshot_at("2024-05-07T02:40:00Z")).empty()) << body;
    EXPECT_EQ(log.count("alert snapshot unreadable: "), 1u) << body;
  }
  // Having no file at all is an ordinary state, so it gives an empty list without the log line
  // that a damaged file causes.
  std::filesystem::remove(file());
  test_support::LogCapture log("debug");
  EXPECT_TRUE(dezova::read_alert_snapshot(dir.path(), snapshot_at("2024-05-07T02:40:00Z")).empty());
  EXPECT_EQ(log.count("alert snapshot"), 0u);
}

TEST_F(AlertSnapshot, MixedFormsOffsetsAndForeignKeysRead) {
  // Objects may have their keys in another order and carry unknown ones, and a feature or alert
  // may also be a plain array in field order. The alert array holds 13 values for 14 fields, so
  // the last, vtec, may be left out. 22:15 at -05:00 is 03:15 UTC on the next day.
  plant(
      R"( [ {"kind":"Outlook","title":"t","detail":"d","alert":null,"rings":[],"fill":[1,2,3,4],"stroke":[5,6,7,8],"later":{"x":[1]}},
    [[], [0,0,0,0], [0,0,0,0], "Warning", "w", "", ["id","Tornado Warning","","","","","2024-05-06T22:15:00-05:00",null,null,null,null,null,null]] ] )");
  const auto read = dezova::read_alert_snapshot(dir.path(), snapshot_at("2024-05-07T02:40:00Z"));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].fill, (dezova::Rgba{1, 2, 3, 4}));
  EXPECT_EQ(read[1].alert->expires, snapshot_at("2024-05-07T03:15:00Z"));
  // Writing again normalises the time: the offset form read above comes out in UTC with a Z.
  dezova::write_alert_snapshot(dir.path(), read);
  EXPECT_NE(text().find(R"("expires":"2024-05-07T03:15:00Z")"), std::string::npos);
}

TEST_F(AlertSnapshot, BadUtf8AndNonFiniteNumbersStillWriteAReadableFile) {
  auto f = warning("urn:\xff", std::nullopt);
  // The cut-off sequence e2 80 becomes one replacement character, while c0 and af, which cannot
  // form a character, become one each.
  f.detail = "Hail \xe2\x80 up to golf ball size \xc0\xaf";
  f.alert->max_hail_in = std::nanf("");
  // JSON has no NaN. A point with such a coordinate is left out, so the ring shrinks from four
  // points to three, whereas the hail size becomes null.
  f.rings[0][1].second = std::numeric_limits<double>::quiet_NaN();
  dezova::write_alert_snapshot(dir.path(), {f});
  const std::string written = text();
  EXPECT_NE(written.find(R"("detail":"Hail )"
                         "\xef\xbf\xbd"
                         R"( up to golf ball size )"
                         "\xef\xbf\xbd\xef\xbf\xbd\""),
            std::string::npos)
      << written;
  EXPECT_NE(written.find(R"("max_hail_in":null)"), std::string::npos);
  EXPECT_NE(written.find(R"("rings":[[[-97.5,35.2],[-97.1,35.3],[-97.5,35.2]]])"), std::string::npos);
  const auto back = dezova::geo_features_from_json(written);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ((*back)[0].alert->id, "urn:\xef\xbf\xbd");
}

TEST_F(AlertSnapshot, AWriteCutOffPartWayLeavesThePreviousSnapshot) {
  const std::vector<GeoFeature> before = {warning("first", std::nullopt)};
  dezova::write_alert_snapshot(dir.path(), before);
  const std::string previous = text();
  {
    // 64 bytes is far less than two warnings need, so the write fails midway. The inner block
    // confines the limit to this one call.
    test_support::FileSizeLimit limit(64);
    dezova::write_alert_snapshot(dir.path(), {warning("a", std::nullopt), warning("b", std::nullopt)});
  }
  EXPECT_EQ(text(), previous);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  // Only the earlier snapshot is in the folder, so the failed write has removed its partial
  // output.
  EXPECT_EQ(entries, 1u);
}

}  // namespace
