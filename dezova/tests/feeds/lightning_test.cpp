// Satellite lightning: GLM files written with h5py in the product's layout,
// served from a loopback object store, read, polled, pruned and gridded.

#include "dezova/feeds/lightning/glm.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/core.h>
#include <fmt/ranges.h>

#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/json_fixture.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"

namespace {

using dezova::GlmFeed;
using dezova::GlmFlash;
using dezova::GlmTime;
using namespace std::chrono_literals;

// Bucket names as the store knows them. The feed itself identifies a bucket by its full public
// address.
const std::string kEast = "noaa-goes19";
const std::string kLightningWest = "noaa-goes18";

// The directory with the generated GLM files and the expected.json that tells what they should
// read as.
std::filesystem::path fixtures() {
  return test_support::generated_dir("glm");
}
// Binary mode matters: with line-end translation on some platforms the HDF5 bytes would change.
std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
std::vector<std::uint8_t> lightning_file_bytes(const std::string& name) {
  const auto s = file_text(fixtures() / name);
  return {s.begin(), s.end()};
}
// The JSON is parsed once, on first use, and the static value lives until the program ends, so it
// outlives each look handed out.
test_support::JsonLook lightning_expected() {
  static const base::json::Value e = test_support::read_json_fixture(fixtures() / "expected.json");
  return test_support::JsonLook(e);
}
// The text must be valid RFC 3339, as the parse result is dereferenced directly. Anything finer
// than a millisecond is cut off.
GlmTime lightning_at(const char* rfc3339) {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(*base::parse_rfc3339(rfc3339));
}
GlmTime unix_ms(std::int64_t ms) {
  return GlmTime{std::chrono::milliseconds(ms)};
}
// Energy comes last here so that it can be left out; in the structure it stands before the time.
GlmFlash flash(double lon, double lat, GlmTime t, double energy = 0) {
  return {lon, lat, energy, t};
}

// ---- Reading one file -------------------------------------------------------

TEST(GlmRead, AgreesWithH5pyAndTheNetcdfPackingRules) {
  // Every case file against what h5py reads with the unsigned, packed and fill
  // rules applied; energies and offsets above 32767 packed included.
  for (const auto& [name, rows] : lightning_expected()["files"].members()) {
    SCOPED_TRACE(name);
    auto flashes = dezova::read_glm_flash_variables(lightning_file_bytes(name));
    ASSERT_TRUE(flashes) << flashes.error();
    // Comparing the counts first also checks which flashes were left out, and keeps the indexes
    // below within range.
    ASSERT_EQ(flashes->size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& f = (*flashes)[i];
      // Coordinates must agree to the last bit, so the unpacking has to use the same double
      // arithmetic as the expected values. Only the energy gets a tolerance, one far below the
      // size of the energies, which are around 1e-11 J.
      EXPECT_EQ(f.lon, rows[i][0].number()) << i;
      EXPECT_EQ(f.lat, rows[i][1].number()) << i;
      EXPECT_NEAR(f.energy_j, rows[i][2].number(), 1e-27) << i;
      EXPECT_EQ(f.time, unix_ms(rows[i][3].i64())) << i;
    }
  }
}

TEST(GlmRead, EdgeCasesOfTheFlashVariables) {
  // The product file: flash 7 has a fill latitude, flash 11 a fill energy, and
  // the packed shorts run past 32767 (read signed they would turn negative).
  auto product = dezova::read_glm_flash_variables(lightning_file_bytes("product.nc"));
  ASSERT_TRUE(product) << product.error();
  // One of the 40 flashes, 0 to 39, is dropped, so from flash 8 on each sits one index lower than
  // in the file.
  ASSERT_EQ(product->size(), 39u);
  EXPECT_EQ((*product)[7].lat, 29.0);  // flash 8: the one at 28.5 was left out
  // This is flash 11 of the file. A missing energy keeps the flash and reads as 0, whereas a
  // missing latitude drops it.
  EXPECT_EQ((*product)[10].energy_j, 0.0);
  // The packed value is 62403; read as a signed short it would be -3133.
  EXPECT_GT(product->back().energy_j, 9e-11);  // 1600 * 39 + 3 packed, well past 32767
  // Offsets from -5 s; the product time's fraction (.75) is dropped.
  EXPECT_EQ(product->front().time, lightning_at("2026-12-15T17:59:55Z"));
  EXPECT_GT(product->back().time, lightning_at("2026-12-15T18:00:18Z"));  // 18.4 s, packed past 32767

  auto bounds = dezova::read_glm_flash_variables(lightning_file_bytes("bounds.nc"));
  ASSERT_TRUE(bounds);
  // The limits themselves are valid positions. Only what lies beyond them is dropped, and the
  // flash is not clamped to the edge.
  ASSERT_EQ(bounds->size(), 2u);  // 90 N and 180 W stay; 90.0001 N and 180.0001 E do not
  EXPECT_EQ((*bounds)[0].lat, 90.0);
  EXPECT_EQ((*bounds)[1].lon, -180.0);

  auto shorter = dezova::read_glm_flash_variables(lightning_file_bytes("lon-shorter.nc"));
  ASSERT_TRUE(shorter);
  // With arrays of unequal length only the flashes that have a longitude are read; the file is not
  // refused.
  EXPECT_EQ(shorter->size(), 2u);

  // Energy and time offset are optional. Without them the energy is 0 and each flash takes the
  // product time.
  auto bare = dezova::read_glm_flash_variables(lightning_file_bytes("no-energy-no-offset.nc"));
  ASSERT_TRUE(bare);
  ASSERT_EQ(bare->size(), 2u);
  for (const auto& f : *bare) {
    EXPECT_EQ(f.energy_j, 0.0);
    // Product times count seconds from 2000-01-01 12:00. 100.9 loses its fraction, and 100 s after
    // noon is 12:01:40.
    EXPECT_EQ(f.time, lightning_at("2000-01-01T12:01:40Z"));  // product time 100.9
  }
  // Zero is a real product time, the epoch itself, and must not be taken for a missing one. The
  // 12.345 s come from the flash's offset.
  auto zero = dezova::read_glm_flash_variables(lightning_file_bytes("product-time-zero.nc"));
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->at(0).time, lightning_at("2000-01-01T12:00:12.345Z"));
  auto small = dezova::read_glm_flash_variables(lightning_file_bytes("small-offsets.nc"));
  ASSERT_TRUE(small);
  // Truncation goes towards zero. Rounding down would give -1 ms and so 17:59:59.999.
  EXPECT_EQ(small->at(0).time, lightning_at("2026-12-15T18:00:00Z"));  // -0.0005 s truncates to 0 ms
  EXPECT_EQ(small->at(1).time, lightning_at("2026-12-15T18:00:12.345Z"));
}

