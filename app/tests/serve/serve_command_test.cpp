// `gustline --serve` as a user runs it: a child process on a port the system
// picks, read from its log line, driven with libcurl, the curl program, plain
// sockets under load and a headless browser, its weather services played by
// the loopback fixture server.

#include <gtest/gtest.h>

#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include <fmt/core.h>

#include "app/headless/corner_note.hpp"
#include "app/image/image.hpp"
#include "app/serve/documents.hpp"
#include "base/http.hpp"
#include "base/json_value.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/mqtt_broker.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/raw_http.hpp"
#include "test-support/run_program.hpp"
#include "test-support/spot_weather.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace test_support;

class ServeCommand : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::TempDir home;
  test_support::FixtureServer weather;
  std::unique_ptr<test_support::RunningProgram> program;
  std::uint16_t port = 0;

  void SetUp() override { test_support::serve_spot_weather(weather); }

  std::string more_rewrites;  // ",FROM=TO" pairs for the services a test plays besides
  // The radar archive answers its listings half a minute late.
  void slow_radar_archive() {
    weather.route_prefix("GET", "/level2", [](const FixtureRequest&) {
      FixtureResponse r{404, {{"Content-Type", "application/xml"}}, "<Error><Code>NoSuchKey</Code></Error>"};
      r.delay = std::chrono::seconds(30);
      return r;
    });
    more_rewrites = ",https://unidata-nexrad-level2.s3.amazonaws.com=" + weather.base_url() + "/level2";
  }
  std::map<std::string, std::string> more_env;  // seams a case sets besides
  std::map<std::string, std::string> env() const {
    auto e = env_base();
    for (const auto& [k, v] : more_env) e[k] = v;
    return e;
  }
  std::map<std::string, std::string> env_base() const {
    return {{"GUSTLINE_TEST_NOW", "2024-05-07T02:50:00Z"},
            {"GUSTLINE_TEST_REWRITE",
             fmt::format("https://api.weather.gov={0},https://tgftp.nws.noaa.gov={0}", weather.base_url()) +
                 more_rewrites},
            {"XDG_CONFIG_HOME", (home.path() / "config").string()},
            {"XDG_CACHE_HOME", (home.path() / "cache").string()},
            {"XDG_DATA_HOME", (home.path() / "data").string()},
            {"TZ", "UTC"}};
  }
  // Starts the server and reads its port from "serving on http://<bind>:<port>".
  void start(std::vector<std::string> args, const std::string& bind = "127.0.0.1") {
    program = std::make_unique<test_support::RunningProgram>(args, dir.path(), env());
    // A sanitizer build's first start after a link, on a loaded machine,
    // has taken longer than half a minute before its first log line.
    const auto err = program->wait_for_err("serving on http://" + bind + ":", std::chrono::minutes(3));
    ASSERT_TRUE(err) << program->err();
    std::smatch m;
    // The line is whole once the next line, or its line end, has arrived.
    std::string text = *err;
    const auto line_by = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!std::regex_search(text, m, std::regex("serving on http://[^:]+:(\\d+)\n")) &&
           std::chrono::steady_clock::now() < line_by) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      text = program->err();
    }
    ASSERT_TRUE(std::regex_search(text, m, std::regex("serving on http://[^:]+:(\\d+)\n"))) << text;
    port = static_cast<std::uint16_t>(std::stoi(m[1]));
    ASSERT_NE(port, 0);
  }
  std::string url(const std::string& target) const {
    return fmt::format("http://127.0.0.1:{}{}", port, target);
  }
  // A headless browser that runs the page's scripts before it reports.
  std::vector<std::string> browser_args() const {
    return {"--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--hide-scrollbars",
            "--user-data-dir=" + (dir.path() / "browser").string(),
            "--virtual-time-budget=10000",
            "--window-size=1000,700"};
  }
};

TEST_F(ServeCommand, EveryRouteThroughLibcurl) {
  start({"--serve", "0", "--bind", "127.0.0.1"});
  const base::HttpClient client;
  const struct {
    std::string target;
    long status;
    std::string type;
  } cases[] = {
      {"/", 200, "text/html; charset=utf-8"},
      {"/status.json", 200, "application/json"},
      {"/alerts.json", 200, "application/json"},
      {"/obs.json", 200, "application/json"},
      {"/health.json", 200, "application/json"},
      {"/cells.json", 200, "application/json"},
      {"/metrics", 200, "text/plain; version=0.0.4; charset=utf-8"},
      {"/index.html", 404, "application/json"},
      {"/proxy", 404, "application/json"},
      {"/proxy/attacker.example/x", 403, "application/json"},
      {"/cells.json?site=K%20TLX", 400, "application/json"},
      {"/snapshot.png?site=K-TLX", 400, "application/json"},
  };
  for (const auto& c : cases) {
    const auto r = client.get(url(c.target));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->status, c.status) << c.target;
    const auto date =
        std::find_if(r->headers.begin(), r->headers.end(), [](const auto& h) { return h.first == "date"; });
    ASSERT_NE(date, r->headers.end()) << c.target;
    // libcurl keeps its connection: every answer keeps it open.
    const base::HttpHeaders expected{{"content-type", c.type},
                                     {"content-length", std::to_string(r->body.size())},
                                     {"cache-control", "no-cache"},
                                     {"date", date->second},
                                     {"connection", "keep-alive"}};
    EXPECT_EQ(r->headers, expected) << c.target;
  }
  // KTLX, the default site, lies inside the fixture's tornado warning.
  const auto status = client.get(url("/status.json"));
  ASSERT_TRUE(status);
  const auto doc = base::json::parse_document(status->body);
  ASSERT_TRUE(doc && doc->as_array() && doc->as_array()->size() == 1u) << status->body;
  const auto& place = doc->as_array()->front();
  EXPECT_EQ(*place.find("name"), base::json::Value("KTLX"));
  EXPECT_EQ(*place.find("station"), base::json::Value("KOUN"));
  EXPECT_NE(status->body.find(
                R"("alerts":[{"event":"Tornado Warning","until":"03:15","distance_km":0.0,"escalation":3}])"),
            std::string::npos)
      << status->body;
  const auto cells = client.get(url("/cells.json?site=ktlx"));
  ASSERT_TRUE(cells);
  EXPECT_EQ(cells->body, R"({"cells":[],"site":"KTLX"})");
  const auto metrics = client.get(url("/metrics"));
  ASSERT_TRUE(metrics);
  EXPECT_NE(metrics->body.find("gustline_http_requests_total{route=\"json\"} 5\n"), std::string::npos)
      << metrics->body;
  EXPECT_NE(metrics->body.find("gustline_http_requests_total{route=\"other\"} 2\n"), std::string::npos);
  EXPECT_NE(metrics->body.find("gustline_http_requests_total{route=\"metrics\"} 2\n"), std::string::npos);
  EXPECT_NE(metrics->body.find("gustline_spot_temp_c{spot=\"KTLX\"} 22.20\n"), std::string::npos);
  EXPECT_NE(metrics->body.find("gustline_spot_alerts{spot=\"KTLX\"} 1\n"), std::string::npos);
}

