#include "dezova/feeds/observations/station_json.hpp"

#include <gtest/gtest.h>

#include <string>

#include "dezova/feeds/aviation/aviation.hpp"
#include "dezova/feeds/river/river.hpp"

namespace {

namespace sj = dezova::station_json;

// Some services lead their JSON with a byte-order mark: the document after it
// is what they mean, and the readers of the station, observation and forecast
// replies take it as such.
TEST(StationJson, AByteOrderMarkBeforeTheDocumentIsPassedOver) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string gauges = R"({"gauges":[{"lid":"G1","latitude":35,"longitude":-97}]})";
  ASSERT_EQ(dezova::read_river_gauges(gauges).size(), 1u);
  const auto marked = dezova::read_river_gauges(mark + gauges);
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0].lid, "G1");

  const auto reports = dezova::read_pirep_reports(mark + R"([{"lat":35,"lon":-97,"acType":"B737"}])", {});
  ASSERT_TRUE(reports) << reports.error();
  ASSERT_EQ(reports->size(), 1u);
  EXPECT_EQ((*reports)[0].aircraft, "B737");

  // Only one mark, and only before the document.
  for (const std::string text : {mark + mark + "[]", "[]" + mark, " " + mark + "[]"}) {
    EXPECT_TRUE(sj::parse_value_or_null(text).is_null()) << text;
    EXPECT_FALSE(sj::parse_reply(text)) << text;
  }
}

TEST(StationJson, AReplyThatIsNoDocumentSaysWhereItBroke) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"<html>", "not valid JSON: expected value at line 1 column 1"},
      {"", "not valid JSON: EOF while parsing a value at line 1 column 0"},
      {"{\"a\":1} x", "not valid JSON: trailing characters at line 1 column 9"},
      {"[1,\n2", "not valid JSON: EOF while parsing a list at line 2 column 1"},
  };
  for (const auto& c : cases) {
    const auto r = sj::parse_reply(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
    EXPECT_TRUE(sj::parse_value_or_null(c.text).is_null()) << c.text;
  }
  // Nesting past the bound is refused as every JSON the program reads.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_FALSE(sj::parse_reply(deep));
  EXPECT_TRUE(sj::parse_value_or_null(deep).is_null());

  const auto ok = sj::parse_reply(" {\"a\":[1,\"b\"]}\n");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->dump(), R"({"a":[1,"b"]})");
}

}  // namespace