TEST(GlmRead, ErrorsNameTheVariable) {
  const std::string html = "<html><body><h1>503 Service Unavailable</h1></body></html>";
  // Only the start of each message is compared. A file that cannot be opened at all names no
  // variable; later failures name the one that was being read.
  const struct {
    std::vector<std::uint8_t> bytes;
    std::string starts;
  } cases[] = {
      {{html.begin(), html.end()}, "glm: hdf5lite: "},
      {lightning_file_bytes("no-lat.nc"), "glm lat: hdf5lite: no such object"},
      // Without its reference time a file cannot date its flashes; "now" would
      // put flashes of any age into the current window.
      {lightning_file_bytes("no-product-time.nc"), "glm product_time: hdf5lite: no such object"},
      {lightning_file_bytes("product-time-fill.nc"), "glm product_time: the value is not a number"},
  };
  for (const auto& c : cases) {
    auto r = dezova::read_glm_flash_variables(c.bytes);
    ASSERT_FALSE(r) << c.starts;
    EXPECT_TRUE(r.error().starts_with(c.starts)) << r.error();
  }
}

// ---- Which keys a poll takes ------------------------------------------------

TEST(GlmKeys, HourPrefixes) {
  // The directory uses the day of the year: 31 + 28 + 4 = 063. Minutes do not matter, so 17:45
  // belongs to hour 17.
  EXPECT_EQ(dezova::glm_hour_prefix(lightning_at("2025-03-04T17:45:00Z")), "GLM-L2-LCFA/2025/063/17/");
  // Day 366 of a leap year. The last millisecond must not be rounded up into the next hour, which
  // would also change the day and the year.
  EXPECT_EQ(dezova::glm_hour_prefix(lightning_at("2024-12-31T23:59:59.999Z")), "GLM-L2-LCFA/2024/366/23/");
  EXPECT_EQ(dezova::glm_hour_prefix(lightning_at("2025-01-01T00:00:00Z")), "GLM-L2-LCFA/2025/001/00/");
}

// The zero padding makes the text order equal to the number order, which the selection depends on.
std::vector<std::string> numbered_keys(int n, int from = 0) {
  std::vector<std::string> keys;
  for (int i = from; i < from + n; ++i) keys.push_back(fmt::format("k{:04}", i));
  return keys;
}

TEST(GlmKeys, SelectionOfNewKeys) {
  // First poll: the newest six, oldest first.
  EXPECT_EQ(dezova::select_glm_keys(numbered_keys(180), std::nullopt), numbered_keys(6, 174));
  // Fewer keys than the limit of six are all taken.
  EXPECT_EQ(dezova::select_glm_keys(numbered_keys(5), std::nullopt), numbered_keys(5));
  // A long pause: 25 new keys give the newest 10.
  EXPECT_EQ(dezova::select_glm_keys(numbered_keys(40), "k0014"), numbered_keys(10, 30));
  // The last key itself and keys before it are never taken again.
  EXPECT_EQ(dezova::select_glm_keys(numbered_keys(8), "k0005"), numbered_keys(2, 6));
  // The last key read is also the newest: nothing to fetch.
  EXPECT_TRUE(dezova::select_glm_keys(numbered_keys(8), "k0007").empty());
  // The last key need not be in the listing. It is only compared as text, and "z" sorts behind
  // each "k" key.
  EXPECT_TRUE(dezova::select_glm_keys(numbered_keys(3), "z").empty());
}

