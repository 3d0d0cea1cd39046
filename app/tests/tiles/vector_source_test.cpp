// The vector tile template (TileJSON and its 12-hour cache file) and the
// batch fetch of the renders without a window, against a loopback server.

#include "app/tiles/vector_source.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "app/tasks/task_errors.hpp"
#include "app/tiles/vector_pipeline.hpp"
#include "base/fs.hpp"
#include "base/http.hpp"
#include "base/runtime.hpp"
#include "test-support/client_options.hpp"
#include "test-support/compress.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/vector_tile_writer.hpp"
#include "test-support/wait.hpp"
#include "tile_fixtures.hpp"

namespace gustline {
namespace {

namespace fs = std::filesystem;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Each test gets its own loopback server and temp folder, so request counts and cache files start
// from nothing. Tests pass `dir` as the cache folder and then look at `tilejson.txt` in it to see
// what was kept.
class VectorSource : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler reads `tilejson` when a request comes in, so a test changes the answer by
    // assigning the member, without a new route.
    server.route("GET", "/planet", [this](const FixtureRequest&) {
      return FixtureResponse{200, {{"Content-Type", "application/json"}}, tilejson};
    });
  }
  test_support::FixtureServer server;
  test_support::TempDir dir;
  // The second entry, "b", is there to show that the first address in the list is the one taken.
  std::string tilejson =
      R"({"tilejson":"3.0.0","name":"planet","tiles":["https://tiles.example/planet/20250101/{z}/{x}/{y}.pbf","b"],"maxzoom":14})";

  // Only the index host is rewritten to the loopback server. A test that uses another host has to
  // build its own client, as the batch test does.
  base::HttpClient make_client() {
    return base::HttpClient(
        test_support::rewritten_client_options({{std::string(vector_tile_host()), server.base_url()}}));
  }
  // Moves the file's date instead of waiting. Call it after writing the file, since a write dates
  // it anew; a negative age puts the date in the future.
  void age_cache(std::chrono::seconds age) {
    fs::last_write_time(dir.path() / "tilejson.txt", fs::file_time_type::clock::now() - age);
  }
};

TEST_F(VectorSource, TemplateComesFromTheDocumentAndIsCachedForTwelveHours) {
  const auto c = make_client();
  EXPECT_EQ(resolve_vector_tile_template(c, dir.path()),
            "https://tiles.example/planet/20250101/{z}/{x}/{y}.pbf");
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_EQ(base::read_build_tree_file(dir.path() / "tilejson.txt").value(),
            "https://tiles.example/planet/20250101/{z}/{x}/{y}.pbf");

  // A hand-edited file with white space around the template, 11 h 59 min old: read, not fetched.
  std::ofstream(dir.path() / "tilejson.txt") << "  cached/{z}/{x}/{y}\n";
  // 719 minutes, one short of the 720 at which the file counts as stale.
  age_cache(std::chrono::minutes(11 * 60 + 59));
  EXPECT_EQ(resolve_vector_tile_template(c, dir.path()), "cached/{z}/{x}/{y}");
  EXPECT_EQ(server.request_count(), 1u);

  // Stale at 12 h, and dated in the future: fetched again and rewritten.
  for (auto age : {std::chrono::seconds(12 * 3600), std::chrono::seconds(-3600)}) {
    // The old text differs from the served template, so a stale file that was used anyway would
    // show up both in the returned value and in the file.
    std::ofstream(dir.path() / "tilejson.txt") << "old/{z}/{x}/{y}";
    age_cache(age);
    EXPECT_EQ(resolve_vector_tile_template(c, dir.path()),
              "https://tiles.example/planet/20250101/{z}/{x}/{y}.pbf");
    EXPECT_EQ(base::read_build_tree_file(dir.path() / "tilejson.txt").value(),
              "https://tiles.example/planet/20250101/{z}/{x}/{y}.pbf");
  }
  // One request from the first lookup and one from each of the two rounds; the 11 h 59 min read
  // added none.
  EXPECT_EQ(server.request_count(), 3u);
  // No temporary file may stay beside the cache file once it has been rewritten.
  EXPECT_FALSE(fs::exists(dir.path() / "tilejson.tmp"));
}