TEST_F(ServeCommand, TokensThroughTheCurlProgram) {
  GUSTLINE_REQUIRE_TOOL(curl, "curl");
  start({"--serve", "0", "--serve-token", "t0k-en"});
  const auto fetch = [&](std::vector<std::string> extra) {
    std::vector<std::string> args{"-s", "-i"};
    args.insert(args.end(), extra.begin(), extra.end());
    return test_support::run_tool(curl, args).out;
  };
  // The answer without its Date line (curl asks to keep the connection).
  const auto refused_by = [&](std::vector<std::string> extra) {
    const auto a = split_answer(fetch(std::move(extra)));
    return a.date.empty() ? "no Date line" : "HTTP/1.1 " + a.status + "\r\n" + a.head + "\r\n" + a.body;
  };
  const std::string refused = R"({"error":"missing or bad bearer token"})";
  const std::string refused_answer = "HTTP/1.1 401 Unauthorized\r\n" +
                                     expected_head("application/json", refused.size(), true) + "\r\n" +
                                     refused;
  EXPECT_EQ(refused_by({url("/status.json")}), refused_answer);
  EXPECT_EQ(refused_by({url("/status.json?token=t0k-eN")}), refused_answer);
  EXPECT_EQ(refused_by({"-H", "Authorization: bearer t0k-en", url("/metrics")}), refused_answer);
  EXPECT_EQ(refused_by({"-H", "Authorization: Bearer t0k-e", url("/metrics")}), refused_answer);
  EXPECT_EQ(refused_by({url("/health.json?Token=t0k-en")}), refused_answer);
  const std::string by_query = fetch({url("/health.json?token=t0k%2Den")});
  EXPECT_TRUE(by_query.starts_with("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n")) << by_query;
  const std::string by_header = fetch({"-H", "authorization:   Bearer t0k-en  ", url("/metrics")});
  EXPECT_TRUE(by_header.starts_with("HTTP/1.1 200 OK\r\n")) << by_header;
  EXPECT_NE(by_header.find("gustline_http_requests_total{route=\"denied\"} 5\n"), std::string::npos)
      << by_header;
  EXPECT_NE(by_header.find("gustline_http_requests_total{route=\"json\"} 1\n"), std::string::npos)
      << by_header;
  // A browser page of another name that resolves here is refused whatever it presents.
  const std::string rebound = fetch({"-H", "Host: attacker.example", url("/status.json?token=t0k-en")});
  EXPECT_TRUE(rebound.starts_with("HTTP/1.1 421 Misdirected Request\r\n")) << rebound;
  EXPECT_EQ(program->err().find("t0k-en"), std::string::npos) << program->err();
}

TEST_F(ServeCommand, TheSettingsTokenWithoutTheOption) {
  std::filesystem::create_directories(home.path() / "config" / "gustline" / "config");
  std::ofstream(home.path() / "config" / "gustline" / "config" / "settings.json")
      << R"({"serve_token":"from-settings"})";
  start({"--serve", "0"});
  EXPECT_EQ(split_answer(round_trip(port, get_request("/metrics", port)).bytes).status, "401 Unauthorized");
  EXPECT_EQ(split_answer(round_trip(port, get_request("/metrics?token=from-settings", port)).bytes).status,
            "200 OK");
}

TEST_F(ServeCommand, BeyondLoopbackOnlyWithAToken) {
  auto r = test_support::run_gustline({"--serve", "0", "--bind", "0.0.0.0"}, dir.path(), env());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(test_support::lines_of(r.err).back().starts_with(
      "serve failed: 0.0.0.0 is reachable from other machines: a bearer token is required"))
      << r.err;
  start({"--serve", "0", "--bind", "0.0.0.0", "--serve-token", "lan-token"}, "0.0.0.0");
  EXPECT_NE(program->err().find("bound to all interfaces, bearer token required"), std::string::npos);
  // Reached at the loopback address, which names this server.
  EXPECT_EQ(split_answer(round_trip(port, get_request("/metrics?token=lan-token", port)).bytes).status,
            "200 OK");
  // A port that is taken fails the start.
  const auto taken = std::to_string(port);
  r = test_support::run_gustline({"--serve", taken, "--bind", "0.0.0.0", "--serve-token", "x"}, dir.path(),
                                 env());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(test_support::lines_of(r.err).back().starts_with(
      "serve failed: cannot listen on 0.0.0.0:" + taken + ": "))
      << r.err;
}

TEST_F(ServeCommand, APortOutOfRangeIsRefused) {
  for (const char* given : {"99999", "-5", "http"}) {
    const auto r = test_support::run_gustline({"--serve", given}, dir.path(), env());
    EXPECT_EQ(r.status, 2) << given;
    EXPECT_EQ(test_support::lines_of(r.err).back(),
              fmt::format("--serve PORT: '{}' is not a port, a whole number from 0 to 65535", given))
        << r.err;
    EXPECT_EQ(r.err.find("serving on"), std::string::npos) << r.err;
  }
}

TEST_F(ServeCommand, TheWebRootReplacesTheBuiltInPage) {
  std::filesystem::create_directories(dir.path() / "site");
  std::ofstream(dir.path() / "site" / "index.html") << "<h1>my page</h1>";
  start({"--serve", "0", "--web-root", (dir.path() / "site").string()});
  const auto a = split_answer(round_trip(port, get_request("/", port)).bytes);
  EXPECT_EQ(a.status, "200 OK");
  EXPECT_EQ(a.body, "<h1>my page</h1>");
  EXPECT_EQ(split_answer(round_trip(port, get_request("/../site/index.html", port)).bytes).status,
            "404 Not Found");
}

TEST_F(ServeCommand, ALoadRunLeavesNoErrorAndNoDescriptor) {
  start({"--serve", "0"});
  // The first status build opens the connections to the services; after it
  // every answer comes from memory.
  ASSERT_EQ(split_answer(round_trip(port, get_request("/status.json", port)).bytes).status, "200 OK");
  ASSERT_EQ(split_answer(round_trip(port, get_request("/cells.json", port)).bytes).status, "200 OK");
  const std::size_t before = program->open_descriptors();
  constexpr int kClients = 64, kEach = 60;
  const std::pair<std::string, std::string> targets[] = {
      {"/status.json", "200 OK"}, {"/metrics", "200 OK"},     {"/health.json", "200 OK"},
      {"/cells.json", "200 OK"},  {"/nope", "404 Not Found"}, {"/", "200 OK"}};
  std::atomic<int> answered{0}, wrong{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < kClients; ++t)
    clients.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        const auto& [target, status] = targets[(t + i) % std::size(targets)];
        const auto raw = round_trip(port, get_request(target, port));
        const auto a = split_answer(raw.bytes);
        const std::string type =
            a.head.substr(0, a.head.find("\r\n")).substr(std::min<std::size_t>(a.head.size(), 14));
        if (a.status == status && raw.closed && !raw.reset && a.head == expected_head(type, a.body.size()))
          ++answered;
        else
          ++wrong;
      }
    });
  for (auto& c : clients) c.join();
  EXPECT_EQ(answered, kClients * kEach);
  EXPECT_EQ(wrong, 0);
  // Every connection is closed by the time its client saw the end; the
  // server's side may take a moment longer.
  std::size_t after = program->open_descriptors();
  for (int i = 0; i < 250 && after > before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    after = program->open_descriptors();
  }
  EXPECT_LE(after, before);  // a connection to the services may have closed meanwhile
}