// An object store with both satellites' buckets, a client and a clock that moves only when told
// to. The clock starts in hour 18, the hour of the poll files, so their directory is the one
// listed first.
class GlmStore : public ::testing::Test {
 protected:
  base::VirtualClock clock{lightning_at("2026-12-15T18:10:00Z")};
  test_support::ObjectStoreServer store{{kEast, kLightningWest}};
  base::HttpClient client;
  // The public addresses serve both as the feed's bucket entries and as the keys of last_keys.
  const std::string east = test_support::ObjectStoreServer::public_url(kEast);
  const std::string west = test_support::ObjectStoreServer::public_url(kLightningWest);

  // Each object gets the same default time, so an order seen in the tests can only come from the
  // keys.
  void put(const std::string& bucket, const std::string& key, std::string body) {
    store.put(bucket, key, std::move(body), base::SysTime{});
  }
  // The eight poll files, 18:00:00 to 18:02:20, file i holding i + 1 flashes.
  void put_poll_series(const std::string& bucket = "noaa-goes19") {
    const auto keys = lightning_expected()["poll"].strings();
    // File i goes under the i-th expected key. The keys name the start times, so uploading in
    // another order would change nothing.
    for (std::size_t i = 0; i < keys.size(); ++i)
      put(bucket, keys[i], file_text(fixtures() / fmt::format("poll/{:03}.nc", i)));
  }
  std::string poll_key(std::size_t i) { return lightning_expected()["poll"][i].str(); }
  // Downloads and listings share one request log. A listing carries a query and a download does
  // not, which is what tells them apart.
  std::vector<std::string> object_gets() {
    std::vector<std::string> out;
    for (const auto& r : store.requests())
      if (r.query.empty()) out.push_back(r.path);
    return out;
  }
  // Prefixes in the order they were requested, which is not the order of the keys returned.
  std::vector<std::string> listed_prefixes() {
    std::vector<std::string> out;
    for (const auto& r : store.requests())
      if (auto p = r.query_param("prefix")) out.push_back(*p);
    return out;
  }
};

TEST_F(GlmStore, EarlyInTheHourThePreviousHourIsListedFirst) {
  for (int i = 0; i < 3; ++i) put(kEast, fmt::format("GLM-L2-LCFA/2025/001/00/f{}", i), "x");
  for (int i = 0; i < 2; ++i) put(kEast, fmt::format("GLM-L2-LCFA/2024/366/23/f{}", i), "x");
  // Twenty past midnight on New Year's Day: the hour before lies in another day and year, so it
  // has to come from date arithmetic and not from subtracting one from the hour.
  auto keys = dezova::choose_glm_keys(client, east, lightning_at("2025-01-01T00:20:00Z"), std::nullopt);
  ASSERT_TRUE(keys) << keys.error();
  // The three keys of the current hour are too few, so the previous hour is listed as well. It is
  // requested second, but its keys come first to keep the result in time order. Five keys are
  // within the first poll's limit of six.
  EXPECT_EQ(*keys, (std::vector<std::string>{"GLM-L2-LCFA/2024/366/23/f0", "GLM-L2-LCFA/2024/366/23/f1",
                                             "GLM-L2-LCFA/2025/001/00/f0", "GLM-L2-LCFA/2025/001/00/f1",
                                             "GLM-L2-LCFA/2025/001/00/f2"}));
  EXPECT_EQ(listed_prefixes(),
            (std::vector<std::string>{"GLM-L2-LCFA/2025/001/00/", "GLM-L2-LCFA/2024/366/23/"}));
  const auto list = store.requests().front();
  // The exact query as sent, with the slashes of the prefix unescaped.
  EXPECT_EQ(list.query, "list-type=2&prefix=GLM-L2-LCFA/2025/001/00/&max-keys=1000");

  // Four keys in the hour are enough.
  put(kEast, "GLM-L2-LCFA/2025/001/00/f3", "x");
  // Drops the earlier listings so that the check below sees only those of the second call.
  store.server().clear_requests();
  keys = dezova::choose_glm_keys(client, east, lightning_at("2025-01-01T00:20:00Z"), std::nullopt);
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->size(), 4u);
  EXPECT_EQ(listed_prefixes(), (std::vector<std::string>{"GLM-L2-LCFA/2025/001/00/"}));
}

TEST(GlmListing, BrokenListingsAreErrorsAndACutKeyIsDropped) {
  test_support::FixtureServer server;
  // The keys arrive as b, a and a third whose element never closes, as when an answer breaks off.
  // The result is sorted, and the cut key is left out because it names no object that exists.
  server.route("GET", "/ok/", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{
        200,
        {{"Content-Type", "application/xml"}},
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult "
        "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>ok</Name><Contents><Key>b</Key></Contents>"
        "<Contents><Key>a</Key></Contents><Contents><Key>c-cut"};
  });
  server.route("GET", "/html/", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{
        200, {{"Content-Type", "text/html"}}, "<html><body>Service temporarily unavailable</body></html>"};
  });
  server.route("GET", "/down/", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{503, {}, "<Error><Code>SlowDown</Code></Error>"};
  });
  base::HttpClient client;
  const auto t = lightning_at("2026-12-15T18:10:00Z");
  auto ok = dezova::list_glm_keys(client, server.base_url() + "/ok", t);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(*ok, (std::vector<std::string>{"a", "b"}));
  // An HTML page under status 200 must not pass for an empty listing, which would look like
  // "nothing new".
  auto html = dezova::list_glm_keys(client, server.base_url() + "/html", t);
  ASSERT_FALSE(html);
  EXPECT_EQ(html.error(), "the answer for GLM-L2-LCFA/2026/349/18/ is not an object listing");
  auto down = dezova::list_glm_keys(client, server.base_url() + "/down", t);
  ASSERT_FALSE(down);
  EXPECT_NE(down.error().find("503"), std::string::npos) << down.error();
  // With no server behind the port the connection itself fails; that too is an error and not an
  // empty list.
  test_support::ReservedPort closed;
  EXPECT_FALSE(dezova::list_glm_keys(client, fmt::format("http://127.0.0.1:{}", closed.text()), t));
}

