/*
 * Checks the tornado database from CSV text to cached file. parse_spc_tornado_csv is lenient and
 * drops or defaults what it can't read, whereas check_tornado_csv is strict about the header and
 * the field count of the rows. load_tornado_database ties them to a cache file and a download: a
 * good cached copy is used without a request, and a bad one is replaced. The loading tests count
 * server requests to tell the two paths apart.
 */
#include "dezova/feeds/reports/tornado_database.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "base/fs.hpp"
#include "dezova/tests/feeds/reports/report_services.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using dezova::TornadoTrack;

// The header has 29 names, the count that check_tornado_csv holds the rows to.
constexpr const char* kHeader =
    "\"om\",\"yr\",\"mo\",\"dy\",\"date\",\"time\",\"tz\",\"st\",\"stf\",\"stn\",\"mag\",\"inj\",\"fat\","
    "\"loss\","
    "\"closs\",\"slat\",\"slon\",\"elat\",\"elon\",\"len\",\"wid\",\"ns\",\"sn\",\"sg\",\"f1\",\"f2\",\"f3\","
    "\"f4\","
    "\"fc\"\n";

// A row of the published layout with the fields the reader uses in their places.
std::string row(const std::string& yr, const std::string& mag, const std::string& slat,
                const std::string& slon, const std::string& elat = "0", const std::string& elon = "0",
                const std::string& mo = "5", const std::string& dy = "20") {
  // Also 29 fields. Counting from 0, the year is field 1, month 2, day 3, rating 10, and the start
  // and end coordinates 15 to 18. The date text stays 2013-05-20 whatever year is passed, so a
  // track's year can only have come from the yr field.
  return "1," + yr + "," + mo + "," + dy + ",\"2013-05-20\",\"14:56:00\",3,\"OK\",40,0," + mag +
         ",212,24,7,0," + slat + "," + slon + "," + elat + "," + elon + ",13.85,1900,1,1,1,87,0,0,0,0\n";
}