TEST_F(ServeCommand, SlowAndOversizedClientsDoNotStopTheServer) {
  start({"--serve", "0"});
  std::vector<int> idle;
  for (int i = 0; i < 20; ++i) {
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    send_all(fd, "GET /status.json HTTP/1.1\r\nHost: loc");  // and then nothing
    idle.push_back(fd);
  }
  const auto big = round_trip(port, "GET /" + std::string(20'000, 'x') + " HTTP/1.1\r\n\r\n");
  EXPECT_EQ(split_answer(big.bytes).status, "414 URI Too Long");
  EXPECT_EQ(split_answer(round_trip(port, get_request("/metrics", port)).bytes).status, "200 OK");
  for (const int fd : idle) ::close(fd);
}

// The answers in `bytes`, one after another: each head and its body by its Content-Length.
std::vector<Answer> answers_in(std::string bytes) {
  std::vector<Answer> out;
  while (bytes.starts_with("HTTP/1.1 ")) {
    const std::size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos) break;
    std::smatch m;
    const std::string head = bytes.substr(0, end + 4);
    const std::size_t length =
        std::regex_search(head, m, std::regex("Content-Length: (\\d+)\r\n")) ? std::stoul(m[1]) : 0;
    out.push_back(split_answer(bytes.substr(0, end + 4 + length)));
    bytes.erase(0, end + 4 + length);
  }
  if (!bytes.empty()) out.push_back(Answer{"unreadable: " + bytes.substr(0, 40), {}, {}, {}});
  return out;
}

// What the server reads of a request head, through the executable: empty
// lines before a request are passed over (never answered), the absolute form
// is served, a head that two readers could read apart is refused, and a
// length of 0 keeps the connection.
TEST_F(ServeCommand, TheHeadRules) {
  using namespace std::string_literals;
  start({"--serve", "0", "--serve-token", "tk"});
  const std::string at = "127.0.0.1:" + std::to_string(port);
  const std::string host = "Host: " + at + "\r\n";
  const std::string health = "GET /health.json?token=tk HTTP/1.1\r\n" + host;
  const std::string refused_head = "400 Bad Request";
  struct Case {
    const char* name;
    std::string sent;  // then the client ends its side
    std::vector<std::string> statuses;  // every answer, in order
    std::string first_body = {};
  };
  const Case cases[] = {
      {"a bare line end", "\r\n", {}},
      {"bare line ends alone", "\r\n\n\r\n", {}},
      {"line ends before a request", "\r\n\r\n" + health + "\r\n", {"200 OK"}},
      {"a line end after a request", health + "\r\n\r\n", {"200 OK"}},
      {"a line end between two requests", health + "\r\n\r\n" + health + "\r\n", {"200 OK", "200 OK"}},
      {"the absolute form", "GET http://" + at + "/health.json?token=tk HTTP/1.1\r\n" + host + "\r\n",
       {"200 OK"}},
      // Its host is the one asked for, whatever the Host line says.
      {"the absolute form of another host", "GET http://attacker.example/health.json?token=tk HTTP/1.1\r\n" + host + "\r\n",
       {"421 Misdirected Request"}},
      {"the absolute form with an odd Host line", "GET HTTP://" + at + "/health.json?token=tk HTTP/1.1\r\nHost: elsewhere.example\r\n\r\n",
       {"200 OK"}},
      {"a header line without a colon", health + "X-Note\r\n\r\n", {refused_head},
       R"({"error":"header line without a colon"})"},
      {"a NUL in a header name", health + "X-A\0b: 1\r\n\r\n"s, {refused_head},
       R"({"error":"NUL in the request head"})"},
      {"a NUL in a header value", health + "X-A: \0\r\n\r\n"s, {refused_head}},
      {"a NUL in the target", "GET /health.json\0 HTTP/1.1\r\n"s + host + "\r\n", {refused_head}},
      {"a tab between the words", "GET\t/health.json?token=tk HTTP/1.1\r\n" + host + "\r\n", {refused_head},
       R"({"error":"request line not split by single spaces"})"},
      {"a tab after the version", "GET /health.json?token=tk HTTP/1.1\t\r\n" + host + "\r\n", {refused_head}},
      {"two spaces", "GET  /health.json?token=tk HTTP/1.1\r\n" + host + "\r\n", {refused_head}},
      {"a space before the method", " GET /health.json?token=tk HTTP/1.1\r\n" + host + "\r\n", {refused_head}},
      {"a length of 0 keeps the connection", health + "Content-Length: 0\r\n\r\n" + health + "\r\n",
       {"200 OK", "200 OK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto raw = round_trip(port, c.sent, true);
    EXPECT_TRUE(raw.closed);
    const auto answers = answers_in(raw.bytes);
    std::vector<std::string> statuses;
    for (const auto& a : answers) statuses.push_back(a.status);
    EXPECT_EQ(statuses, c.statuses) << raw.bytes;
    if (!c.first_body.empty() && !answers.empty()) {
      EXPECT_EQ(answers[0].body, c.first_body);
    }
  }
  // The kept connection of a request with a length of 0 says so.
  const auto kept = answers_in(round_trip(port, health + "Content-Length: 0\r\n\r\n", true).bytes);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(kept[0].head.find("Connection: keep-alive\r\n"), std::string::npos) << kept[0].head;
}

// The kernel's TCP_INFO up to its count of data segments received, which the C
// library's older copy of the record stops short of (Linux 4.6 and later fill it).
struct KernelTcpInfo {
  std::uint8_t flags[8];
  std::uint32_t counts[24];  // rto ... total_retrans
  std::uint64_t rates[4];    // pacing_rate ... bytes_received
  std::uint32_t segs_out, segs_in, notsent_bytes, min_rtt, data_segs_in, data_segs_out;
};
static_assert(offsetof(KernelTcpInfo, data_segs_in) == 152);

// One kept connection asks for a small static file again and again: each
// answer, head and body, comes in one segment, so none waits for the
// client's acknowledgement of a part before it (a client delays that ACK by
// some 40 ms). The count of data segments the client's socket received
// (TCP_INFO) says so whatever the machine's speed; a larger file comes
// whole after its head.
TEST_F(ServeCommand, AKeptStaticAnswerLeavesInOneWrite) {
  const std::string page(4096, 'p');
  std::string big(1u << 20, 'b');
  for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('A' + i % 26);
  std::filesystem::create_directories(dir.path() / "site");
  std::ofstream(dir.path() / "site" / "page4k.html") << page;
  std::ofstream(dir.path() / "site" / "big.bin", std::ios::binary) << big;
  start({"--serve", "0", "--web-root", (dir.path() / "site").string()});
  const int fd = connect_loopback(port);
  ASSERT_GE(fd, 0);
  const auto data_segments_in = [fd] {
    KernelTcpInfo info{};
    socklen_t length = sizeof info;
    EXPECT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length), 0);
    EXPECT_GE(length, offsetof(KernelTcpInfo, data_segs_in) + sizeof info.data_segs_in);
    return info.data_segs_in;
  };
  // One answer read by its length, as a browser or wrk reads it.
  const auto next_answer = [fd](const std::string& request, bool head_only = false) {
    EXPECT_TRUE(send_all(fd, request));
    std::string bytes;
    std::size_t want = std::string::npos;
    char buf[65536];
    while (bytes.size() < want) {
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      bytes.append(buf, static_cast<std::size_t>(n));
      const std::size_t end = bytes.find("\r\n\r\n");
      std::smatch m;
      if (want == std::string::npos && end != std::string::npos) {
        const std::string head = bytes.substr(0, end);
        want = end + 4;
        if (!head_only && std::regex_search(head, m, std::regex("Content-Length: (\\d+)"))) want += std::stoul(m[1]);
      }
    }
    return split_answer(bytes);
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const auto before = data_segments_in();
    const auto a = next_answer(kept_request("/page4k.html", port));
    EXPECT_EQ(a.status, "200 OK");
    EXPECT_EQ(a.head, expected_head("text/html; charset=utf-8", page.size(), true));
    EXPECT_TRUE(a.body == page);
    EXPECT_EQ(data_segments_in() - before, 1u);
  }
  for (int i = 0; i < 2; ++i) {
    const auto a = next_answer(kept_request("/big.bin", port));
    EXPECT_EQ(a.head, expected_head("application/octet-stream", big.size(), true));
    EXPECT_TRUE(a.body == big);
  }
  // A HEAD of either is its head alone, on the same connection.
  const auto head = next_answer("HEAD /page4k.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true);
  EXPECT_EQ(head.head, expected_head("text/html; charset=utf-8", page.size(), true));
  EXPECT_EQ(head.body, "");
  ::close(fd);
}

// The anonymous memory of a process in bytes (RssAnon of /proc/<pid>/status),
// where a copy of an answer would be. The resident total also counts pages of
// the program and its libraries, which come in as a path is first taken and
// go again whenever the machine runs short of memory.
std::uint64_t anonymous_bytes(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("RssAnon:")) return std::stoull(line.substr(8)) * 1024;
  return 0;
}

// Whether the server has closed `fd` by now (end of stream or reset).
bool serve_closed_now(int fd) {
  char b;
  const ssize_t n = ::recv(fd, &b, 1, MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

TEST_F(ServeCommand, TricklingHeadsCannotKeepGoodRequestsOut) {
  start({"--serve", "0"});
  // 300 clients from two addresses open requests they never finish, as a
  // slow-loris attack does: more than there are slots, and each address
  // more than its own share.
  std::vector<int> slow[2];
  for (int i = 0; i < 150; ++i)
    for (int a = 0; a < 2; ++a) {
      const int fd = connect_from(port, 2 + a);
      ASSERT_GE(fd, 0);
      send_all(fd, "GET /status.json HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Wait: ");
      slow[a].push_back(fd);
    }
  // Each address holds at most its share: its oldest heads are closed.
  for (int a = 0; a < 2; ++a) {
    std::size_t closed = 0;
    for (int i = 0; i < 1000 && closed < 22; ++i) {
      closed = std::count_if(slow[a].begin(), slow[a].end(), serve_closed_now);
      if (closed < 22) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(closed, 22u) << "address 127.0.0." << 2 + a;
  }
  // Every slot is taken by an unfinished head now; good requests still get answers.
  int good = 0;
  for (int i = 0; i < 20; ++i)
    good += split_answer(round_trip(port, get_request("/health.json", port)).bytes).status == "200 OK";
  EXPECT_EQ(good, 20);
  for (auto& list : slow)
    for (const int fd : list) ::close(fd);
}

TEST_F(ServeCommand, ClientsThatNeverReadCostNoCopyOfTheirAnswer) {
  // 32 MiB of static file and 48 MiB of proxied body, asked for by clients
  // that then read nothing: the server streams, so its memory stays put.
  const std::string big(32u << 20, 'f');
  const std::string upstream(48u << 20, 'p');
  std::filesystem::create_directories(dir.path() / "site");
  std::ofstream(dir.path() / "site" / "big.bin") << big;
  weather.file("/big.bin", upstream, {{"Content-Type", "application/octet-stream"}});
  ASSERT_NO_FATAL_FAILURE(start({"--serve", "0", "--web-root", (dir.path() / "site").string()}));
  ASSERT_EQ(split_answer(round_trip(port, get_request("/status.json", port)).bytes).status, "200 OK");
  // Both paths are taken once by a client that reads, before the memory is
  // first read: what a path sets up on first use (the threads it runs on,
  // the proxy's client) is no copy of an answer, however long it takes.
  const auto file = split_answer(round_trip(port, get_request("/big.bin", port)).bytes);
  EXPECT_EQ(file.head, expected_head("application/octet-stream", big.size()));
  EXPECT_TRUE(file.body == big);
  const auto proxied =
      split_answer(round_trip(port, get_request("/proxy/api.weather.gov/big.bin", port)).bytes);
  EXPECT_EQ(proxied.head, expected_head("application/octet-stream", upstream.size()));
  EXPECT_TRUE(proxied.body == upstream);
  const std::uint64_t before = anonymous_bytes(program->pid());
  ASSERT_GT(before, 0u);
  std::vector<int> idle;
  const auto ask = [&](const std::string& target) {
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    send_all(fd, get_request(target, port));
    idle.push_back(fd);
  };
  for (int i = 0; i < 20; ++i) ask("/big.bin");
  for (int i = 0; i < 5; ++i) ask("/proxy/api.weather.gov/big.bin");
  // Every answer has begun before the memory is read (a proxied one once
  // its whole body is in), and begun as a 200: an answer that gave up holds
  // nothing and would prove nothing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  for (const int fd : idle) {
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 100) == 0 && std::chrono::steady_clock::now() < deadline) {
    }
    char head[12] = {};
    ASSERT_EQ(::recv(fd, head, sizeof head, MSG_PEEK | MSG_DONTWAIT), 12);
    ASSERT_EQ(std::string_view(head, sizeof head), "HTTP/1.1 200");
  }
  const std::uint64_t after = anonymous_bytes(program->pid());
  EXPECT_LT(after, before + (100u << 20)) << "before " << before << ", after " << after;
  for (const int fd : idle) ::close(fd);
  // A client that reads still gets every byte.
  const auto whole = split_answer(round_trip(port, get_request("/big.bin", port)).bytes);
  EXPECT_EQ(whole.head, expected_head("application/octet-stream", big.size()));
  EXPECT_TRUE(whole.body == big);
}

// Opens `count` connections from 127.0.0.2, .3 and .4 in turn, each asking
// for `target(i)` and never reading. Gives the sockets.
std::vector<int> never_reading_clients(std::uint16_t port, int count,
                                       const std::function<std::string(int)>& target) {
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) {
    const int fd = connect_from(port, 2 + i % 3);
    if (fd < 0) break;
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    send_all(fd, get_request(target(i), port));
    fds.push_back(fd);
  }
  return fds;
}