// ---- Polls -------------------------------------------------------------------

TEST_F(GlmStore, FirstPollTakesTheNewestSixAndTheNextOnlyWhatIsNew) {
  put_poll_series();
  GlmFeed feed = dezova::new_glm_feed();
  auto read = dezova::fetch_glm_flashes(feed, client, clock);
  ASSERT_TRUE(read) << read.error();
  // The first poll takes the newest six of eight files, numbers 2 to 7, and file i holds i + 1
  // flashes: 33 in all.
  EXPECT_EQ(*read, 3u + 4 + 5 + 6 + 7 + 8);
  EXPECT_EQ(feed.flashes.size(), 33u);
  std::vector<std::string> gets;
  for (std::size_t i = 2; i < 8; ++i) gets.push_back("/noaa-goes19/" + poll_key(i));
  // Files are downloaded oldest first, so that last_keys can advance file by file.
  EXPECT_EQ(object_gets(), gets);
  EXPECT_EQ(feed.last_keys, (std::map<std::string, std::string>{{east, poll_key(7)}}));
  EXPECT_TRUE(std::is_sorted(feed.flashes.begin(), feed.flashes.end(),
                             [](const GlmFlash& a, const GlmFlash& b) { return a.time < b.time; }));
  EXPECT_EQ(feed.flashes.front().time, lightning_at("2026-12-15T18:00:40Z"));
  // File 7 starts at 18:02:20 and its eight flashes are half a second apart: 7 * 0.5 = 3.5 s.
  EXPECT_EQ(feed.flashes.back().time, lightning_at("2026-12-15T18:02:23.5Z"));

  // Nothing new: no download, nothing read.
  store.server().clear_requests();
  read = dezova::fetch_glm_flashes(feed, client, clock);
  ASSERT_TRUE(read);
  // The result counts the flashes read by this poll, not those the feed holds.
  EXPECT_EQ(*read, 0u);
  EXPECT_TRUE(object_gets().empty());
}

TEST_F(GlmStore, FlashesOlderThanTheWindowAreCountedThenDropped) {
  put_poll_series();
  // 18:16:00: the window reaches back to 18:01:00. File 2 (18:00:40 .. 18:00:41) is
  // older; file 3's first flash is exactly 900 s old and stays.
  clock.set(lightning_at("2026-12-15T18:16:00Z"));
  GlmFeed feed = dezova::new_glm_feed();
  auto read = dezova::fetch_glm_flashes(feed, client, clock);
  ASSERT_TRUE(read) << read.error();
  // The count covers what was read, before the window is applied: 33 read, and the three of file 2
  // are then dropped.
  EXPECT_EQ(*read, 33u);
  EXPECT_EQ(feed.flashes.size(), 30u);
  EXPECT_EQ(feed.flashes.front().time, lightning_at("2026-12-15T18:01:00Z"));

  // One millisecond past the 900 s. It is put at the front because the feed keeps its flashes in
  // time order, oldest first.
  feed.flashes.push_front(flash(-97, 35, lightning_at("2026-12-15T18:00:59.999Z")));
  dezova::prune_time_window(feed, lightning_at("2026-12-15T18:16:00Z"));
  EXPECT_EQ(feed.flashes.size(), 30u);
}

TEST_F(GlmStore, AFileThatDoesNotDecodeIsLoggedOnceAndNeverFetchedAgain) {
  test_support::LogCapture log("warn");
  put_poll_series();
  // An error page stored as an object, published after file 7.
  const std::string bad =
      "GLM-L2-LCFA/2026/349/18/OR_GLM-L2-LCFA_G19_s20263491802400_e20263491803000_c20263491803000.nc";
  // The start time in the key is 18:02:40, behind file 7, so this object is the last one the poll
  // reaches.
  put(kEast, bad, "<html><body><h1>Access Denied</h1></body></html>");
  GlmFeed feed = dezova::new_glm_feed();
  // Files up to number 5 count as read, which leaves 6, 7 and the bad one.
  feed.last_keys[east] = poll_key(5);
  auto read = dezova::fetch_glm_flashes(feed, client, clock);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, 7u + 8);  // files 6 and 7
  // The last key moves past a file that arrived but cannot be decoded. Fetching it again would
  // give the same bytes, so the second poll below neither downloads nor logs it.
  EXPECT_EQ(feed.last_keys[east], bad);
  EXPECT_EQ(log.count("glm decode " + bad + ": glm: hdf5lite: "), 1u)
      << fmt::format("{}", fmt::join(log.lines(), "\n"));

  store.server().clear_requests();
  read = dezova::fetch_glm_flashes(feed, client, clock);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, 0u);
  EXPECT_TRUE(object_gets().empty());
  EXPECT_EQ(log.count("glm decode "), 1u);
}