TEST(TornadoDatabaseCsv, RowsOfThePublishedLayout) {
  const std::string text =
      std::string(kHeader) + row("2013", "4", "35.3273", "-97.6549", "35.3461", "-97.4252") +  // a full track
      row(" 2013 ", "-9", "35.2", "-97.5", "0", "0", "13", "0") +  // no end; rating unknown
      row("20x3", "5", "0", "0") +                                 // no track at all
      row("1999", "6", "0", "-97.9", "35.2", "x") +                // one zero start is a start
      row("+1974", "-0", "34.9\r", "-98.1", "", "") +              // empty end cells
      "\n" +                                                       // an empty line
      row("2011", "", "35.1", "nan") +                             // unreadable start
      row("1950", "3", "abc", "-97") + "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18\n" +  // 18 fields
      "1,1960,4,30,\"1960-04-30\",\"a, b\",3,\"OK\",40,0,2,0,0,0,0,36.1,-95.9,0,0\n" +  // 19 fields, a quoted
                                                                                        // comma
      row("2024", "1", "35.5", "-97.5") + "\r";
  // Six tracks remain. An end that is 0,0 or empty takes over the start, so the second row ends at
  // 35.2, -97.5. In the 1999 row only the end longitude is unreadable, so it becomes 0 and the
  // latitude 35.2 stays. Month 13 and day 0 both turn into 0. The row of 18 fields is dropped
  // although its start would read, since the end longitude is the 19th field.
  const auto tracks = dezova::parse_spc_tornado_csv(text);
  const std::vector<TornadoTrack> expected{
      {35.3273, -97.6549, 35.3461, -97.4252, 2013, 5, 20, 4},
      {35.2, -97.5, 35.2, -97.5, 2013, 0, 0, -1},
      {0, -97.9, 35.2, 0, 1999, 5, 20, -1},
      {34.9, -98.1, 34.9, -98.1, 1974, 5, 20, 0},
      {36.1, -95.9, 36.1, -95.9, 1960, 4, 30, 2},
      {35.5, -97.5, 35.5, -97.5, 2024, 5, 20, 1},
  };
  ASSERT_EQ(tracks.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(tracks[i], expected[i]) << i;

  EXPECT_TRUE(dezova::parse_spc_tornado_csv("").empty());
  // A header with no rows is an empty list, the same as no text at all.
  EXPECT_TRUE(dezova::parse_spc_tornado_csv(kHeader).empty());
  // Only the header line is skipped, whatever it holds.
  EXPECT_EQ(
      dezova::parse_spc_tornado_csv(row("2013", "4", "35", "-97") + row("2012", "2", "36", "-96")).size(),
      1u);
}

TEST(TornadoDatabaseCsv, RatingsAndYears) {
  // Ratings 0 to 5 are kept and anything else is -1, the mark for unknown. The cell must be a
  // plain whole number, so "2.0" fails, but surrounding quotes are removed first and "-0" counts
  // as 0.
  const std::pair<const char*, std::int8_t> ratings[] = {{"0", 0},     {"5", 5},   {"-9", -1},  {"6", -1},
                                                         {"", -1},     {"-1", -1}, {"2.0", -1}, {"EF2", -1},
                                                         {"\"3\"", 3}, {"-0", 0}};
  for (auto [cell, mag] : ratings) {
    const auto t = dezova::parse_spc_tornado_csv(kHeader + row("2013", cell, "35", "-97"));
    // A bad rating must not cost the track itself.
    ASSERT_EQ(t.size(), 1u) << cell;
    EXPECT_EQ(t[0].mag, mag) << cell;
  }
  // A year that is unreadable or does not fit 32 signed bits becomes 0: 2147483647 is kept, and
  // one more gives 0. One leading sign is accepted, two are not.
  const std::pair<const char*, std::int32_t> years[] = {
      {"2013", 2013}, {"-44", -44}, {"2147483647", 2147483647}, {"2147483648", 0}, {"", 0},
      {"2013.0", 0},  {"++1", 0}};
  for (auto [cell, year] : years) {
    const auto t = dezova::parse_spc_tornado_csv(kHeader + row(cell, "1", "35", "-97"));
    ASSERT_EQ(t.size(), 1u) << cell;
    EXPECT_EQ(t[0].year, year) << cell;
  }
}

TEST(TornadoDatabaseCsv, TheCheckFindsCutAndForeignFiles) {
  // The parser would take many damaged files without complaint, so this check is what decides
  // whether a text is the complete database.
  const std::string whole = kHeader + row("2013", "4", "35", "-97") + row("2012", "2", "36", "-96");
  EXPECT_TRUE(dezova::check_tornado_csv(whole));
  EXPECT_TRUE(dezova::check_tornado_csv(whole + "\n"));  // a blank line at the end
  // Rows are counted with the header as row 1, so the second data row is row 3. Cutting 12
  // characters removes ",87,0,0,0,0" and the line feed, which takes 5 of the 29 fields and leaves
  // 24. When the text stops inside quotes, that is reported instead of the field count.
  const std::pair<std::string, std::string> bad[] = {
      {"", "the file is empty"},
      {"<!DOCTYPE html><html><body>Page not found</body></html>\n",
       "its first line is not the database's header"},
      {"om,yr,mo,dy\n1,2013,5,20\n", "its first line is not the database's header"},
      {whole.substr(0, whole.size() - 12), "row 3 has 24 fields, the header 29"},
      {kHeader + row("2013", "4", "35", "-97") + "1,2013,5,20,\"2013-05-",
       "row 3 ends inside a quoted field"},
  };
  for (const auto& [text, why] : bad) {
    const auto r = dezova::check_tornado_csv(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), why);
  }
}

// Each test gets its own temporary folder and server, so a cache file written by one can't satisfy
// another.
struct TornadoDatabaseLoad : report_test::Services, ::testing::Test {
  test_support::TempDir dir;
  // The "cache" folder does not exist at the start, so the loader has to create it before it can
  // store anything.
  std::filesystem::path cache() const { return dir.path() / "cache" / "torclimo_1950-2022.csv"; }
  std::string published =
      std::string(kHeader) + row("2013", "4", "35.3", "-97.6") + row("1999", "5", "35.2", "-97.5");
  // A later call replaces the reply for the database path, which lets a test change what the
  // server says between loads.
  void publish(int status, std::string body, std::string type = "text/csv") {
    serve(std::string(dezova::kTornadoDatabasePath), status, std::move(body), std::move(type));
  }
};

