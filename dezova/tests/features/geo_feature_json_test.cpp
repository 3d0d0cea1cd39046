/*
 * Checks the JSON form of map features in both directions, first the exact text the writer gives
 * and then what the reader accepts and refuses. sample() supplies a feature with a filled-in alert
 * for the round trip, while read_one() parses one feature from literal text and hands back either
 * the feature or the error as plain text. The refusal tests search that text for a fragment, so
 * they depend on the reader's wording but not on a complete message.
 */
#include "dezova/features/geo_feature_json.hpp"

#include <gtest/gtest.h>

namespace {

using dezova::AlertInfo;
using dezova::FeatureKind;
using dezova::GeoFeature;

// The feature is read first, and then the document must end. Text left over after a complete
// feature therefore fails just as a malformed feature does, and both kinds of error reach the
// caller as a string.
base::Result<GeoFeature> read_one(std::string_view text) {
  base::json::Reader r(text);
  auto f = dezova::read_geo_feature(r);
  if (f) {
    if (auto end = r.end_document(); !end) return base::fail(end.error().text());
    return std::move(*f);
  }
  return base::fail(f.error().text());
}

GeoFeature sample() {
  GeoFeature f;
  // The second ring has no points. It has to be written as [] and come back as an empty ring, not
  // vanish.
  f.rings = {{{-97.5, 35.2}, {-97.3, 35.4}, {-97.1, 35.3}}, {}};
  f.fill = {255, 0, 0, 64};
  f.stroke = {255, 0, 0, 255};
  f.kind = FeatureKind::TropicalCone;
  f.title = "Tornado Warning";
  f.detail = "line one\nline \"two\"";
  AlertInfo a;
  a.id = "urn:oid:1";
  a.event = "Tornado Warning";
  // The offset is five hours behind UTC, so 16:47 here is the 21:47Z expected in the written text.
  a.expires = base::parse_rfc3339_strict("2024-05-21T16:47:00-05:00").value();
  // 1.75 has an exact binary form, so neither the written digits nor the comparison after reading
  // back depends on rounding.
  a.max_hail_in = 1.75f;
  // max_wind and damage_threat are left unset around this field and must be written as null.
  a.tornado_detection = "OBSERVED";
  a.source = "";  // present but empty: not the same as absent
  a.motion = dezova::StormMotion{224.0f, 30.0f, {{-97.43, 35.22}}};
  a.vtec = "/O.NEW.KOUN.TO.W.0042.240507T0232Z-240507T0315Z/";
  f.alert = a;
  return f;
}

TEST(GeoFeatureJson, WritesKeysInFieldOrderAndReadsBack) {
  const std::vector<GeoFeature> list = {sample(), GeoFeature{}};
  const std::string text = dezova::geo_features_to_json(list);
  // Comparing a literal prefix fixes the order of the keys, which a comparison of parsed values
  // would not notice.
  EXPECT_TRUE(
      text.starts_with(R"([{"rings":[[[-97.5,35.2],[-97.3,35.4],[-97.1,35.3]],[]],"fill":[255,0,0,64],)"
                       R"("stroke":[255,0,0,255],"kind":"TropicalCone","title":"Tornado Warning",)"))
      << text;
  // The expected piece stops inside the vtec value, so only the start of that string is compared
  // here; the round trip below covers the rest.
  EXPECT_NE(
      text.find(R"("alert":{"id":"urn:oid:1","event":"Tornado Warning","headline":"","area":"",)"
                R"("description":"","instruction":"","expires":"2024-05-21T21:47:00Z","max_hail_in":1.75,)"
                R"("max_wind":null,"tornado_detection":"OBSERVED","damage_threat":null,"source":"",)"
                R"("motion":{"deg":224.0,"kt":30.0,"points":[[-97.43,35.22]]},"vtec":"/O.NEW)"),
      std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with(R"("kind":"Warning","title":"","detail":"","alert":null}])")) << text;
  auto back = dezova::geo_features_from_json(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, list);
}

TEST(GeoFeatureJson, ObjectFormRules) {
  // The fragment has no braces and no kind, so a case can put kind before or after it and add
  // further keys.
  const std::string base = R"("rings":[],"fill":[1,2,3,4],"stroke":[0,0,0,255],"title":"t","detail":"d")";
  // Keys in any order, unknown keys skipped, alert null or missing: no alert.
  for (std::string text : {"{" + base + R"(,"kind":"Watch","extra":{"x":[1]}})",
                           R"({"kind":"Watch",)" + base + R"(,"alert":null})"}) {
    auto f = read_one(text);
    ASSERT_TRUE(f) << text << ": " << f.error();
    EXPECT_EQ(f->kind, FeatureKind::Watch);
    EXPECT_FALSE(f->alert);
    EXPECT_TRUE(f->rings.empty());
  }
  struct Bad {
    std::string text;
    const char* error_part;
  } bad[] = {
      {"{" + base + R"(,"kind":"warning"})", "unknown variant `warning`"},
      {"{" + base + R"(,"kind":"Watch","title":"again"})", "duplicate field `title`"},
      {R"({"rings":[],"fill":[1,2,3,4],"stroke":[0,0,0,255],"kind":"Watch","title":"t"})",
       "missing field `detail`"},
      {R"({"rings":[],"fill":[1,2,3],"stroke":[0,0,0,255],"kind":"Watch","title":"t","detail":""})",
       "invalid length 3"},
      {R"({"rings":[],"fill":[1,2,3,4,5],"stroke":[0,0,0,255],"kind":"Watch","title":"t","detail":""})",
       "invalid length"},
      {R"({"rings":[],"fill":[1,2,3,256],"stroke":[0,0,0,255],"kind":"Watch","title":"t","detail":""})",
       "256"},
      {R"({"rings":[],"fill":[1,2,3,-1],"stroke":[0,0,0,255],"kind":"Watch","title":"t","detail":""})", "-1"},
      {R"({"rings":[[[1,2,3]]],"fill":[1,2,3,4],"stroke":[0,0,0,255],"kind":"Watch","title":"t","detail":""})",
       "trailing characters"},
  };
  for (const auto& b : bad) {
    auto f = read_one(b.text);
    ASSERT_FALSE(f) << b.text;
    EXPECT_NE(f.error().find(b.error_part), std::string::npos) << f.error();
    EXPECT_NE(f.error().find(" at line 1 column "), std::string::npos) << f.error();
  }
}

TEST(GeoFeatureJson, PositionalForms) {
  // Elements follow the order in which the writer puts its keys: seven up to expires, then hail,
  // wind, three nulls and motion as the thirteenth.
  const std::string alert13 =
      R"(["id","Severe Thunderstorm Warning","h","a","d","i","2024-05-21T16:47:00-05:00",)"
      R"(1,"60 MPH",null,null,null,[90,25.5,[[-97,35]]]])";
  auto f = read_one(R"([[[[0,0],[1,0],[1,1]]],[1,2,3,4],[5,6,7,8],"Sigmet","t","d",)" + alert13 + "]");
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(f->kind, FeatureKind::Sigmet);
  ASSERT_TRUE(f->alert);
  EXPECT_FALSE(f->alert->vtec);  // thirteen elements: vtec absent
  EXPECT_EQ(f->alert->max_hail_in, 1.0f);
  EXPECT_EQ(f->alert->max_wind, "60 MPH");
  EXPECT_EQ(base::format_rfc3339_precise(*f->alert->expires), "2024-05-21T21:47:00Z");
  EXPECT_EQ(f->alert->motion->points.size(), 1u);

  // Twelve elements end at source, so motion is missing. Only the last element, vtec, may be left
  // off; an earlier one needs an explicit null.
  const std::string alert12 = R"(["id","e","h","a","d","i",null,null,null,null,null,null])";
  auto short_alert = read_one(R"([[],[1,2,3,4],[5,6,7,8],"Sigmet","t","d",)" + alert12 + "]");
  ASSERT_FALSE(short_alert);
  EXPECT_NE(short_alert.error().find("invalid length 12"), std::string::npos) << short_alert.error();
  // The alert element may not be left off a positional feature either.
  auto six = read_one(R"([[],[1,2,3,4],[5,6,7,8],"Sigmet","t","d"])");
  ASSERT_FALSE(six);
  EXPECT_NE(six.error().find("invalid length 6"), std::string::npos) << six.error();
}

TEST(GeoFeatureJson, ExpiresMustBeAnRfc3339Time) {
  // The text stops right before the value of expires, and each case adds the value and closes both
  // objects. No alert key after expires is given, so the accepted case also shows that those may
  // be missing in object form.
  const std::string head =
      R"({"rings":[],"fill":[1,2,3,4],"stroke":[0,0,0,255],"kind":"Warning","title":"t",)"
      R"("detail":"d","alert":{"id":"","event":"","headline":"","area":"","description":"",)"
      R"("instruction":"","expires":)";
  EXPECT_TRUE(read_one(head + R"("2024-05-21T21:47:00.250Z"}})"));
  auto bad = read_one(head + R"("May 21"}})");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("invalid RFC 3339"), std::string::npos) << bad.error();
}

}  // namespace