TEST(GlmPoll, AnObjectThatAnswers404IsOfferedAgain) {
  test_support::LogCapture log("warn");
  test_support::FixtureServer server;
  const std::string key =
      "GLM-L2-LCFA/2026/349/18/OR_GLM-L2-LCFA_G19_s20263491800000_e20263491800200_c20263491800200.nc";
  server.route("GET", "/", [&](const test_support::FixtureRequest&) {
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult><KeyCount>4</KeyCount>";
    // Four keys, enough that the previous hour is not listed too; the request count below relies
    // on this.
    for (int i = 0; i < 4; ++i) body += fmt::format("<Contents><Key>{}{}</Key></Contents>", key, i);
    return test_support::FixtureResponse{200, {}, body + "</ListBucketResult>"};
  });
  server.route_prefix("GET", "/GLM-L2-LCFA/", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{
        404, {{"Content-Type", "application/xml"}}, "<Error><Code>NoSuchKey</Code></Error>"};
  });
  base::HttpClientOptions o;
  // Sends the East bucket's public address, which a new feed polls, to this server.
  o.rewrites = {{std::string(dezova::glm_bucket::kGoesEast), server.base_url()}};
  base::HttpClient client(o);
  base::VirtualClock clock{lightning_at("2026-12-15T18:10:00Z")};
  GlmFeed feed = dezova::new_glm_feed();
  for (int poll = 0; poll < 2; ++poll) {
    auto read = dezova::fetch_glm_flashes(feed, client, clock);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, 0u);
    // Unlike a file that does not decode, a refused one leaves the last key alone, so the second
    // poll asks for all four again.
    EXPECT_TRUE(feed.last_keys.empty());
  }
  // Per poll one listing and four downloads. A refused file does not keep the others from being
  // tried.
  EXPECT_EQ(server.request_count(), 2u * (1 + 4));
  // One warning for each refused file in each of the two polls.
  EXPECT_EQ(log.count(": HTTP status client error (404 Not Found)"), 8u);
}

// How a background poll ended, in the shared feed: files all refused, the
// listing refused, a page in place of the listing, then a poll that answered.
TEST(GlmPoll, APollThatGetsNothingSaysWhyInAForecastersWords) {
  test_support::LogCapture log("warn");
  test_support::FixtureServer server;
  const std::string key =
      "GLM-L2-LCFA/2026/349/18/OR_GLM-L2-LCFA_G19_s20263491800000_e20263491800200_c20263491800200.nc";
  // The handlers capture these variables by reference, so each step of the test changes the
  // service's behaviour by assigning to them.
  int listing_status = 200;
  bool listing_page = false;
  server.route("GET", "/", [&](const test_support::FixtureRequest&) {
    if (listing_page) return test_support::FixtureResponse{200, {{"Content-Type", "text/html"}}, "<html></html>"};
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult><KeyCount>2</KeyCount>";
    for (int i = 0; i < 2; ++i) body += fmt::format("<Contents><Key>{}{}</Key></Contents>", key, i);
    return test_support::FixtureResponse{listing_status, {}, body + "</ListBucketResult>"};
  });
  int file_status = 503;
  server.route_prefix("GET", "/GLM-L2-LCFA/", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{file_status, {}, "<Error><Code>SlowDown</Code></Error>"};
  });
  base::HttpClientOptions o;
  o.rewrites = {{std::string(dezova::glm_bucket::kGoesEast), server.base_url()}};
  base::HttpClient client(o);
  base::VirtualClock clock{lightning_at("2026-12-15T18:10:00Z")};
  dezova::SharedGlmFeed shared;
  // Sets in_flight as whoever starts a poll is expected to, runs the poll on this thread and reads
  // the outcome under the feed's lock. No repaint callback is given, and West is off.
  const auto poll = [&] {
    shared.in_flight = true;
    dezova::run_glm_poll_task(shared, client, false, nullptr, clock);
    std::lock_guard lock(shared.mutex);
    return shared.last_failure;
  };
  EXPECT_EQ(poll(), "the lightning service answered 503");
  // A poll that failed has ended too and is counted.
  EXPECT_EQ(shared.polls_ended, 1u);
  file_status = 404;
  EXPECT_EQ(poll(), "the lightning service answered 404");
  listing_status = 500;
  EXPECT_EQ(poll(), "the lightning service answered 500");
  listing_status = 200;
  listing_page = true;
  // The message tells a page under status 200 from a refusal with a status code.
  EXPECT_EQ(poll(), "the lightning service sent a page, not data");
  // A poll with no new file to fetch answered: nothing refused.
  listing_page = false;
  // Replaces the listing route with a valid but empty listing.
  server.route("GET", "/", [&](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {}, "<?xml version=\"1.0\"?><ListBucketResult></ListBucketResult>"};
  });
  // An answered poll clears the failure of the one before, even though it brought no flashes.
  EXPECT_EQ(poll(), std::nullopt);
  EXPECT_EQ(shared.polls_ended, 5u);
}