// How many of `fds` have an answer begun, waiting up to a minute for `least` of them.
std::size_t answers_begun(const std::vector<int>& fds, std::size_t least) {
  // A deadline, not a count of rounds: poll returns at once while any
  // answer is readable, so rounds say nothing of how long was waited.
  std::size_t begun = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (begun < least && std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> polls;
    for (const int fd : fds) polls.push_back({fd, POLLIN, 0});
    ::poll(polls.data(), polls.size(), 100);
    begun = std::count_if(polls.begin(), polls.end(), [](const pollfd& p) { return p.revents != 0; });
  }
  return begun;
}

// Good small requests from every address, the attackers' own included.
int good_answers(std::uint16_t port) {
  int good = 0;
  for (int i = 0; i < 20; ++i)
    good += split_answer(round_trip_from(1 + i % 4, port, get_request("/health.json", port)).bytes).status ==
            "200 OK";
  return good;
}

// A client that takes part of a large answer and then resets (SO_LINGER 0)
// or just closes: the server's next write, sendfile's included, meets a
// dead peer. That must cost the one connection, never the server.
TEST_F(ServeCommand, ClientsThatResetOrCloseInTheMiddleOfAnAnswerLeaveTheServerRunning) {
  std::filesystem::create_directories(dir.path() / "site");
  std::ofstream(dir.path() / "site" / "big.bin") << std::string(8u << 20, 'f');
  start({"--serve", "0", "--web-root", (dir.path() / "site").string()});
  for (const bool reset : {true, false, true, false}) {
    for (int i = 0; i < 4; ++i) {
      const int fd = connect_loopback(port);
      ASSERT_GE(fd, 0);
      ASSERT_TRUE(send_all(fd, get_request("/big.bin", port)));
      // Part of the answer, so the server is in the middle of sending the file.
      std::size_t got = 0;
      char buf[65536];
      while (got < (256u << 10)) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        ASSERT_GT(n, 0) << "the answer stopped after " << got << " bytes";
        got += static_cast<std::size_t>(n);
      }
      if (reset) {
        const linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      }
      ::close(fd);
    }
    // The server took every cut and still answers.
    const auto a = split_answer(round_trip(port, get_request("/health.json", port)).bytes);
    ASSERT_EQ(a.status, "200 OK") << (reset ? "after resets" : "after closes") << "\n" << program->err();
  }
  EXPECT_EQ(program->wait_exit(std::chrono::milliseconds(0)), -1) << program->err();
}

