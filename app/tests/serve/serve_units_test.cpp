// The local server's pieces on their own: the query reader, the token and
// Host checks, the type tables, the documents' text forms.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <latch>
#include <thread>

#include "app/serve/documents.hpp"
#include "app/serve/files.hpp"
#include "base/refusal_log.hpp"
#include "app/serve/routes.hpp"
#include "base/json_value.hpp"

namespace gustline {
namespace {

TEST(ServeQuery, FirstPieceDecoded) {
  const struct {
    std::string query, name;
    std::optional<std::string> value;
  } cases[] = {
      {"a=1&site&site=x+y%21", "site", "x y!"},
      {"site=%zz", "site", "%zz"},
      {"site=%4", "site", "%4"},
      {"site=1&site=2", "site", "1"},
      {"Token=abc", "token", std::nullopt},
      {"token=a%2Bb", "token", "a+b"},
      {"site=%FF", "site", "\xEF\xBF\xBD"},
      {"", "site", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(query_param(c.query, c.name), c.value) << c.query;
}

TEST(ServeToken, QueryOrBearerHeaderOnly) {
  const std::string token = "s3cret-token";
  const struct {
    std::string query;
    std::vector<std::string> headers;
    bool ok;
  } cases[] = {
      {"token=s3cret-token", {}, true},
      {"token=s3cret%2Dtoken", {}, true},
      {"", {"  AuthoriZation :  Bearer   s3cret-token  \r\n"}, true},
      {"", {"Authorization: bearer s3cret-token\r\n"}, false},
      {"", {"Authorization: Bearer s3cret-tokeN\r\n"}, false},
      {"", {"Authorization: Bearer s3cret\r\n"}, false},
      {"Token=s3cret-token", {}, false},
      {"token=s3cret-token-and-more", {}, false},
      {"", {"X-Authorization: Bearer s3cret-token\r\n"}, false},
      {"", {"no colon here", "Authorization: Bearer s3cret-token\r\n"}, true},
      {"", {}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(token_presented(token, c.query, c.headers), c.ok)
        << c.query << (c.headers.empty() ? "" : c.headers.back());
  EXPECT_TRUE(same_token("abc", "abc"));
  EXPECT_FALSE(same_token("abd", "abc"));
  EXPECT_FALSE(same_token("ab", "abc"));
}

TEST(ServeHost, HostAndPortOfTheHeader) {
  const std::pair<std::string, std::string> cases[] = {
      {"127.0.0.1:8080", "127.0.0.1"},
      {"LocalHost", "localhost"},
      {"[::1]:80", "[::1]"},
      {"example.com.", "example.com"},
      {"a:b", ""},
      {"[::1", ""},
      {"host:", ""},
      {" 10.0.0.2 ", "10.0.0.2"},
      // Control and white-space bytes inside the value make no host.
      {"local host", ""},
      {"localhost\t:80", ""},
      {std::string("local\0host", 10), ""},
      {"evil\r\nX-Injected: 1", ""},
      {"[::1 ]", ""},
      {"a\x7f", ""},
      {":80", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(host_of(in), out) << in;
  const auto names = server_host_names("::");
  EXPECT_NE(std::find(names.begin(), names.end(), "[::]"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "localhost"), names.end());
}

TEST(ServeFiles, ContentTypesByExtension) {
  const std::pair<std::string, std::string> cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"app/main.js", "text/javascript; charset=utf-8"},
      {"x.mjs", "text/javascript; charset=utf-8"},
      {"INDEX.HTML", "application/octet-stream"},
      {"page.htm", "application/octet-stream"},
      {".hidden", "application/octet-stream"},
      {"dir.v2/readme", "application/octet-stream"},
      {"site.webmanifest", "application/manifest+json"},
      {"a.b.png", "image/png"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(static_content_type(path), type) << path;
}

TEST(ServeProxy, ServedTypesAndForwardedQuery) {
  const std::pair<std::optional<std::string_view>, std::string_view> types[] = {
      {"text/html; charset=utf-8", "text/plain; charset=utf-8"},
      {"application/vnd.mapbox-vector-tile", "application/x-protobuf"},
      {std::nullopt, "application/octet-stream"},
      {" application/geo+json ;x=1", "application/json"},
      {"Text/HTML", "application/octet-stream"},
      {"image/png\x01", "application/octet-stream"},
  };
  for (const auto& [in, out] : types) EXPECT_EQ(proxy_content_type(in), out) << in.value_or("none");
  EXPECT_EQ(forwarded_query("token=x"), "");
  EXPECT_EQ(forwarded_query("a=1&token=x&b=2&token"), "a=1&b=2");
  EXPECT_EQ(forwarded_query("tokens=1"), "tokens=1");
  EXPECT_EQ(proxy_allowlist().size(), 45u);
  EXPECT_TRUE(proxy_host_allowed("api.weather.gov"));
  EXPECT_FALSE(proxy_host_allowed("API.weather.gov"));
  EXPECT_FALSE(proxy_host_allowed("api.weather.gov:443"));
}

StatusReport sample_report() {
  StatusReport r;
  r.name = "Home";
  r.lat = 35.2;
  r.lon = -97.44;
  r.home = true;
  r.station = "KOUN";
  r.temp_f = 72.3f;
  r.alerts = {{"Tornado Warning", "18:45", 0.0, 3}};
  r.nearest_cell = NearestCell{"K5", 12.5, 270.0, 55.0f, std::nullopt, std::nullopt};
  return r;
}

TEST(ServeDocuments, ViewsSortMembersAndWidenFloats) {
  const std::vector<StatusReport> reports{sample_report()};
  EXPECT_EQ(
      obs_view(reports),
      R"([{"dewpoint_f":null,"gust_kt":null,"home":true,"lat":35.2,"lon":-97.44,"name":"Home",)"
      R"("nearest_cell":{"bearing_deg":270.0,"distance_km":12.5,"hail_in":null,"id":"K5","max_dbz":55.0,"tvs":null},)"
      R"("pressure_in":null,"rh":null,"station":"KOUN","temp_f":72.30000305175781,"wind_dir":null,"wind_kt":null}])");
  EXPECT_EQ(
      alerts_view(reports),
      R"([{"alerts":[{"distance_km":0.0,"escalation":3,"event":"Tornado Warning","until":"18:45"}],"name":"Home"}])");
  EXPECT_EQ(obs_view({}), "[]");
  EXPECT_EQ(alerts_view({}), "[]");
}

TEST(ServeDocuments, CellsInKeyOrder) {
  dezova::StormCell c;
  c.id = "K5";
  c.lat = 35.5;
  c.lon = -97.25;
  c.max_dbz = 12.3f;
  c.poh = -1;
  c.forecast = {{-97.0, 35.6, 15}};
  c.tvs = "TVS";
  dezova::StormCell bare;
  bare.id = "Q1";
  bare.lat = std::numeric_limits<double>::infinity();
  EXPECT_EQ(
      cells_document({c, bare}, "KTLX"),
      R"({"cells":[{"azimuth_deg":null,"hail_in":null,"id":"K5","lat":35.5,"lon":-97.25,"max_dbz":12.300000190734863,)"
      R"("meso":null,"movement_deg":null,"movement_kt":null,"poh":-1,"posh":null,"range_nm":null,"top_kft":null,)"
      R"("track":[{"lat":35.6,"lon":-97.0,"minutes":15}],"tvs":"TVS","vil":null},)"
      R"({"azimuth_deg":null,"hail_in":null,"id":"Q1","lat":null,"lon":0.0,"max_dbz":null,"meso":null,)"
      R"("movement_deg":null,"movement_kt":null,"poh":null,"posh":null,"range_nm":null,"top_kft":null,)"
      R"("track":[],"tvs":null,"vil":null}],"site":"KTLX"})");
}

TEST(ServeDocuments, LabelValuesEscaped) {
  EXPECT_EQ(escape_label_value("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
}

TEST(ServeDashboard, SiteNearestTheHomePlace) {
  EXPECT_EQ(dashboard_site({}), "KTLX");
  // An earlier place in the east, the home place in the far west.
  const std::vector<WatchedPlace> places{{"East", 40.7, -74.0, 20, false}, {"West", 47.6, -122.3, 20, true}};
  EXPECT_EQ(dashboard_site(places), "KATX");
  EXPECT_EQ(dashboard_site({places[0]}), "KDIX");  // Fort Dix lies nearer New York than Upton does
  const std::string page = dashboard_page("KATX");
  EXPECT_NE(page.find("<span id=\"site\">KATX</span>"), std::string::npos);
  EXPECT_NE(page.find("/cells.json?site=KATX"), std::string::npos);
  EXPECT_NE(page.find("/loop.gif?site=KATX"), std::string::npos);
  EXPECT_NE(page.find("gustline 0.12.0-beta.1"), std::string::npos);
}

TEST(ServeCacheAnswer, BuiltOncePerStoreAndSharedWhileFresh) {
  ResponseCache cache;
  EXPECT_EQ(cache.fresh_answer("/status.json", std::chrono::seconds(60), "application/json"), nullptr);
  cache.store("/status.json", "[1]");
  const auto a = cache.fresh_answer("/status.json", std::chrono::seconds(60), "application/json");
  ASSERT_TRUE(a);
  // The head up to its Date and Connection lines, which each connection writes.
  EXPECT_EQ(a->bytes,
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 3\r\nCache-Control: "
            "no-cache\r\n[1]");
  EXPECT_EQ(a->bytes.substr(a->head_size), "[1]");
  EXPECT_EQ(cache.fresh_answer("/status.json", std::chrono::seconds(60), "application/json"), a);
  const auto generation = cache.generation();
  cache.store("/status.json", "[22]");
  EXPECT_NE(cache.generation(), generation);
  const auto b = cache.fresh_answer("/status.json", std::chrono::seconds(60), "application/json");
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->bytes.ends_with("Content-Length: 4\r\nCache-Control: no-cache\r\n[22]"));
  EXPECT_EQ(a->bytes.substr(a->head_size), "[1]");  // a connection still sending the old one keeps it whole
  EXPECT_EQ(cache.fresh_answer("/status.json", std::chrono::seconds(0), "application/json"), nullptr);
}

// Each thread answers health checks from a copy of its own: whatever a
// copy was made from, a store, the reuse time running out or another server
// must show in that thread's next answer.
TEST(ServeHealthAnswer, EveryThreadsCopyFollowsTheCacheTheClockAndItsServer) {
  struct Case {
    const char* what;
    bool store;
    std::chrono::milliseconds later;
    bool same_answer;
  };
  const Case cases[] = {
      {"nothing changed", false, std::chrono::milliseconds(0), true},
      {"within the reuse time", false, kHealthReuse / 2, true},
      {"a store", true, std::chrono::milliseconds(0), false},
      {"past the reuse time", false, kHealthReuse * 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto now = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
    ServerState state;
    state.cache.set_clock([&now] { return now; });
    state.cache.store("/status.json", "{}");
    constexpr int kThreads = 4;
    std::vector<std::string> before(kThreads), after(kThreads);
    std::latch copied(kThreads + 1), changed(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&, i] {
        before[i] = prepared_health_answer(state)->bytes;
        copied.count_down();
        changed.wait();
        after[i] = prepared_health_answer(state)->bytes;
      });
    copied.arrive_and_wait();
    if (c.store) state.cache.store("/snapshot.png?KTLX", "png");
    now += c.later;
    changed.count_down();
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
      EXPECT_EQ(before[i], before[0]);
      EXPECT_EQ(after[i] == before[i], c.same_answer) << after[i];
    }
  }
  // Two servers answered on one thread: neither gets the other's answer.
  ServerState one, two;
  two.places.resize(2);
  one.cache.store("/status.json", "{}");
  two.cache.store("/status.json", "{}");
  for (int round = 0; round < 2; ++round) {
    EXPECT_NE(prepared_health_answer(one)->bytes.find(R"("spots":0)"), std::string::npos);
    EXPECT_NE(prepared_health_answer(two)->bytes.find(R"("spots":2)"), std::string::npos);
  }
}

TEST(RouteCounters, CountsFromManyThreadsAddUp) {
  const auto before = RouteCounter::read(RouteLabel::loop);
  constexpr int kThreads = 8, kEach = 1000;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([] {
      for (int n = 0; n < kEach; ++n) RouteCounter::count(RouteLabel::loop);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(RouteCounter::read(RouteLabel::loop) - before, std::uint64_t{kThreads * kEach});
}

TEST(ServeCacheBound, ByCountAndByBytesOldestFirst) {
  ResponseCache cache;
  cache.store("/status.json", std::string(100, 's'));  // another prefix: never dropped
  EXPECT_TRUE(cache.store_bounded("/img?a", std::string(40, 'a'), "/img?", 3, 100).empty());
  EXPECT_TRUE(cache.store_bounded("/img?b", std::string(40, 'b'), "/img?", 3, 100).empty());
  // 40 + 40 + 30 is over 100 bytes: the oldest goes although the count allows three.
  EXPECT_EQ(cache.store_bounded("/img?c", std::string(30, 'c'), "/img?", 3, 100),
            std::vector<std::string>{"/img?a"});
  EXPECT_EQ(cache.store_bounded("/img?d", std::string(1, 'd'), "/img?", 3, 100), std::vector<std::string>{});
  // Three are held: a fourth drops the oldest by count.
  EXPECT_EQ(cache.store_bounded("/img?e", std::string(1, 'e'), "/img?", 3, 100),
            std::vector<std::string>{"/img?b"});
  // Storing a held key again replaces it and drops nothing.
  EXPECT_TRUE(cache.store_bounded("/img?e", std::string(2, 'e'), "/img?", 3, 100).empty());
  EXPECT_EQ(cache.count_prefix("/img?"), 3u);
  EXPECT_TRUE(cache.fresh("/status.json", std::chrono::hours(1)));
  // One body larger than the bound alone is still answered, alone.
  EXPECT_EQ(cache.store_bounded("/img?f", std::string(500, 'f'), "/img?", 3, 100).size(), 3u);
  EXPECT_EQ(cache.count_prefix("/img?"), 1u);
}

// Render threads store and drop images of megabytes at the lowest priority
// while the loops take the same lock for the health answer's counts: a
// body freed under the lock would hold every loop for as long as the
// render thread is kept off its core. Each body here, as it is freed, asks
// the cache from another thread, which must have its answer meanwhile.
TEST(ServeCacheLock, NotHeldWhileABodyIsFreed) {
  std::vector<std::future<std::size_t>> askers;
  bool checking = true;
  int freed = 0, answered_meanwhile = 0;
  ResponseCache cache;
  const auto body = [&](char c) {
    return std::shared_ptr<const std::string>(new std::string(1 << 20, c), [&](const std::string* p) {
      if (checking) {
        askers.push_back(std::async(std::launch::async, [&] { return cache.count_prefix("/img?"); }));
        // Generous: the other thread needs only the lock.
        answered_meanwhile += askers.back().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        ++freed;
      }
      delete p;
    });
  };
  const struct {
    const char* what;
    std::function<void()> step;
  } cases[] = {
      {"replaced by a store", [&] { cache.store("/status.json", body('b')); }},
      {"replaced by a bounded store of its key", [&] { cache.store_bounded("/img?a", body('c'), "/img?", 2); }},
      {"dropped for a newer one", [&] { cache.store_bounded("/img?b", body('d'), "/img?", 1); }},
  };
  cache.store("/status.json", body('a'));
  cache.store_bounded("/img?a", body('a'), "/img?", 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int before = freed;
    c.step();
    for (auto& a : askers) a.wait();  // the lock is free now, whatever the answer
    EXPECT_EQ(freed, before + 1);
    EXPECT_EQ(answered_meanwhile, freed);
  }
  checking = false;
}

}  // namespace
// A few lines per interval, the rest counted and reported with the first
// line of a later interval; an interval with nothing held back reports none.
TEST(RefusalLog, AFewLinesPerIntervalThenACount) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  base::RefusalLog log(2, std::chrono::seconds(10), [&] { return now; });
  struct Step {
    int advance_s;
    bool write;
    std::optional<std::uint64_t> held_back;
  };
  const Step steps[] = {
      {0, true, std::nullopt},
      {0, true, std::nullopt},
      {0, false, std::nullopt},
      {9, false, std::nullopt},
      {1, true, 2},
      {0, true, std::nullopt},
      {0, false, std::nullopt},
      {30, true, 1},
      {10, true, std::nullopt},
  };
  int i = 0;
  for (const Step& st : steps) {
    now += std::chrono::seconds(st.advance_s);
    const auto v = log.admit();
    EXPECT_EQ(v.write, st.write) << "step " << i;
    EXPECT_EQ(v.held_back, st.held_back) << "step " << i;
    ++i;
  }
}

}  // namespace gustline