TEST_F(GlmStore, ABodyThatBreaksOffEndsThePollWithWhatCameBefore) {
  put_poll_series();
  // File 4 is the third of the six a first poll takes, so two whole files come before it.
  store.cut_short(kEast, poll_key(4), 100);
  GlmFeed feed = dezova::new_glm_feed();
  feed.buckets.emplace_back(west);
  // Gives West something to fetch, so that its missing listing shows that the poll stopped.
  put(kLightningWest, poll_key(0), file_text(fixtures() / "poll/000.nc"));
  auto read = dezova::fetch_glm_flashes(feed, client, clock);
  ASSERT_FALSE(read);
  // A body that breaks off ends the whole poll, while a 404 only skips its file.
  EXPECT_TRUE(base::is_body_read_error(read.error())) << read.error();
  EXPECT_EQ(feed.flashes.size(), 3u + 4);  // files 2 and 3
  // The last key stays at file 3, so the next poll starts again with file 4. The flashes already
  // merged are kept.
  EXPECT_EQ(feed.last_keys, (std::map<std::string, std::string>{{east, poll_key(3)}}));
  EXPECT_EQ(store.list_count(kLightningWest), 0u);  // the later bucket waits for the next poll
}

TEST_F(GlmStore, AFailedListingIsAnErrorButOtherBucketsStillCount) {
  put_poll_series(kLightningWest);
  GlmFeed feed = dezova::new_glm_feed();
  // The failing bucket is put first, so the good ones are only reached if the poll goes on after
  // the error.
  feed.buckets.insert(feed.buckets.begin(), "https://noaa-goes17.s3.amazonaws.com");
  // The store holds no bucket for GOES-17, so that listing is answered with 404.
  base::set_process_rewrites(
      {{"https://noaa-goes17.s3.amazonaws.com", store.server().base_url() + "/noaa-goes17"},
       {east, store.server().base_url() + "/" + kEast},
       {west, store.server().base_url() + "/" + kLightningWest}});
  feed.buckets.push_back(west);
  // The buckets are GOES-17, which fails, East, which is empty, and West, which has the files.
  auto read = dezova::fetch_glm_flashes(feed, client, clock);
  ASSERT_FALSE(read);
  EXPECT_TRUE(
      read.error().starts_with("glm listing https://noaa-goes17.s3.amazonaws.com: HTTP status client error "
                               "(404 Not Found)"))
      << read.error();
  // An error result does not mean an unchanged feed: West's files 2 to 7 were merged and its last
  // key moved on.
  EXPECT_EQ(feed.flashes.size(), 33u);
  EXPECT_EQ(feed.last_keys.at(west), poll_key(7));
}

TEST_F(GlmStore, BackgroundPollsMergeBothSatellitesInTimeOrder) {
  put_poll_series(kEast);
  // GOES-West saw the same minutes: the same files under its own bucket.
  put_poll_series(kLightningWest);
  dezova::SharedGlmFeed shared;
  shared.feed.last_keys[east] = poll_key(5);
  // Later than each flash in the files, so appending the new ones at the end would break the time
  // order.
  shared.feed.flashes.push_back(flash(-90, 30, lightning_at("2026-12-15T18:09:00Z")));
  shared.in_flight = true;
  int repaints = 0;
  dezova::run_glm_poll_task(
      shared, client, true, [&] { ++repaints; }, clock);
  // The task clears the flag itself when it ends; otherwise no further poll could be told from a
  // running one.
  EXPECT_FALSE(shared.in_flight);
  // Two buckets brought new flashes, but the view is repainted once per poll.
  EXPECT_EQ(repaints, 1);
  // East: files 6 and 7 (7 + 8 flashes); West, first poll: files 2..7 (33).
  EXPECT_EQ(shared.feed.flashes.size(), 1u + 15 + 33);
  EXPECT_EQ(shared.feed.last_keys.at(east), poll_key(7));
  EXPECT_EQ(shared.feed.last_keys.at(west), poll_key(7));
  EXPECT_TRUE(std::is_sorted(shared.feed.flashes.begin(), shared.feed.flashes.end(),
                             [](const GlmFlash& a, const GlmFlash& b) { return a.time < b.time; }));
  EXPECT_EQ(shared.feed.flashes.back().time, lightning_at("2026-12-15T18:09:00Z"));
  // Interleaved: the two satellites' flashes of 18:02:20 stand side by side.
  const auto copy = dezova::copy_glm_flashes(shared);
  ASSERT_EQ(copy.size(), shared.feed.flashes.size());
  // The last entry is the flash of 18:09, so these two are the newest of East and of West, from
  // identical files.
  EXPECT_EQ(copy[copy.size() - 2].time, copy[copy.size() - 3].time);

  // Nothing new: no repaint; with West off its bucket is not listed.
  store.server().clear_requests();
  shared.in_flight = true;
  dezova::run_glm_poll_task(
      shared, client, false, [&] { ++repaints; }, clock);
  EXPECT_EQ(repaints, 1);
  EXPECT_FALSE(shared.in_flight);
  EXPECT_EQ(store.list_count(kLightningWest), 0u);
}