TEST_F(ServeCommand, ClientsThatNeverReadALargeFileCannotKeepGoodRequestsOut) {
  std::filesystem::create_directories(dir.path() / "site");
  std::ofstream(dir.path() / "site" / "big.bin") << std::string(32u << 20, 'f');
  start({"--serve", "0", "--web-root", (dir.path() / "site").string()});
  ASSERT_EQ(split_answer(round_trip(port, get_request("/status.json", port)).bytes).status, "200 OK");
  // 256 clients from three addresses, as many as there are slots.
  const auto stalled = never_reading_clients(port, 256, [](int) { return "/big.bin"; });
  ASSERT_EQ(stalled.size(), 256u);
  ASSERT_EQ(answers_begun(stalled, stalled.size()), stalled.size());
  // Each address holds a few of the large answers; the rest were turned away.
  std::size_t sending = 0;
  for (const int fd : stalled) {
    char head[12] = {};
    ::recv(fd, head, sizeof head, MSG_PEEK);
    sending += std::string_view(head, sizeof head) == "HTTP/1.1 200";
  }
  EXPECT_GT(sending, 0u);
  EXPECT_LE(sending, 3u * 32);
  EXPECT_EQ(good_answers(port), 20);
  for (const int fd : stalled) ::close(fd);
}

TEST_F(ServeCommand, WaitingRendersCannotKeepGoodRequestsOut) {
  // Every image waits.
  slow_radar_archive();
  start({"--serve", "0"});
  ASSERT_EQ(split_answer(round_trip(port, get_request("/status.json", port)).bytes).status, "200 OK");
  // 256 different pictures from three addresses: a few wait their turn,
  // the rest are turned away at once.
  const auto renders = never_reading_clients(
      port, 256, [](int i) { return fmt::format("/snapshot.png?site=KTLX&size={}", 256 + i); });
  ASSERT_EQ(renders.size(), 256u);
  const std::size_t answered = answers_begun(renders, 256 - 8);
  EXPECT_GE(answered, 256u - 8);
  EXPECT_LT(answered, 256u);
  EXPECT_EQ(good_answers(port), 20);
  for (const int fd : renders) ::close(fd);
}

// The nice values of the process's threads (/proc/<pid>/task/*/stat).
struct ThreadPriority {
  int nice = 0;
  int policy = SCHED_OTHER;
};

std::vector<ThreadPriority> thread_priorities(int pid) {
  std::vector<ThreadPriority> out;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator(fmt::format("/proc/{}/task", pid), ec)) {
    const std::string stat = slurp(task.path() / "stat");
    const std::size_t after_name = stat.rfind(')');
    if (after_name == std::string::npos) continue;
    std::istringstream fields(stat.substr(after_name + 2));
    std::string field;
    // State is field 3 of the file; nice is field 19, the scheduling policy 41.
    ThreadPriority p;
    int i = 3;
    for (; i <= 41 && fields >> field; ++i) {
      if (i == 19) p.nice = std::stoi(field);
      if (i == 41) p.policy = std::stoi(field);
    }
    if (i > 41) out.push_back(p);
  }
  return out;
}

