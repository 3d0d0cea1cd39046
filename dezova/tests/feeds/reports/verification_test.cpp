/*
 * Checks warning verification for one office from the JSON answer to the exported CSV.
 * read_warning_verification turns a body into VerificationStats, fetch_warning_verification does
 * the same through a request, and write_verification_csv prints the record as three blocks.
 * Office, start and end come from the caller; the figures, events and reports come from the body.
 * Reading forgives odd values inside the answer but insists on a stats block. Rounding belongs to
 * the CSV step, so the record keeps full precision.
 */
#include "dezova/feeds/reports/verification.hpp"

#include <gtest/gtest.h>

#include "dezova/tests/feeds/reports/report_services.hpp"

namespace {

using namespace std::chrono;
using dezova::VerificationStats;

base::UtcTime verification_at(const char* text) {
  return base::parse_rfc3339_strict(text).value();
}

const base::UtcTime kStart = verification_at("2013-05-20T00:00:00Z");
const base::UtcTime kEnd = verification_at("2013-05-21T00:00:00Z");

// The record of OUN's day with nothing in it.
VerificationStats verification_blank() {
  // These three fields are set from the caller's arguments, so even an answer with no figures
  // carries them.
  VerificationStats v;
  v.wfo = "OUN";
  v.start = kStart;
  v.end = kEnd;
  return v;
}

// Reads a body that is expected to succeed. A failure is recorded by EXPECT, and an empty record
// is returned so that the caller can go on without touching a missing value.
VerificationStats verification_read(const std::string& body) {
  auto r = dezova::read_warning_verification(body, "OUN", kStart, kEnd);
  EXPECT_TRUE(r) << r.error();
  return r ? *r : VerificationStats{};
}

TEST(WarningVerification, TheDayOfOneOffice) {
  const auto v = verification_read(report_test::fixture("reports/cow-oun-20130520.json"));
  EXPECT_EQ(v.wfo, "OUN");
  EXPECT_EQ(v.start, kStart);
  EXPECT_EQ(v.end, kEnd);
  // Exact comparison is intended: the figures are stored as read. The same 0.857142 becomes 0.8571
  // only in the CSV.
  EXPECT_EQ(v.pod, 0.857142);
  EXPECT_EQ(v.far, 0.25);
  EXPECT_EQ(v.csi, 0.5714285);
  EXPECT_EQ(v.avg_lead_min, 17.25);
  EXPECT_EQ(v.max_lead_min, 37);
  EXPECT_EQ(v.events_total, 4u);
  EXPECT_EQ(v.events_verified, 3u);
  EXPECT_EQ(v.reports_total, 5u);
  EXPECT_EQ(v.warned_reports, 4u);
  EXPECT_EQ(v.unwarned_reports, 1u);
  EXPECT_EQ(v.avg_size_km2, 1024.4);

  // By issue time; the three issued at 19:40 UTC (one written at -05:00) keep
  // the service's order. The warning without an expiry is left out.
  ASSERT_EQ(v.events.size(), 4u);
  // The last numbers are area, longitude and latitude, in that order; swapping the two coordinates
  // would still compile.
  EXPECT_EQ(v.events[0], (dezova::VerificationEvent{"OUN",
                                                    "TO",
                                                    20,
                                                    verification_at("2013-05-20T19:40:00Z"),
                                                    verification_at("2013-05-20T20:30:00Z"),
                                                    true,
                                                    16,
                                                    1150.55,
                                                    -97.51234,
                                                    35.33,
                                                    {"Cleveland", "McClain", "Oklahoma"}}));
  // "yes" is no verification, 125.0 no lead, a text no county list.
  EXPECT_EQ(v.events[1], (dezova::VerificationEvent{"OUN",
                                                    "TO",
                                                    21,
                                                    verification_at("2013-05-20T19:40:00Z"),
                                                    verification_at("2013-05-20T20:45:00Z"),
                                                    false,
                                                    std::nullopt,
                                                    900,
                                                    -96.9,
                                                    35.3,
                                                    {}}));
  EXPECT_EQ(v.events[2].eventid, 7u);
  EXPECT_EQ(v.events[2].lead_min, std::nullopt);
  EXPECT_EQ(v.events[3].eventid, 22u);
  EXPECT_EQ(v.events[3].counties, (std::vector<std::string>{"Oklahoma", "Lincoln"}));

  ASSERT_EQ(v.reports.size(), 5u);
  EXPECT_EQ(v.reports[0],
            (dezova::VerificationStormReport{verification_at("2013-05-20T19:56:00Z"), "TORNADO", "Newcastle",
                                             "McClain", 0.0, true, 16, -97.662, 35.25}));
  EXPECT_EQ(v.reports[1].city, "Moore, 2 SW");
  // Fractions of a second survive reading.
  EXPECT_EQ(v.reports[2].valid, verification_at("2013-05-20T20:20:00.250Z"));
  EXPECT_EQ(v.reports[2].magnitude, std::nullopt);  // a text is no magnitude
  // A negative lead is a real value and is kept, unlike an absent one, which is nullopt.
  EXPECT_EQ(v.reports[2].lead_min, -3);
  EXPECT_EQ(v.reports[3].city, "Meeker");
  EXPECT_EQ(v.reports[3].lead_min, std::nullopt);
  EXPECT_FALSE(v.reports[4].warned);
}

TEST(WarningVerification, NumbersAreClampedAndLeadsMustBeWholeNumbers) {
  // Counts are cut to a whole number and held within 0 to 4294967295: 12.9 gives 12, -3 gives 0
  // and 5000000000 gives the maximum. A number in quotes is text and counts as 0.
  const std::pair<const char*, std::uint32_t> totals[] = {{"-3", 0},    {"5000000000", 4294967295u},
                                                          {"12.9", 12}, {"4294967295", 4294967295u},
                                                          {"\"7\"", 0}, {"1e3", 1000}};
  for (auto [text, n] : totals)
    EXPECT_EQ(verification_read(std::string(R"({"stats":{"events_total":)") + text + "}}").events_total, n)
        << text;
  // The fraction is dropped towards zero, so -37.6 gives -37 and not -38. Values beyond 64 signed
  // bits stop at the nearest limit instead of wrapping.
  const std::pair<const char*, std::int64_t> maxima[] = {{"37.6", 37},
                                                         {"-37.6", -37},
                                                         {"1e300", INT64_MAX},
                                                         {"-1e300", INT64_MIN},
                                                         {"18446744073709551615", INT64_MAX}};
  for (auto [text, n] : maxima)
    EXPECT_EQ(verification_read(std::string(R"({"stats":{"max_leadtime[min]":)") + text + "}}").max_lead_min,
              n)
        << text;
  // Leads are stricter than the totals. 12.0 and 1e1 are whole in value but not written as
  // integers, so they give no lead. A number one above INT64_MAX is dropped too, not held at the
  // limit.
  const std::pair<const char*, std::optional<std::int64_t>> leads[] = {{"12", 12},
                                                                       {"-4", -4},
                                                                       {"12.0", std::nullopt},
                                                                       {"1e1", std::nullopt},
                                                                       {"null", std::nullopt},
                                                                       {"\"12\"", std::nullopt},
                                                                       {"9223372036854775807", INT64_MAX},
                                                                       {"9223372036854775808", std::nullopt}};
  for (auto [text, lead] : leads) {
    // Issue and expiry times are all an event needs to be listed; the office, county and position
    // fields are left out here.
    const auto v = verification_read(
        std::string(R"({"stats":{},"events":{"features":[{"properties":{)") +
        R"("issue":"2013-05-20T19:40:00Z","expire":"2013-05-20T20:40:00Z","lead0":)" + text + "}}]}}");
    // An unusable lead leaves only its own field empty, and the event stays in the list.
    ASSERT_EQ(v.events.size(), 1u) << text;
    EXPECT_EQ(v.events[0].lead_min, lead) << text;
  }
}

TEST(WarningVerification, TheStatsBlockDecides) {
  // Only "stats": null: everything zero, nothing listed, no error.
  EXPECT_EQ(verification_read(R"({"stats":null})"), verification_blank());
  // The key has to be present, but its type does not matter: an array gives zeros. Events and
  // reports of the wrong type are read as empty lists.
  EXPECT_EQ(verification_read(R"({"stats":[1,2],"events":"none","stormreports":{"features":{}}})"),
            verification_blank());
  // Valid JSON without the stats key is an error, also when the top level is an array or a text
  // instead of an object.
  for (const char* body : {R"({"events":{"features":[]}})", "[]", R"("stats")"}) {
    const auto r = dezova::read_warning_verification(body, "OUN", kStart, kEnd);
    ASSERT_FALSE(r) << body;
    EXPECT_EQ(r.error(), "verification response has no stats block");
  }
  // A body that is not JSON gets its own message, so the two failures can be told apart.
  const auto html = dezova::read_warning_verification("<html>Error</html>", "OUN", kStart, kEnd);
  ASSERT_FALSE(html);
  EXPECT_TRUE(html.error().starts_with("not valid JSON:")) << html.error();
}

struct VerificationService : report_test::Services, ::testing::Test {};

TEST_F(VerificationService, OneRequestWithRepeatedKeysAndZeroOffsetTimes) {
  // Only this path is answered, and the request count below shows that one call brings figures,
  // events and reports together.
  serve("/api/1/cow.json", 200, report_test::fixture("reports/cow-oun-20130520.json"));
  const auto r =
      dezova::fetch_warning_verification(client, "OUN", verification_at("2013-05-20T12:00:00.250Z"), kEnd);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->events.size(), 4u);
  ASSERT_EQ(server.request_count(), 1u);
  const auto req = server.requests()[0];
  // Several values for one filter are sent by repeating the key. The "+" of the offset has to be
  // %2B, because a bare plus in a query is commonly read as a space. The start keeps its .250
  // while the whole-second end shows no fraction.
  EXPECT_EQ(req.target,
            "/api/1/cow.json?wfo=OUN&phenomena=TO&phenomena=SV&lsrtype=TO&lsrtype=SV"
            "&begints=2013-05-20T12%3A00%3A00.250%2B00%3A00&endts=2013-05-21T00%3A00%3A00%2B00%3A00");
  EXPECT_EQ(req.header("user-agent"), std::string(dezova::kWeatherUserAgent));