// ---- Grids --------------------------------------------------------------------

const GlmTime kNow = lightning_at("2026-12-15T18:10:00Z");

// Grids the flashes as of kNow. A value-returning function cannot use ASSERT, so on failure it
// reports and returns an empty grid, and the caller's checks fail without dereferencing nothing.
dezova::ModelGrid density(const std::vector<GlmFlash>& flashes, double cell = 0.05,
                          std::chrono::nanoseconds window = 900s) {
  auto g = dezova::grid_glm_flash_density(flashes, cell, window, kNow);
  EXPECT_TRUE(g) << g.error();
  EXPECT_TRUE(g && *g);
  return g && *g ? **g : dezova::ModelGrid{};
}

TEST(GlmDensity, CountsOnTheSnappedBoxOfTheWindow) {
  auto one = density({flash(-97.52, 35.47, kNow)});
  EXPECT_EQ(one.nx, 1u);
  EXPECT_EQ(one.ny, 1u);
  // The box is widened to whole multiples of the cell size: -97.52 / 0.05 = -1950.4 lies between
  // -1951 and -1950, which gives -97.55 and -97.50.
  EXPECT_NEAR(one.west, -97.55, 1e-9);
  EXPECT_NEAR(one.east, -97.50, 1e-9);
  EXPECT_NEAR(one.south, 35.45, 1e-9);
  EXPECT_NEAR(one.north, 35.50, 1e-9);
  EXPECT_EQ(one.values, std::vector<float>{1.0f});
  EXPECT_EQ(one.valid_time, kNow);

  // Both flashes fall into the same cell, so its value is their count; the energy plays no part.
  EXPECT_EQ(density({flash(-97.52, 35.47, kNow), flash(-97.51, 35.46, kNow - 1min)}).values,
            std::vector<float>{2.0f});

  // Opposite corners of a 3 x 2 box: north-west is row 0, column 0.
  auto corners = density({flash(-97.52, 35.52, kNow), flash(-97.42, 35.47, kNow)});
  // Longitudes -97.55 to -97.40 make three columns and latitudes 35.45 to 35.55 two rows. Rows run
  // from north to south, so the south-east flash lands at index 1 * 3 + 2 = 5. A cell without a
  // flash is NaN, not 0.
  ASSERT_EQ(corners.nx, 3u);
  ASSERT_EQ(corners.ny, 2u);
  for (std::size_t i = 0; i < 6; ++i) {
    if (i == 0 || i == 5)
      EXPECT_EQ(corners.values[i], 1.0f) << i;
    else
      EXPECT_TRUE(std::isnan(corners.values[i])) << i;
  }
}

TEST(GlmDensity, TheWindowsEdges) {
  // Exactly window old counts; a millisecond older does not; the future counts.
  auto g = density({flash(-97.52, 35.47, kNow - 900s), flash(-97.52, 35.47, kNow - 900s - 1ms),
                    flash(-97.52, 35.47, kNow + 5min)});
  EXPECT_EQ(g.values, std::vector<float>{2.0f});
  auto none =
      dezova::grid_glm_flash_density(std::vector<GlmFlash>{flash(-97, 35, kNow - 901s)}, 0.05, 900s, kNow);
  ASSERT_TRUE(none);
  // No flash in the window is a success without a grid, which callers must tell apart from an
  // error.
  EXPECT_FALSE(*none);
  // A window of minutes too large to hold as a duration is limited, not overflowed.
  EXPECT_EQ(dezova::glm_window_minutes(15), 900s);
  EXPECT_EQ(dezova::glm_window_minutes(-3), 0s);
  EXPECT_EQ(dezova::glm_window_minutes(INT64_MAX), std::chrono::days(366));
  // The flash is 348 days old, inside the limit of 366 days, so the limited window still takes it
  // in.
  auto wide = dezova::grid_glm_flash_density(
      std::vector<GlmFlash>{flash(-97, 35, lightning_at("2026-01-01T00:00:00Z"))}, 0.05,
      dezova::glm_window_minutes(INT64_MAX), kNow);
  ASSERT_TRUE(wide);
  EXPECT_TRUE(*wide);
}

TEST(GlmDensity, CellSizesThatCannotBuildAGridAreRefused) {
  const std::vector<GlmFlash> spread{flash(-179.9, -89.9, kNow), flash(179.9, 89.9, kNow)};
  // Zero, negative, NaN and infinite sizes are refused, and so is a positive one that is too
  // small.
  for (double cell : {0.0, -0.05, std::nan(""), 1e-5, std::numeric_limits<double>::infinity()}) {
    auto g = dezova::grid_glm_flash_density(spread, cell, 900s, kNow);
    ASSERT_FALSE(g) << cell;
    EXPECT_TRUE(g.error().starts_with("flash-density cell size ")) << g.error();
  }
  // 0.01 degrees over nearly the whole globe would be 35981 x 17981 cells.
  auto big = dezova::grid_glm_flash_density(spread, 0.01, 900s, kNow);
  // 359.8 / 0.01 + 1 = 35981 columns and 179.8 / 0.01 + 1 = 17981 rows, about 647 million cells.
  // The size is acceptable by itself; the spread makes the grid too large.
  ASSERT_FALSE(big);
  EXPECT_TRUE(big.error().starts_with("flash-density grid of 35981x17981 cells")) << big.error();
  // The smallest cell over a storm-sized spread is fine.
  auto storm = dezova::grid_glm_flash_density(
      std::vector<GlmFlash>{flash(-97.5, 35.0, kNow), flash(-97.0, 35.5, kNow)}, 0.001, 900s, kNow);
  ASSERT_TRUE(storm) << storm.error();
  // Half a degree at 0.001 is 500 steps, and both end cells count.
  EXPECT_EQ((*storm)->nx, 501u);
}