// A render takes the cores for seconds: its thread (and the threads it
// starts) runs at the lowest priority and in the idle class, which gives
// the core back the moment an event loop has work (a nice value alone sets
// the share, and a render that took the core keeps it for its time slice),
// while the event loops run at the normal one (the one the server was
// started with: a test run under `nice` starts it lower).
TEST_F(ServeCommand, RendersRunAtTheLowestPriority) {
  // The render waits on its thread meanwhile.
  slow_radar_archive();
  start({"--serve", "0"});
  const int fd = connect_loopback(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(send_all(fd, get_request("/snapshot.png?site=KTLX&size=256", port)));
  const int normal = ::getpriority(PRIO_PROCESS, 0);
  // Started at the lowest nice value, a render thread is told by its class alone.
  const auto lowered = [normal](const ThreadPriority& p) {
    return normal < 19 ? p.nice == 19 : p.policy == SCHED_IDLE;
  };
  EXPECT_TRUE(test_support::wait_until(
      [&] {
        const auto threads = thread_priorities(program->pid());
        return std::count_if(threads.begin(), threads.end(), lowered) >= 1;
      },
      std::chrono::minutes(1)));
  const auto threads = thread_priorities(program->pid());
  for (const auto& t : threads)
    if (lowered(t)) {
      EXPECT_EQ(t.policy, SCHED_IDLE) << "a render thread outside the idle class";
    }
  EXPECT_GE(std::count_if(threads.begin(), threads.end(),
                          [normal](const ThreadPriority& p) { return p.nice == normal && p.policy == SCHED_OTHER; }),
            2)
      << "the main thread and an event loop at least";
  EXPECT_EQ(split_answer(round_trip(port, get_request("/health.json", port)).bytes).status, "200 OK");
  ::close(fd);
}

TEST_F(ServeCommand, OneStatusCollectionForManyWaitingRequests) {
  // The alert feed answers slowly, so the requests come while the first
  // collection is under way: they wait for it and share its result.
  weather.route("GET", "/alerts/active", [](const FixtureRequest&) {
    FixtureResponse r{200, {{"Content-Type", "application/geo+json"}}, alerts_fixture("active.geojson")};
    r.delay = std::chrono::milliseconds(500);
    return r;
  });
  start({"--serve", "0"});
  std::atomic<int> ok{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 32; ++i)
    clients.emplace_back([&] {
      ok += split_answer(round_trip(port, get_request("/status.json", port)).bytes).status == "200 OK";
    });
  for (auto& t : clients) t.join();
  EXPECT_EQ(ok, 32);
  const auto requests = weather.requests();
  // A collection asks for the nationwide list once (and then for its place's own).
  EXPECT_EQ(
      std::count_if(requests.begin(), requests.end(),
                    [](const FixtureRequest& r) { return r.path == "/alerts/active" && r.query.empty(); }),
      1);
}

TEST_F(ServeCommand, ABurstOfHealthChecksDuringAnOutageAsksTheFeedsOnce) {
  weather.route("GET", "/alerts/active", [](const FixtureRequest&) {
    return FixtureResponse{503, {{"Content-Type", "text/plain"}}, "down"};
  });
  start({"--serve", "0"});
  weather.clear_requests();
  constexpr int kRequests = 40;
  const auto began = std::chrono::steady_clock::now();
  int unhealthy = 0;
  for (int i = 0; i < kRequests; ++i) {
    const auto a = split_answer(round_trip(port, get_request("/health.json", port)).bytes);
    const auto h = base::json::parse_document(a.body);
    unhealthy += a.status == "200 OK" && h && *h->find("feeds_ok") == base::json::Value(false);
  }
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(unhealthy, kRequests);
  const auto requests = weather.requests();
  const auto asked = std::count_if(requests.begin(), requests.end(), [](const FixtureRequest& r) {
    return r.path == "/alerts/active" && r.query.empty();
  });
  // A failed collection is the answer for a while: one per such while
  // however slow this machine is, not one per request.
  EXPECT_GE(asked, 1);
  EXPECT_LE(asked, 1 + took / kFailedCollectionFreshness) << asked << " collections for " << kRequests;
}

TEST_F(ServeCommand, RequestBytesReachTheLogEscaped) {
  std::filesystem::create_directories(dir.path() / "site");
  start({"--serve", "0", "--web-root", (dir.path() / "site").string()});
  // (A NUL is refused with the head: it never reaches a route or the log.)
  const std::string nasty = std::string(
      "/..\x01\x1b[2J\x1b]0;owned\x07\xc2\x9b"
      "31m",
      23);
  round_trip(port, "GET " + nasty + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  round_trip(port,
             "GET /proxy/nope.example/\x1b[5m HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const auto err = program->wait_for_err("proxy refused");
  ASSERT_TRUE(err);
  EXPECT_NE(err->find(R"(refused traversal attempt: /..\x01\x1b[2J\x1b]0;owned\x07\xc2\x9b31m)"),
            std::string::npos)
      << *err;
  EXPECT_NE(err->find(R"(proxy refused /proxy/nope.example/\x1b[5m: host not in allowlist)"),
            std::string::npos)
      << *err;
  for (const char raw : {'\x01', '\x1b', '\x07'}) EXPECT_EQ(err->find(raw), std::string::npos);
  EXPECT_EQ(err->find("\xc2\x9b"), std::string::npos);
}

TEST_F(ServeCommand, TheDashboardRendersTheStatusInABrowser) {
  GUSTLINE_REQUIRE_TOOL(chromium, "chromium");
  start({"--serve", "0"});
  ASSERT_EQ(split_answer(round_trip(port, get_request("/status.json", port)).bytes).status, "200 OK");
  const auto common = browser_args();
  auto args = common;
  args.push_back("--dump-dom");
  args.push_back(url("/"));
  const auto dom = test_support::run_tool(chromium, args);
  ASSERT_EQ(dom.status, 0) << dom.err;
  EXPECT_NE(dom.out.find(R"(<span id="site">KTLX</span>)"), std::string::npos) << dom.out;
  EXPECT_NE(dom.out.find(R"(<b class="spot">KTLX</b>)"), std::string::npos) << dom.out;
  EXPECT_NE(dom.out.find(R"(<div class="cond">72°F · dew 60° · SSW 12 kt</div>)"), std::string::npos)
      << dom.out;
  EXPECT_NE(dom.out.find(R"(<div class="alert">Tornado Warning until 03:15</div>)"), std::string::npos)
      << dom.out;
  EXPECT_EQ(dom.out.find("loading…"), std::string::npos);
  // The time of the answer replaced the dash, and no failure is shown.
  EXPECT_EQ(dom.out.find(R"(<span id="when">—</span>)"), std::string::npos);
  EXPECT_EQ(dom.out.find(R"(<span id="when">offline)"), std::string::npos);

  args = common;
  const auto shot = dir.path() / "dashboard.png";
  args.push_back("--screenshot=" + shot.string());
  args.push_back(url("/"));
  const auto r = test_support::run_tool(chromium, args);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto image = decode_image(test_support::slurp(shot));
  ASSERT_TRUE(image) << image.error();
  // The alert box is drawn in its own colours: the red background and the left border.
  std::size_t box = 0, border = 0, page = 0;
  for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4) {
    const auto* p = &image->pixels[i];
    box += p[0] == 0x3d && p[1] == 0x1d && p[2] == 0x1d;
    border += p[0] == 0xf8 && p[1] == 0x51 && p[2] == 0x49;
    page += p[0] == 0x0e && p[1] == 0x11 && p[2] == 0x16;
  }
  EXPECT_GT(box, 2000u);
  EXPECT_GT(border, 30u);
  EXPECT_GT(page, image->pixels.size() / 4 / 3);
}

}  // namespace
}  // namespace gustline