  // The JSON body of a failed answer is not parsed; the status alone makes the error.
  serve("/api/1/cow.json", 404, R"({"detail":"Not Found"})");
  const auto missing = dezova::fetch_warning_verification(client, "OUN", kStart, kEnd);
  ASSERT_FALSE(missing);
  EXPECT_EQ(
      missing.error(),
      "HTTP status client error (404 Not Found) for url (https://mesonet.agron.iastate.edu/api/1/cow.json)");
}

TEST(VerificationCsv, ThreeBlocksWithEmptyCellsForWhatIsAbsent) {
  auto v = verification_read(report_test::fixture("reports/cow-oun-20130520.json"));
  // One microsecond past midnight, to show that the CSV writes as many fraction digits as the time
  // needs: six here, three for the report at .250, none for whole seconds.
  v.start = verification_at("2013-05-20T00:00:00.000001Z");
  // Rates and coordinates get four decimals, lead average and areas one. 17.25 lies exactly
  // halfway and comes out as 17.2. Magnitudes are printed without padding, as 0, 1.75 or 60. Flags
  // are 1 or 0, absent values are empty cells, and counties share one cell joined by semicolons,
  // so the column count stays fixed.
  EXPECT_EQ(
      dezova::write_verification_csv(v),
      "wfo,start,end,pod,far,csi,avg_lead_min,max_lead_min,events_total,events_verified,reports_total,"
      "warned_reports,unwarned_reports,avg_size_km2\n"
      "OUN,2013-05-20T00:00:00.000001+00:00,2013-05-21T00:00:00+00:00,0.8571,0.2500,0.5714,17.2,37,4,3,5,4,1,"
      "1024.4\n"
      "\n"
      "wfo,phenomena,eventid,issue,expire,verified,lead_min,area_km2,lon,lat,counties\n"
      "OUN,TO,20,2013-05-20T19:40:00+00:00,2013-05-20T20:30:00+00:00,1,16,1150.5,-97.5123,35.3300,"
      "Cleveland;McClain;Oklahoma\n"
      "OUN,TO,21,2013-05-20T19:40:00+00:00,2013-05-20T20:45:00+00:00,0,,900.0,-96.9000,35.3000,\n"
      "OUN,SV,7,2013-05-20T19:40:00+00:00,2013-05-20T20:15:00+00:00,0,,1234.7,-98.1000,34.9000,\n"
      "OUN,SV,22,2013-05-20T20:30:00+00:00,2013-05-20T21:15:00+00:00,1,12,812.3,-97.3012,35.5123,"
      "Oklahoma;Lincoln\n"
      "\n"
      "valid,kind,city,county,magnitude,warned,lead_min,lon,lat\n"
      "2013-05-20T19:56:00+00:00,TORNADO,Newcastle,McClain,0,1,16,-97.6620,35.2500\n"
      "2013-05-20T20:01:00+00:00,HAIL,\"Moore, 2 SW\",Cleveland,1.75,1,21,-97.4867,35.3390\n"
      "2013-05-20T20:20:00.250+00:00,HAIL,Shawnee,Pottawatomie,,1,-3,-96.9253,35.3273\n"
      "2013-05-20T20:40:00+00:00,HAIL,Meeker,Lincoln,1,1,,-96.9000,35.5000\n"
      "2013-05-20T21:30:00+00:00,TSTM WND GST,\"'=HYPERLINK(\"\"http://x\"\")\",Lincoln,60,0,,-96.8800,"
      "35.7000\n");

  // Nothing listed: the three headers and the summary, ending with the last header's line feed.
  const auto empty = dezova::write_verification_csv(verification_blank());
  EXPECT_TRUE(empty.ends_with("\n\nvalid,kind,city,county,magnitude,warned,lead_min,lon,lat\n")) << empty;
  // Six line feeds: summary header, summary row, blank line, event header, blank line and report
  // header.
  EXPECT_EQ(std::count(empty.begin(), empty.end(), '\n'), 6);
}