TEST_F(TornadoDatabaseLoad, DownloadedOnceThenReadFromTheCache) {
  publish(200, published);
  auto r = dezova::load_tornado_database(cache(), client);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->size(), 2u);
  // The cache holds the downloaded bytes unchanged, not a rewritten form of the parsed tracks.
  EXPECT_EQ(test_support::slurp(cache()), published);
  ASSERT_EQ(server.request_count(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/wcm/data/1950-2022_actual_tornadoes.csv");
  EXPECT_EQ(server.requests()[0].header("user-agent"), std::string(dezova::kWeatherUserAgent));
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cache().parent_path()), {}), 1);

  // With the server now failing, a load that went online would return an error. Success with the
  // request count still at 1 proves that the cache was used.
  publish(500, "<html>down</html>", "text/html");
  r = dezova::load_tornado_database(cache(), client);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->size(), 2u);
  EXPECT_EQ(server.request_count(), 1u);

  // Without a cache path every load downloads, and nothing is written.
  publish(200, published);
  r = dezova::load_tornado_database(std::nullopt, client);
  ASSERT_TRUE(r);
  EXPECT_EQ(server.request_count(), 2u);
}

TEST_F(TornadoDatabaseLoad, ABadCacheCopyIsFetchedAgainAndABadBodyNeverCached) {
  publish(200, published);
  std::filesystem::create_directories(cache().parent_path());
  // Removing 20 characters leaves the last row at 21 fields. That is still enough for the parser,
  // which needs 19, so only the check against the header's 29 exposes the cut.
  const std::string cut = published.substr(0, published.size() - 20);
  for (const std::string& broken :
       {std::string(), std::string("<html><body>Maintenance</body></html>"), cut}) {
    // The broken copy is put in place anew on each pass, since the load before it has repaired the
    // file.
    ASSERT_TRUE(base::write_file_atomic(cache(), broken));
    const auto r = dezova::load_tornado_database(cache(), client);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->size(), 2u);
    EXPECT_EQ(test_support::slurp(cache()), published);
  }
  // One download for each of the three broken copies.
  EXPECT_EQ(server.request_count(), 3u);

  // Starts without a cache file, so that its absence after each failed load shows that the bad
  // body was not stored.
  std::filesystem::remove(cache());
  for (const std::string& body : {std::string("<html><head><title>Error</title></head></html>"), cut}) {
    // The status is 200, so the loader has to judge the body itself and can't rely on the status.
    publish(200, body, "text/html");
    const auto r = dezova::load_tornado_database(cache(), client);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("the tornado database download is not the database: ")) << r.error();
    EXPECT_FALSE(std::filesystem::exists(cache()));
  }
  // A failed status gives the HTTP error and not the message about the content.
  publish(404, "Not Found", "text/plain");
  const auto missing = dezova::load_tornado_database(cache(), client);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "HTTP status client error (404 Not Found) for url "
            "(https://www.spc.noaa.gov/wcm/data/1950-2022_actual_tornadoes.csv)");
  EXPECT_FALSE(std::filesystem::exists(cache()));
}

TEST_F(TornadoDatabaseLoad, AnUnwritableCacheFolderStillYieldsTheList) {
  publish(200, published);
  // A file where the cache folder should be: neither the folder nor the copy can be made.
  ASSERT_TRUE(base::write_file_atomic(dir.path() / "cache", "not a folder"));
  // The list is returned although it can't be stored. The second run has to download again, which
  // is why two requests are expected.
  for (int run = 0; run < 2; ++run) {
    const auto r = dezova::load_tornado_database(cache(), client);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->size(), 2u);
  }
  EXPECT_EQ(server.request_count(), 2u);
}

}  // namespace
