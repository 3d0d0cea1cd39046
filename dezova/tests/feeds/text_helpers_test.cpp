/*
 * Checks small text helpers against tables of input and expected output. Radar moment names and
 * abbreviations go through pure functions, one of which also has a lower-level form that works on
 * caller-owned strings. The JSON helper is run on parsed documents, so a missing field, a wrong
 * type and a null object are covered together.
 */
#include "dezova/feeds/text_helpers.hpp"
#include "dezova/radar/moment.hpp"

#include <gtest/gtest.h>

namespace {

using dezova::Moment;

TEST(RadarMomentName, ShortNamesInAnyCase) {
  const std::pair<const char*, std::optional<Moment>> cases[] = {
      {"VEL", Moment::Velocity},
      {"Vel", Moment::Velocity},
      {"ref", Moment::Reflectivity},
      {"sw", Moment::SpectrumWidth},
      {"ZDR", Moment::DifferentialReflectivity},
      {"phi", Moment::DifferentialPhase},
      {"Kdp", Moment::SpecificDifferentialPhase},
      {"rho", Moment::CorrelationCoefficient},
      {"CC", Moment::CorrelationCoefficient},
      {"reflectivity", std::nullopt},
      {"r", std::nullopt},
      {"", std::nullopt},
      {"vel ", std::nullopt},
  };
  for (auto [text, want] : cases)
    EXPECT_EQ(dezova::parse_radar_moment_name(text), want) << "'" << text << "'";
}

// Words outside the table, such as HAIL and AT, pass through unchanged. A digit ends a word, so
// TSTM2 expands and keeps its 2.
TEST(SpeechAbbreviations, OnlyAllCapitalWordsOfTheTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"SVR TSTM 60 MPH", "severe thunderstorm 60 miles per hour"},
      {"HAIL 1 IN, AM", "HAIL 1 inch, A M"},
      {"in the area", "in the area"},
      {"Mph", "Mph"},
      {"TSTM2", "thunderstorm2"},
      {"MOVING NNE AT 35 KTS.", "MOVING north northeast AT 35 knots."},
      {"TSTMS", "thunderstorms"},
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(dezova::expand_abbreviations_in_text(in), out) << in;

  // The lower-level call appends the expansion to out and empties word, leaving it ready to
  // collect the next one.
  std::string word = "TOR", out = "x ";
  dezova::expand_text_abbreviations(word, out);
  EXPECT_EQ(out, "x tornado");
  EXPECT_TRUE(word.empty());
}

TEST(JsonHttpUrlField, TrimmedHttpTextsOnly) {
  const auto obj = base::json::parse_document(R"({
    "ok": "https://cams.example/1.jpg", "padded": "  http\u00a0", "ftp": "ftp://x/y",
    "num": 5, "short": "htt", "upper": "HTTP://x", "nested": {"a": 1}
  })").value();
  EXPECT_EQ(dezova::json_http_url_field(&obj, "ok"), "https://cams.example/1.jpg");
  // The no-break space is trimmed along with the plain ones, and a bare "http" is enough because
  // just the lower-case prefix is tested.
  EXPECT_EQ(dezova::json_http_url_field(&obj, "padded"), "http");
  for (const char* none : {"ftp", "num", "short", "upper", "nested", "missing"})
    EXPECT_FALSE(dezova::json_http_url_field(&obj, none)) << none;
  const auto arr = base::json::parse_document(R"(["http://x"])").value();
  EXPECT_FALSE(dezova::json_http_url_field(&arr, "0"));
  // A null object is treated like a missing field.
  EXPECT_FALSE(dezova::json_http_url_field(static_cast<const base::json::Value*>(nullptr), "ok"));
}

}  // namespace
