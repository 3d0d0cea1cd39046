/*
 * Checks how the text of a goto link becomes a GotoRequest, which extras it may carry and what
 * gets logged when something is wrong. The fixture diverts the log into a list and empties it
 * before each parse, so the warnings checked belong to the latest link alone. A link that can't be
 * used gives no request and one usage warning, while a bad extra field costs only a warning of its
 * own. The last test needs no fixture and looks at the environment variable.
 */
#include "app/links/deep_link.hpp"

#include "base/debug_text.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"

namespace {

using gustline::GotoRequest;
using gustline::ThresholdChange;

std::optional<gustline::SitePosition> sites(std::string_view id) {
  std::string u(id);
  // Through unsigned char, because std::toupper is undefined for negative values other than EOF.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (u == "KTLX") return gustline::SitePosition{-97.2778, 35.3331};
  return std::nullopt;
}

class DeepLink : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callback holds `this`, so TearDown has to replace it before the fixture is destroyed.
    base::set_log_output([this](std::string_view line) { warnings.emplace_back(line); });
  }
  void TearDown() override { base::set_log_output({}); }
  std::optional<GotoRequest> parse(std::string_view text) {
    warnings.clear();
    return gustline::parse_goto_link(text, sites);
  }
  // The message part of the only record.
  std::string only_warning() const {
    // A wrong count comes back as text, so the caller's failed comparison shows how many records
    // there were.
    if (warnings.size() != 1) return "records: " + std::to_string(warnings.size());
    const auto& w = warnings[0];
    const auto at = w.find("] ");
    // Skips the two characters of "] " and drops the record's last one: with `at` 10 and size 20,
    // characters 12 to 18 remain. A record without the WARN marker is returned whole and so fails
    // the comparison.
    return w.find(" WARN  gustline::app] ") == std::string::npos ? w : w.substr(at + 2, w.size() - at - 3);
  }
  std::vector<std::string> warnings;
};

constexpr std::string_view kUsage = "GUSTLINE_GOTO: want SITE[,lon,lat,zoom[,RFC3339|product|tilt]], got ";

TEST_F(DeepLink, SiteAlone) {
  for (const char* link : {"gustline://goto/KTLX", "gustline://goto/ktlx", "  ktlx\n", "KTLX"}) {
    const auto r = parse(link);
    ASSERT_TRUE(r) << link;
    EXPECT_EQ(r->site, "KTLX");
    EXPECT_EQ(r->lon, -97.2778);
    EXPECT_EQ(r->zoom, 8);
    EXPECT_FALSE(r->time);
    EXPECT_TRUE(warnings.empty());
  }
  // The prefix is matched by case, and a comma commits the link to a full view: one, two or three
  // fields after splitting are not enough.
  for (const char* bad : {"gustline://goto/KXXX", "GUSTLINE://GOTO/KTLX", "gustline://goto/KTLX,",
                          "KTLX,-97.3", "KTLX,-97.3,35.3", ""}) {
    EXPECT_FALSE(parse(bad)) << bad;
    EXPECT_EQ(only_warning(), std::string(kUsage) + base::debug_quoted(bad)) << bad;
  }
}

TEST_F(DeepLink, ViewWithExtras) {
  auto r = parse("gustline://goto/KTLX,-97.3,35.3,9,2013-05-20T20:00:00Z,vel,2,srv");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->site, "KTLX");
  EXPECT_EQ(r->lon, -97.3);
  EXPECT_EQ(r->lat, 35.3);
  EXPECT_EQ(r->zoom, 9);
  ASSERT_TRUE(r->time);
  EXPECT_EQ(base::format_rfc3339(*r->time), "2013-05-20T20:00:00Z");
  EXPECT_EQ(r->product, dezova::Moment::Velocity);
  EXPECT_EQ(r->tilt, 2u);
  EXPECT_TRUE(r->srv);
  EXPECT_TRUE(warnings.empty());

  // Encoded commas separate fields; the site is taken as written, even empty.
  r = parse("gustline://goto/ktlx%2C-97.3%2C35.3%2C9");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->site, "ktlx");
  // The two empty fields at the end are passed over without a warning.
  r = parse(",-97.3,35.3,9,,");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->site, "");
  EXPECT_TRUE(warnings.empty());

  r = parse("KTLX,-97.3,35.3,9,zdr,thr:1.5,bm:,CC,+3,2013-05-20 15:00:00-05:00");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->product, dezova::Moment::CorrelationCoefficient);  // the later product wins
  EXPECT_EQ(r->tilt, 3u);
  EXPECT_EQ(r->basemap, "");
  EXPECT_EQ(r->threshold, (ThresholdChange{ThresholdChange::Kind::on, 1.5f}));
  // 15:00 at five hours behind UTC is 20:00Z; a space may stand in for the T.
  EXPECT_EQ(base::format_rfc3339(*r->time), "2013-05-20T20:00:00Z");
  EXPECT_EQ(parse("KTLX,-97.3,35.3,9,thr:OFF")->threshold.kind, ThresholdChange::Kind::off);
}