namespace gustline {
namespace {

TEST_F(ServeCommand, TheDashboardCarriesItsTokenAndSaysWhyTheRadarFailed) {
  GUSTLINE_REQUIRE_TOOL(chromium, "chromium");
  // No radar archive is played here: the picture fails.
  start({"--serve", "0", "--serve-token", "tk-1"});
  auto args = browser_args();
  args.push_back("--dump-dom");
  args.push_back(url("/?token=tk-1"));
  const auto dom = test_support::run_tool(chromium, args);
  ASSERT_EQ(dom.status, 0) << dom.err;
  for (const char* link :
       {R"(href="/status.json?token=tk-1")", R"(href="/cells.json?token=tk-1&amp;site=KTLX")",
        R"(href="/loop.gif?token=tk-1&amp;site=KTLX")", R"(href="/health.json?token=tk-1")",
        R"(href="/metrics?token=tk-1")"})
    EXPECT_NE(dom.out.find(link), std::string::npos) << link << "\n" << dom.out;
  // What failed, for which site, and when the page tries again; the chain
  // of causes stays in the server's log.
  EXPECT_NE(dom.out.find(R"(<div id="radar-note" class="card">The radar picture of KTLX could not be drawn: )"
                         "the radar bucket could not be reached for KTLX on 2024-05-07. Next try at "),
            std::string::npos)
      << dom.out;
  const std::size_t note = dom.out.find(R"(<div id="radar-note" class="card">)");
  const std::string shown =
      note == std::string::npos ? "" : dom.out.substr(note, dom.out.find("</div>", note) - note);
  for (const char* internal : {"no volumes", "list_files", "503", "127.0.0.1", "error"})
    EXPECT_EQ(shown.find(internal), std::string::npos) << internal << " in " << shown;
  EXPECT_NE(program->err().find("request failed: could not list the volumes of KTLX"), std::string::npos)
      << program->err();
  EXPECT_NE(dom.out.find(R"(<img id="radar" alt="" hidden="">)"), std::string::npos) << dom.out;
}

TEST_F(ServeCommand, TheDashboardSaysWhenTheConditionsCannotBeHad) {
  GUSTLINE_REQUIRE_TOOL(chromium, "chromium");
  weather.route("GET", "/alerts/active", [](const FixtureRequest&) {
    return FixtureResponse{503, {{"Content-Type", "text/plain"}}, "down"};
  });
  start({"--serve", "0"});
  auto args = browser_args();
  args.push_back("--dump-dom");
  args.push_back(url("/"));
  const auto dom = test_support::run_tool(chromium, args);
  ASSERT_EQ(dom.status, 0) << dom.err;
  EXPECT_EQ(dom.out.find("loading…"), std::string::npos) << dom.out;
  EXPECT_NE(
      dom.out.find(R"(<div class="card unavailable">The conditions could not be gathered. Next try at )"),
      std::string::npos)
      << dom.out;
  EXPECT_NE(dom.out.find(R"(<span id="when">offline (The conditions could not be gathered.)</span>)"),
            std::string::npos)
      << dom.out;
}

// A server whose radar archive holds a real volume for the dashboard's site
// (the KLOT volume filed as KTLX's newest), and whose tile hosts, vector and
// raster, are played by the weather fixture in the way each case asks.
class ServeRadar : public ServeCommand {
 protected:
  const std::string bucket{radar_archive::kArchiveBucket};
  test_support::ObjectStoreServer store{{bucket}};
  enum class Host { fine, fails, stalls, holds };
  std::atomic<Host> vector_host{Host::fine}, raster_host{Host::fine};

  void SetUp() override {
    ServeCommand::SetUp();
    const auto volume = test_support::shared_data("level2/KLOT20220317_000842_V06");
    if (!volume) GTEST_SKIP() << "no KLOT volume in the shared data";
    store.put(bucket, "2024/05/07/KTLX/KTLX20240507_024500_V06", slurp(*volume), base::SysTime{});
    const auto answer = [](const std::atomic<Host>& host) {
      return [&host](const FixtureRequest&) {
        FixtureResponse r{503, {{"Content-Type", "text/plain"}}, "down"};
        // Longer than the tile client waits.
        if (host == Host::stalls) r.delay = std::chrono::seconds(45);
        // A head, then silence until the client gives up.
        if (host == Host::holds) r = FixtureResponse{200, {{"Content-Type", "application/json"}}, "", {}, {}, true};
        return r;
      };
    };
    weather.route_prefix("GET", "/vector", answer(vector_host));
    weather.route_prefix("GET", "/raster", answer(raster_host));
    more_rewrites = fmt::format(
        ",{}={}/{},https://tiles.openfreemap.org={}/vector,https://tile.openstreetmap.org={}/raster",
        ObjectStoreServer::public_url(bucket), store.server().base_url(), bucket, weather.base_url(),
        weather.base_url());
  }
  void settings(const std::string& json) {
    std::filesystem::create_directories(home.path() / "config" / "gustline" / "config");
    std::ofstream(home.path() / "config" / "gustline" / "config" / "settings.json") << json;
  }
  Answer picture(const std::string& query) {
    return split_answer(
        round_trip(port, get_request("/snapshot.png?" + query, port), false, std::chrono::minutes(5)).bytes);
  }
};

// Echo pixels (neither the plain background nor the note) and note letters.
struct PictureCounts {
  std::size_t echoes = 0, ink = 0;
};
PictureCounts count_picture(const RgbaImage& image) {
  PictureCounts c;
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const auto* p = &image.pixels[i];
    const bool background = p[0] == 63 && p[1] == 63 && p[2] == 80;
    const bool ink = p[0] == kCornerNoteInk[0] && p[1] == kCornerNoteInk[1] && p[2] == kCornerNoteInk[2];
    c.ink += ink;
    c.echoes += !background && !ink;
  }
  return c;
}

TEST_F(ServeRadar, APictureWhoseBasemapFailsIsStillThePicture) {
  struct Case {
    const char* name;
    const char* settings;
    Host vector, raster;
    const char* query;
  };
  const Case cases[] = {
      {"vector host answers 503", "{}", Host::fails, Host::fine, "site=KTLX&size=256"},
      {"vector host stalls", "{}", Host::stalls, Host::fine, "site=KTLX&size=256"},
      // The query names no basemap: the settings' raster one is drawn.
      {"raster host of the settings' basemap fails", R"({"basemap":"osm"})", Host::fine, Host::fails,
       "site=KTLX&size=256"},
      {"both fail, the settings' basemap", R"({"basemap":"osm"})", Host::fails, Host::fails,
       "site=KTLX&size=300"},
      {"both fail, a vector basemap asked for", R"({"basemap":"osm"})", Host::fails, Host::fails,
       "site=KTLX&size=300&basemap=light"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings(c.settings);
    vector_host = c.vector;
    raster_host = c.raster;
    start({"--serve", "0"});
    const auto a = picture(c.query);
    ASSERT_EQ(a.status, "200 OK") << a.body << "\n" << program->err();
    const auto image = decode_image(a.body);
    ASSERT_TRUE(image);
    const auto counts = count_picture(*image);
    EXPECT_GT(counts.echoes, 1000u);
    EXPECT_GT(counts.ink, 40u);
    EXPECT_NE(program->err().find("Basemap unavailable: "), std::string::npos) << program->err();
    program.reset();
    std::filesystem::remove_all(home.path() / "cache");
  }
  // The raster basemap was the settings' one: its host was asked.
  const auto requests = weather.requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                          [](const FixtureRequest& r) { return r.path.starts_with("/raster/"); }));
}