TEST_F(VectorSource, DocumentsWithoutATemplateGiveNoneAndWriteNothing) {
  const auto c = make_client();
  // Each document breaks at a different step: an empty list, an entry that is no string, a `tiles`
  // that is no list, a top level that is no object, text that is no JSON, and no `tiles` at all.
  const std::string docs[] = {R"({"tiles":[]})",
                              R"({"tiles":[1]})",
                              R"({"tiles":"x"})",
                              R"(["a"])",
                              "<html><body>Service unavailable</body></html>",
                              R"({"name":"planet"})",
                              // A template that is no UTF-8 names no address.
                              "{\"tiles\":[\"https://x/\xff/{z}/{x}/{y}\"]}"};
  for (const std::string& doc : docs) {
    tilejson = doc;
    EXPECT_FALSE(resolve_vector_tile_template(c, dir.path())) << doc;
    // All rounds share one folder, so a file written for one bad document would also answer the
    // lookups after it.
    EXPECT_FALSE(fs::exists(dir.path() / "tilejson.txt")) << doc;
  }
  // This route replaces the fixture's. Its body holds a usable template, so the status alone has
  // to make the lookup fail.
  server.route("GET", "/planet", [](const FixtureRequest&) {
    return FixtureResponse{503, {}, R"({"tiles":["https://x/{z}/{x}/{y}"]})"};
  });
  EXPECT_FALSE(resolve_vector_tile_template(c, dir.path()));
  EXPECT_FALSE(fs::exists(dir.path() / "tilejson.txt"));
}

// The basemap's host failing leaves the map black: the user is told which
// host did what, through the failure list the frame turns into a toast.
TEST_F(VectorSource, AFailingTileIndexIsReportedAsTheBasemapsFailure) {
  struct Case {
    const char* what;
    FixtureResponse answer;
    std::string said;
  };
  // The messages name the host and path without a scheme.
  const std::string index = std::string(vector_tile_host()) + "/planet";
  const Case cases[] = {
      {"503",
       {503, {{"Content-Type", "text/html"}}, "<html><body>Service Unavailable</body></html>"},
       index + " answered HTTP 503"},
      {"an error page at 200",
       {200, {{"Content-Type", "text/html"}}, "<html><body>Oops</body></html>"},
       index + " is no tile index"},
  };
  base::Runtime runtime{base::RuntimeOptions{1, 1}};
  const auto client = std::make_shared<const base::HttpClient>(
      test_support::rewritten_client_options({{std::string(vector_tile_host()), server.base_url()}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (void)take_task_errors();
    server.route("GET", "/planet", [&c](const FixtureRequest&) { return c.answer; });
    // Declared before the pipeline, whose callback refers to it, so that it is destroyed after it.
    std::atomic<int> repaints{0};
    VectorTilePipeline p = make_vector_tile_pipeline(runtime, client, {}, [&repaints] { ++repaints; });
    // A fixed instant, used for both requests below, so no retry wait can pass between them
    // however slowly the test runs.
    const auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    request_vector_template(p, now);
    std::vector<TaskError> errors;
    ASSERT_TRUE(test_support::wait_until(
        [&] {
          // Taking the errors empties the shared list, so each poll has to add what it took to
          // `errors` or it would be lost. The wait also needs the repaint, which may come before
          // or after the error.
          for (auto& e : take_task_errors()) errors.push_back(std::move(e));
          return !errors.empty() && repaints.load() > 0;
        },
        std::chrono::seconds(60), std::chrono::milliseconds(5)));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].what, "Basemap");
    EXPECT_EQ(errors[0].error, c.said);
    // A direct fetch gives the same sentence, so the toast text and the fetch's own error cannot
    // drift apart unnoticed.
    EXPECT_EQ(fetch_vector_tile_template(*client, std::nullopt).error(), c.said);
    // Asking again at the same instant, after the failure, must still leave the pipeline without a
    // template.
    request_vector_template(p, now);
    EXPECT_FALSE(p.tile_template);
  }
}

TEST_F(VectorSource, WithoutACacheFolderEveryCallAsks) {
  const auto c = make_client();
  // With a folder, the second call would be answered from the file; here both reach the server.
  EXPECT_TRUE(resolve_vector_tile_template(c, std::nullopt));
  EXPECT_TRUE(resolve_vector_tile_template(c, std::nullopt));
  EXPECT_EQ(server.request_count(), 2u);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(VectorSource, BodyCheckTellsTilesFromErrorPages) {
  const std::string tile = test_support::write_vector_tile({{"water", {}}});
  EXPECT_TRUE(check_vector_tile_body(tile));
  EXPECT_TRUE(check_vector_tile_body(""));  // an empty tile: open sea
  EXPECT_FALSE(check_vector_tile_body("<html><body>Rate limited</body></html>"));
  // Begins like gzip but does not unpack, so the leading bytes alone must not be enough to pass.
  EXPECT_FALSE(check_vector_tile_body("\x1f\x8b broken"));
}

// A cached template damaged on disk is fetched again at once, not trusted
// for the rest of its twelve hours.
TEST_F(VectorSource, ADamagedCachedTemplateIsFetchedAgain) {
  const auto c = make_client();
  // Most of these still look much like a template. The first is cut inside `{y}`, the second has a
  // control character in its host, and the last lost `{y}` altogether.
  const std::string damaged[] = {"https://tiles.example/planet/20250101/{z}/{x}/{y",
                                 "https://tiles.ex\x01mple/planet/20250101/{z}/{x}/{y}.pbf", "", "\n",
                                 "https://tiles.example/planet/20250101/{z}/{x}/"};
  std::size_t asked = 0;
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    // Overwrites the good template that the round before stored.
    std::ofstream(dir.path() / "tilejson.txt", std::ios::binary | std::ios::trunc) << text;
    // Five minutes is well within the twelve hours, so only the content can cause the new request.
    age_cache(std::chrono::minutes(5));
    EXPECT_EQ(resolve_vector_tile_template(c, dir.path()),
              "https://tiles.example/planet/20250101/{z}/{x}/{y}.pbf");
    EXPECT_EQ(server.request_count(), ++asked);
    EXPECT_EQ(base::read_build_tree_file(dir.path() / "tilejson.txt").value(),
              "https://tiles.example/planet/20250101/{z}/{x}/{y}.pbf");
  }
}

// What a byte flipped or lost on disk does to a tile: the command stream
// falls out of step, a point lands far outside, an index or a field's type is
// wrong. Each is refused, so the cached file is fetched again; a whole tile,
// with points in the buffer around it, is not.
TEST_F(VectorSource, BodyCheckRefusesTilesDamagedOnDisk) {
  using test_support::mvt_command;
  using test_support::mvt_zigzag;
  using test_support::MvtFeature;
  using test_support::MvtGeom;
  // Writes the raw command numbers as the polygon's geometry, so a test can build streams that are
  // out of step.
  const auto with_geometry = [](std::vector<std::uint32_t> raw) {
    MvtFeature f(MvtGeom::polygon, {});
    f.raw_geometry = std::move(raw);
    return test_support::write_vector_tile({{"water", {f}}});
  };
  // The square reaches from -64 to 4160, which is 64 units past each edge of a 4096-unit tile, so
  // the check for far points must leave room for a buffer.
  const std::string good = test_support::write_vector_tile(
      {{"water",
        {MvtFeature(MvtGeom::polygon, {test_support::mvt_square(-64, -64, 4160, 4160)},
                    {{"class", "lake"}})}},
       {"place",
        {MvtFeature(MvtGeom::point, {{{100, 200}}},
                    {{"name", "Norman"}, {"rank", test_support::MvtInt{3}}})}}});
  EXPECT_TRUE(check_vector_tile_body(good));
  // The same tile packed with gzip must pass too, so the check has to unpack a body before it
  // judges it.
  const auto gz = test_support::pack(test_support::Packing::gzip, {good.begin(), good.end()});
  EXPECT_TRUE(check_vector_tile_body({reinterpret_cast<const char*>(gz.data()), gz.size()}));

  // A command holds an id (1 MoveTo, 2 LineTo, 7 ClosePath) and a count, and points are zigzag
  // steps from the one before. "Parameters cut short" announces three LineTo points, six numbers,
  // and gives two. "Point far outside" starts at (100, 100), steps to (900100, 100) and comes
  // back, so only the middle point is wrong.
  const std::pair<const char*, std::string> damaged[] = {
      {"cut short", good.substr(0, good.size() - 5)},
      {"LineTo before MoveTo", with_geometry({mvt_command(2, 1), 2, 2})},
      {"unknown command", with_geometry({mvt_command(3, 1), 2, 2})},
      {"parameters cut short", with_geometry({mvt_command(1, 1), 2, mvt_command(2, 3), 4, 4})},
      {"point far outside",
       with_geometry({mvt_command(1, 1), mvt_zigzag(100), mvt_zigzag(100), mvt_command(2, 2),
                      mvt_zigzag(900000), 0, mvt_zigzag(-900000), 0, mvt_command(7, 1)})},
      {"ClosePath with a count", with_geometry({mvt_command(1, 1), 2, 2, mvt_command(7, 2)})},
      {"layer name as a number", std::string("\x1a\x02\x08\x01", 4)},
      {"key index beyond the keys",
       [] {
         MvtFeature f(MvtGeom::point, {{{1, 1}}}, {{"name", "x"}});
         std::string t = test_support::write_vector_tile({{"place", {f}}});
         // The length is given because the text holds zero bytes, at the first of which the string
         // would otherwise end.
         const auto at = t.find(std::string("\x12\x02\x00\x00", 4));  // tags: key 0, value 0
         // The feature has one key, so index 5 points past the list. If the pattern were not
         // found, the tile would stay whole, pass the check and fail this test, so the case cannot
         // go stale silently.
         if (at != std::string::npos) t[at + 2] = 5;
         return t;
       }()},
  };
  for (const auto& [what, body] : damaged) EXPECT_FALSE(check_vector_tile_body(body)) << what;
}

TEST_F(VectorSource, BatchSkipsFailedTilesWithOneWarningEach) {
  const std::string tile = test_support::write_vector_tile(
      {{"place",
        {test_support::MvtFeature{test_support::MvtGeom::point,
                                  {{{0, 0}}},
                                  {{"class", std::string("city")}, {"name", std::string("Enid")}}}}}});
  server.route_prefix("GET", "/t/", [&](const FixtureRequest& r) {
    // Only the middle of the three tiles fails, which shows that the batch goes on after a
    // failure.
    if (r.path == "/t/5/8/12.pbf") return FixtureResponse{500, {}, "<html>oops</html>"};
    return FixtureResponse{200, {{"Content-Type", "application/x-protobuf"}}, tile};
  });
  const base::HttpClient c(
      test_support::rewritten_client_options({{"https://vt.example", server.base_url()}}));
  std::vector<VisibleTile> tiles(3);
  // `VisibleTile` ends in x, z, y while `TileId` is x, y, z: these are columns 7, 8 and 9 of row
  // 12 at zoom 5.
  for (std::uint32_t i = 0; i < 3; ++i) tiles[i] = VisibleTile{0, 0, 0, 0, 7 + i, 5, 12};
  tile_fixtures::LogCapture log("warn");
  // The template carries a key in its query, which the address in the warning must leave out.
  const auto batch =
      fetch_vector_tiles(c, "https://vt.example/t/{z}/{x}/{y}.pbf?key=SECRET", tiles, VectorStyle::Dark, 5);
  ASSERT_EQ(batch.geometries.size(), 2u);
  // The tiles that loaded keep the order of the request, with column 8 left out.
  EXPECT_EQ(batch.geometries[0].tile, (TileId{7, 12, 5}));
  EXPECT_EQ(batch.geometries[1].tile, (TileId{9, 12, 5}));
  EXPECT_EQ(batch.geometries[0].vertices.size(), 4u);  // the backdrop
  ASSERT_EQ(batch.labels.size(), 2u);
  EXPECT_EQ(batch.labels[1].text, "Enid");
  // Labels are placed in fractions of the world's width. Zoom 5 has 32 columns and the point lies
  // on the left edge of column 9, so x is 9 / 32 = 0.28125.
  EXPECT_FLOAT_EQ(batch.labels[1].x, 9 / 32.0f);
  const auto warnings = log.messages("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  // The colon straight after `.pbf` shows that the query was cut off.
  EXPECT_TRUE(warnings[0].starts_with("vector tile https://vt.example/t/5/8/12.pbf: ")) << warnings[0];
  EXPECT_EQ(warnings[0].find("SECRET"), std::string::npos);
  EXPECT_TRUE(fetch_vector_tiles(c, "https://vt.example/t/{z}/{x}/{y}.pbf", {}, VectorStyle::Dark, 5)
                  .geometries.empty());
}

}  // namespace
}  // namespace gustline