// Builds a raster from its north-west corner. Values run row by row from the north, and their
// number must be a multiple of nx, because the row count is derived from it.
dezova::ModelGrid grid_at(GlmTime t, std::vector<float> values, std::uint64_t nx, double west, double north,
                          double cell = 0.05) {
  dezova::ModelGrid g;
  g.nx = nx;
  // Has to come before the values are moved out on the next line, as it reads their size.
  g.ny = values.size() / nx;
  g.values = std::move(values);
  g.west = west;
  g.east = west + nx * cell;
  g.north = north;
  g.south = north - g.ny * cell;
  g.valid_time = t;
  return g;
}

TEST(GlmJump, RisePerMinute) {
  const float nan = std::nanf("");
  const auto prev = grid_at(kNow, {3, nan}, 2, -97.55, 35.50);
  auto a = dezova::glm_jump_grid(prev, grid_at(kNow + 60s, {6, 2}, 2, -97.55, 35.50));
  ASSERT_TRUE(a);
  // From 3 to 6 in one minute is a rise of 3 per minute. The same rise over two minutes gives the
  // 1.5 below.
  EXPECT_EQ(a->values[0], 3.0f);
  EXPECT_EQ(a->values[1], 2.0f);  // empty before: its whole count is the rise
  auto b = dezova::glm_jump_grid(prev, grid_at(kNow + 120s, {6, nan}, 2, -97.55, 35.50));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->values[0], 1.5f);
  // Empty in both grids stays empty.
  EXPECT_TRUE(std::isnan(b->values[1]));
  auto same = dezova::glm_jump_grid(prev, grid_at(kNow + 60s, {3, nan}, 2, -97.55, 35.50));
  ASSERT_TRUE(same);
  // An unchanged count is NaN and not 0, and so is a falling one below: the result shows rises
  // only.
  EXPECT_TRUE(std::isnan(same->values[0]));
  auto lower = dezova::glm_jump_grid(prev, grid_at(kNow + 60s, {1, nan}, 2, -97.55, 35.50));
  EXPECT_TRUE(std::isnan(lower->values[0]));

  // Shifted rasters line up by their edges: the current grid starts one
  // column east and one row south of the previous one.
  const auto wide = grid_at(kNow, {nan, nan, nan, nan, 5, nan}, 3, -97.60, 35.55);
  auto shifted = dezova::glm_jump_grid(wide, grid_at(kNow + 60s, {8, 4}, 2, -97.55, 35.50));
  ASSERT_TRUE(shifted);
  // The 5 at index 4 is row 1, column 1 of the wide grid, with its corner at -97.55, 35.50. That
  // is the current grid's first cell, so 8 - 5 = 3. Matching by index instead would meet a NaN and
  // give 8.
  EXPECT_EQ(shifted->values[0], 3.0f);
  EXPECT_EQ(shifted->values[1], 4.0f);
  // The result covers the current grid's box, not the previous one's.
  EXPECT_EQ(shifted->west, -97.55);
  // Outside the previous raster entirely.
  auto outside = dezova::glm_jump_grid(prev, grid_at(kNow + 120s, {4}, 1, -90.0, 30.0));
  ASSERT_TRUE(outside);
  // Nothing there before, so the whole count is the rise: 4 over two minutes.
  EXPECT_EQ(outside->values[0], 2.0f);
}

TEST(GlmJump, GridsThatCannotBeCompared) {
  const auto prev = grid_at(kNow, {3}, 1, -97.55, 35.50);
  // Equal times leave no minutes to divide by, and the next case runs backwards in time. Both give
  // no grid.
  EXPECT_FALSE(dezova::glm_jump_grid(prev, grid_at(kNow, {6}, 1, -97.55, 35.50)));
  EXPECT_FALSE(dezova::glm_jump_grid(prev, grid_at(kNow - 60s, {6}, 1, -97.55, 35.50)));
  // Cells of 0.1 against 0.05 degree have no one-to-one match.
  EXPECT_FALSE(dezova::glm_jump_grid(prev, grid_at(kNow + 60s, {6}, 1, -97.55, 35.50, 0.1)));
  EXPECT_FALSE(dezova::glm_jump_grid(prev, dezova::ModelGrid{}));
  auto short_values = grid_at(kNow + 60s, {6, 6}, 2, -97.55, 35.50);
  // The raster still claims two columns but holds one value. It must be refused before its cells
  // are read.
  short_values.values.pop_back();
  EXPECT_FALSE(dezova::glm_jump_grid(prev, short_values));
}

}  // namespace