TEST_F(DeepLink, BadExtrasAreSkippedWithAWarning) {
  auto r = parse("KTLX,-97.3,35.3,9,thr:20,thr:abc");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->threshold.kind, ThresholdChange::Kind::unchanged);  // the failed field cancels the first
  EXPECT_EQ(only_warning(), "goto: want thr:<number> or thr:off, got \"thr:abc\"");

  // The last value, about 1e20, exceeds 64 bits and must not wrap into a tilt. The `vel` before
  // each bad field still counts.
  for (const char* field : {"-7", "+", "-", "SRVX", "Bm:osm", "99999999999999999999"}) {
    r = parse(std::string("KTLX,-97.3,35.3,9,vel,") + field);
    ASSERT_TRUE(r) << field;
    EXPECT_EQ(r->product, dezova::Moment::Velocity);
    EXPECT_EQ(only_warning(), std::string("goto: ignoring unrecognized field ") + base::debug_quoted(field));
  }
  // Expected warnings are built with debug_quoted too, so its escaping is pinned here against a
  // literal.
  EXPECT_EQ(base::debug_quoted("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u{1}\"");
}

TEST_F(DeepLink, ViewNumbersMustBeFiniteAndOnTheMap) {
  // Stored, these would put the pane nowhere; the link is refused as a whole.
  for (const char* bad :
       {"KTLX,nan,35,9", "KTLX,-97,inf,9", "KTLX,-97,35,-inf", "KTLX,-97,35,NaN", "KTLX,181,35,9",
        "KTLX,-97,90.5,9", "KTLX,-97,35,1.9", "KTLX,-97,35,20.5", "KTLX,-97,35,1e308", "KTLX,x,35,9"}) {
    EXPECT_FALSE(parse(bad)) << bad;
    EXPECT_EQ(only_warning(), std::string(kUsage) + base::debug_quoted(bad)) << bad;
  }
  // The limits themselves are allowed: longitude ±180, latitude ±90, zoom 2 to 20.
  for (const char* good : {"KTLX,180,90,20", "KTLX,-180,-90,2"}) EXPECT_TRUE(parse(good)) << good;
  // A threshold that is not finite is no number either.
  auto r = parse("KTLX,-97,35,9,thr:nan");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->threshold.kind, ThresholdChange::Kind::unchanged);
  EXPECT_EQ(only_warning(), "goto: want thr:<number> or thr:off, got \"thr:nan\"");
}

TEST_F(DeepLink, DecodingAndTrimming) {
  // Bytes that are not UTF-8 after decoding become U+FFFD; Unicode spaces trim.
  auto r = parse("\xE3\x80\x80%FFsite,-97.3,35.3,9\xC2\xA0");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->site, "\xEF\xBF\xBDsite");
  r = parse("KTLX,%2D97.3,35.3,9,%ZZ");
  ASSERT_TRUE(r);
  // %2D is decoded to a minus sign before the number is read, whereas %ZZ, not being hex, stays as
  // written.
  EXPECT_EQ(r->lon, -97.3);
  EXPECT_EQ(only_warning(), "goto: ignoring unrecognized field \"%ZZ\"");
}

TEST(GotoEnv, SetsTheVariable) {
  gustline::set_goto_env("gustline://goto/KTLX");
  EXPECT_STREQ(std::getenv("GUSTLINE_GOTO"), "gustline://goto/KTLX");
  ::unsetenv("GUSTLINE_GOTO");
}

}  // namespace