TEST(VerificationCsv, TextCellsCannotBreakTheTableOrRunAsFormulas) {
  VerificationStats v = verification_blank();
  // Text starting with "+", "-" or "@" gets an apostrophe in front so that a spreadsheet shows it
  // as text. The negative longitude is a number field and is written without one.
  v.reports.push_back({kStart, "+SUM(A1)", "-2+3", "@cmd", 0.75, false, std::nullopt, -97.51234, 35.0});
  // A line break, comma or quote puts the cell in quotes, with inner quotes doubled. This record
  // therefore spans two physical lines, and the CSV can't be split on line feeds alone.
  v.reports.push_back({kStart, "HAIL", "line\nbreak", "a \"b\"", std::nullopt, true, 5, 0, 0});
  // The counties are joined before the cell is examined. The cell starts with "Grady", so the "="
  // further in needs no apostrophe, and the comma in the last name is what brings the quotes.
  v.events.push_back({"OUN", "=1", 1, kStart, kEnd, true, -2, 0, 0, 0, {"Grady", "=Caddo", "Kiowa, OK"}});
  const auto csv = dezova::write_verification_csv(v);
  // The line feeds at both ends pin the match to one complete row, so extra or missing cells would
  // fail it. The lead of -2 stays a plain number.
  EXPECT_NE(csv.find("\nOUN,'=1,1,2013-05-20T00:00:00+00:00,2013-05-21T00:00:00+00:00,1,-2,0.0,0.0000,0.0000,"
                     "\"Grady;=Caddo;Kiowa, OK\"\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\n2013-05-20T00:00:00+00:00,'+SUM(A1),'-2+3,'@cmd,0.75,0,,-97.5123,35.0000\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\n2013-05-20T00:00:00+00:00,HAIL,\"line\nbreak\",\"a \"\"b\"\"\",,1,5,0.0000,0.0000\n"),
            std::string::npos)
      << csv;
}

}  // namespace