TEST_F(ServeRadar, TheDashboardShowsTheRadarWithTheTileHostDown) {
  GUSTLINE_REQUIRE_TOOL(chromium, "chromium");
  vector_host = Host::fails;
  start({"--serve", "0"});
  auto args = browser_args();
  args[5] = "--virtual-time-budget=120000";  // a render takes its time
  args.push_back("--dump-dom");
  args.push_back(url("/"));
  const auto dom = test_support::run_tool(chromium, args);
  ASSERT_EQ(dom.status, 0) << dom.err;
  EXPECT_NE(dom.out.find(R"(<img id="radar" alt="" src="blob:)"), std::string::npos) << dom.out;
  EXPECT_NE(dom.out.find(R"(<div id="radar-note" class="card" hidden="">)"), std::string::npos) << dom.out;
}

// A picture whose tile host holds its request does not hold the others: a
// picture that needs no tile is drawn and answered while the first one
// still waits (its tile request is still open at the host, and its client
// has had nothing). The tile deadline is lifted here so that only the order
// of events is looked at, not how long anything takes.
TEST_F(ServeRadar, ANoTilePictureIsAnsweredWhileAnotherWaitsOnItsTileHost) {
  vector_host = Host::holds;
  more_env = {{"GUSTLINE_TEST_TILE_DEADLINE_MS", "600000"}, {"GUSTLINE_TEST_STALL_MS", "600000"}};
  start({"--serve", "0"});
  const int waiting = connect_loopback(port, std::chrono::seconds(600));
  ASSERT_GE(waiting, 0);
  ASSERT_TRUE(send_all(waiting, get_request("/snapshot.png?site=KTLX&size=256&basemap=dark", port)));
  // The first picture has its volume and now waits on the tile host.
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        const auto requests = weather.requests();
        return std::any_of(requests.begin(), requests.end(),
                           [](const FixtureRequest& r) { return r.path.starts_with("/vector"); });
      },
      std::chrono::minutes(3)))
      << program->err();
  const auto plain = picture("site=KTLX&size=300&basemap=none");
  ASSERT_EQ(plain.status, "200 OK") << plain.body << "\n" << program->err();
  const auto image = decode_image(plain.body);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 300u);
  // Over no basemap the echoes are drawn paler: fewer pixels stand apart.
  EXPECT_GT(count_picture(*image).echoes, 100u);
  EXPECT_EQ(weather.closed_stalls(), 0u) << "the first picture's tile request ended first";
  pollfd first{waiting, POLLIN, 0};
  EXPECT_EQ(::poll(&first, 1, 0), 0) << "the first picture was answered first";
  ::close(waiting);
}

// While a picture is on its way the dashboard's radar area says so; a page
// dumped as it loads (no virtual time, which would wait for the picture)
// shows it, since the archive holds the picture's listing until the end.
TEST_F(ServeCommand, TheDashboardSaysLoadingWhileThePictureIsOnItsWay) {
  GUSTLINE_REQUIRE_TOOL(chromium, "chromium");
  weather.route_prefix("GET", "/level2", [](const FixtureRequest&) {
    return FixtureResponse{200, {{"Content-Type", "application/xml"}}, "", {}, {}, true};
  });
  more_rewrites = ",https://unidata-nexrad-level2.s3.amazonaws.com=" + weather.base_url() + "/level2";
  more_env = {{"GUSTLINE_TEST_STALL_MS", "600000"}};
  start({"--serve", "0"});
  ASSERT_EQ(split_answer(round_trip(port, get_request("/status.json", port)).bytes).status, "200 OK");
  std::vector<std::string> args;
  for (const auto& a : browser_args())
    if (!a.starts_with("--virtual-time-budget")) args.push_back(a);
  args.push_back("--dump-dom");
  args.push_back(url("/"));
  const auto dom = test_support::run_tool(chromium, args);
  ASSERT_EQ(dom.status, 0) << dom.err;
  EXPECT_NE(dom.out.find(R"(<div id="radar-loading">loading…</div>)"), std::string::npos) << dom.out;
  EXPECT_NE(dom.out.find(R"(<div id="radar-note" class="card" hidden="">)"), std::string::npos) << dom.out;
}

// A picture that cannot be drawn says why in its message, in a few words:
// the radar bucket's status, that it could not be reached, or that it has
// nothing, for the site and the day asked.
TEST_F(ServeCommand, AFailedPictureSaysWhy) {
  struct Case {
    const char* name;
    std::function<FixtureResponse(const FixtureRequest&)> archive;  // none: the archive is not played
    std::string cause;
  };
  const Case cases[] = {
      {"the bucket answers 500",
       [](const FixtureRequest&) {
         return FixtureResponse{500, {{"Content-Type", "application/xml"}},
                                "<Error><Code>InternalError</Code></Error>"};
       },
       "the radar bucket answered 500 for KTLX on 2024-05-07"},
      {"the bucket has no volume",
       [](const FixtureRequest&) {
         return FixtureResponse{200, {{"Content-Type", "application/xml"}},
                                "<?xml version=\"1.0\"?><ListBucketResult><IsTruncated>false</IsTruncated>"
                                "</ListBucketResult>"};
       },
       "the radar bucket has no volume of KTLX for 2024-05-07 or the 3 days before"},
      {"the bucket is not there", nullptr, "the radar bucket could not be reached for KTLX on 2024-05-07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    more_rewrites.clear();
    if (c.archive) {
      weather.route_prefix("GET", "/level2", c.archive);
      more_rewrites = ",https://unidata-nexrad-level2.s3.amazonaws.com=" + weather.base_url() + "/level2";
    }
    start({"--serve", "0"});
    const auto a = split_answer(
        round_trip(port, get_request("/snapshot.png?site=KTLX&size=256", port), false, std::chrono::minutes(3))
            .bytes);
    EXPECT_EQ(a.status, "503 Service Unavailable");
    const auto doc = base::json::parse_document(a.body);
    ASSERT_TRUE(doc) << a.body;
    EXPECT_EQ(*doc->find("message"),
              base::json::Value("The radar picture of KTLX could not be drawn: " + c.cause + "."))
        << a.body;
    program.reset();
  }
}

}  // namespace
}  // namespace gustline
