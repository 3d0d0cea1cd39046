// The local server in this process, fed by stand-in status sources: the wire
// form, the limits that protect it, the Host check, static files, the proxy
// against a loopback upstream, the documents' cache and UTF-8, the logs.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <regex>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include <fmt/core.h>

#include "app/serve/documents.hpp"
#include "app/serve/files.hpp"
#include "app/serve/routes.hpp"
#include "app/serve/server.hpp"
#include "base/json_value.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "test-support/http_server.hpp"
#include "test-support/raw_http.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace test_support;

// Sources that count their calls and answer from the test's fields.
struct StandIn {
  std::atomic<int> collections{0};
  std::atomic<int> cell_fetches{0};
  std::atomic<bool> alerts_down{false};
  std::string cell_id = "K5";
  // While `holding`, a collection waits in the alert fetch until let go.
  std::mutex hold_mutex;
  std::condition_variable hold_cv;
  bool holding = false;
  std::atomic<int> held{0};

  void hold(bool on) {
    std::lock_guard lock(hold_mutex);
    holding = on;
    hold_cv.notify_all();
  }

  StatusSources sources() {
    StatusSources s;
    s.active_alerts =
        [this](
            const std::vector<std::pair<double, double>>&) -> base::Result<std::vector<dezova::GeoFeature>> {
      ++collections;
      {
        std::unique_lock lock(hold_mutex);
        ++held;
        hold_cv.wait_for(lock, std::chrono::seconds(60), [this] { return !holding; });
        --held;
      }
      if (alerts_down) return base::fail("alerts feed down");
      return std::vector<dezova::GeoFeature>{};
    };
    s.storm_cells = [this](std::string_view) {
      ++cell_fetches;
      dezova::StormCell c;
      c.id = cell_id;
      c.lat = 35.4;
      c.lon = -97.4;
      c.tvs = "TVS\xC3";
      return std::vector<dezova::StormCell>{c};
    };
    s.observation = [](double, double) -> base::Result<dezova::NwsStationObservations> {
      dezova::NwsStationObservations o;
      o.station_id = "KOUN";
      dezova::NwsObservation ob;
      ob.temperature = 22.5f;
      o.observations.push_back(ob);
      return o;
    };
    return s;
  }
};

// A server on a thread of its own for the life of the object.
class Running {
 public:
  explicit Running(ServerConfig config) {
    config.bind = "127.0.0.1";
    config.port = 0;
    auto s = LocalServer::start(std::move(config));
    if (!s) {
      ADD_FAILURE() << s.error();
      return;
    }
    server_ = std::move(*s);
    thread_ = std::thread([this] { server_->run(); });
  }
  ~Running() {
    if (!server_) return;
    server_->stop();
    thread_.join();
  }
  std::uint16_t port() const { return server_ ? server_->port() : 0; }
  LocalServer& server() { return *server_; }

 private:
  std::unique_ptr<LocalServer> server_;
  std::thread thread_;
};

class LocalServerTest : public ::testing::Test {
 protected:
  StandIn feeds;
  // One request per connection unless a test keeps them: the raw
  // exchanges here read each answer to the connection's end.
  ServerConfig config() {
    ServerConfig c;
    c.places = {{"Home \xFF", 35.2, -97.44, 20, true}};
    c.sources = feeds.sources();
    c.limits.max_requests_per_connection = 1;
    return c;
  }
};

TEST_F(LocalServerTest, EveryAnswerHasExactlyItsSixHeadLines) {
  Running srv(config());
  const auto port = srv.port();
  const struct {
    std::string request;
    std::string status, type;
  } cases[] = {
      {get_request("/", port), "200 OK", "text/html; charset=utf-8"},
      {get_request("/status.json?x=1", port), "200 OK", "application/json"},
      {get_request("/nothing", port), "404 Not Found", "application/json"},
      {get_request("/Status.json", port), "404 Not Found", "application/json"},
      {get_request("/status.json/", port), "404 Not Found", "application/json"},
      {get_request("/proxy/example.com/x", port), "403 Forbidden", "application/json"},
      {get_request("/cells.json?site=KT-X", port), "400 Bad Request", "application/json"},
      // The simple form: no version, no header lines; the method alone asks for "/".
      {"GET\r\n", "200 OK", "text/html; charset=utf-8"},
      {"GET /health.json\r\n", "200 OK", "application/json"},
  };
  for (const auto& c : cases) {
    const auto raw = round_trip(port, c.request);
    const auto a = split_answer(raw.bytes);
    EXPECT_EQ(a.status, c.status) << c.request;
    EXPECT_EQ(a.head, expected_head(c.type, a.body.size())) << c.request;
    // "Thu, 17 Dec 2026 21:10:19 GMT"
    EXPECT_TRUE(
        std::regex_match(a.date, std::regex(R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d (Jan|Feb|Mar|Apr|May|Jun|)"
                                            R"(Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d GMT)")))
        << c.request << a.date;
    EXPECT_TRUE(raw.closed && !raw.reset) << c.request;
  }
  EXPECT_EQ(split_answer(round_trip(port, get_request("/nothing", port)).bytes).body,
            R"({"error":"no such endpoint"})");
  EXPECT_EQ(split_answer(round_trip(port, get_request("/cells.json?site=K%20TLX", port)).bytes).body,
            R"({"error":"bad site"})");
}

TEST_F(LocalServerTest, MalformedAndOversizedRequestsGetNoRouting) {
  ServerConfig c = config();
  c.limits.max_line_bytes = 1024;
  Running srv(std::move(c));
  const auto port = srv.port();
  // Not UTF-8: closed without an answer.
  auto raw = round_trip(port, "GET /\xFF\xFE HTTP/1.1\r\n\r\n");
  EXPECT_EQ(raw.bytes, "");
  EXPECT_TRUE(raw.closed);
  // Connected and closed without a byte: nothing to answer.
  raw = round_trip(port, "", true);
  EXPECT_EQ(raw.bytes, "");
  // A request line over the limit, sent whole: 414, and the rest is drained
  // before the close, so the client reads the answer instead of a reset.
  raw = round_trip(port, "GET /" + std::string(100'000, 'a') + " HTTP/1.1\r\n\r\n");
  auto a = split_answer(raw.bytes);
  EXPECT_EQ(a.status, "414 URI Too Long");
  EXPECT_EQ(a.body, R"({"error":"request line too long"})");
  EXPECT_FALSE(raw.reset);
  raw = round_trip(
      port, "GET /status.json HTTP/1.1\r\nHost: localhost\r\nX-Big: " + std::string(5000, 'b') + "\r\n\r\n");
  a = split_answer(raw.bytes);
  EXPECT_EQ(a.status, "431 Request Header Fields Too Large");
  // The 1024-byte line itself is fine.
  const std::string target = "/status.json?" + std::string(1024 - 28, 'q');
  ASSERT_EQ(("GET " + target + " HTTP/1.1\r\n").size(), 1024u);
  EXPECT_EQ(split_answer(round_trip(port, get_request(target, port)).bytes).status, "200 OK");
}

TEST_F(LocalServerTest, AClientThatTricklesItsHeadIsCutOff) {
  ServerConfig c = config();
  c.limits.head_timeout = std::chrono::milliseconds(400);
  Running srv(std::move(c));
  const int fd = connect_loopback(srv.port());
  ASSERT_GE(fd, 0);
  // One byte every 100 ms never finishes a head; the deadline is for the whole head.
  bool cut = false;
  for (int i = 0; i < 100 && !cut; ++i) {
    cut = !send_all(fd, "G");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    char b;
    const ssize_t n = ::recv(fd, &b, 1, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN)) cut = true;
    ASSERT_LE(n, 0) << "the server answered a head that never ended";
  }
  ::close(fd);
  EXPECT_TRUE(cut);
  // Serving goes on.
  EXPECT_EQ(split_answer(round_trip(srv.port(), get_request("/metrics", srv.port())).bytes).status, "200 OK");
}

// A route that holds its requests until the test lets them go.
struct HeldRoute {
  std::mutex m;
  std::condition_variable cv;
  bool released = false;
  std::atomic<int> waiting{0};
  RouteHandler handler() {
    return [this](ServerState&, const ParsedRequest&) {
      ++waiting;
      std::unique_lock lock(m);
      cv.wait_for(lock, std::chrono::seconds(60), [this] { return released; });
      return HttpResponse{"200 OK", "text/plain", "held"};
    };
  }
  void release() {
    std::lock_guard lock(m);
    released = true;
    cv.notify_all();
  }
  bool wait_for(int n) const {
    for (int i = 0; i < 3000 && waiting < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return waiting >= n;
  }
};

// True when the server closed `fd` (end of stream or reset) within a generous limit.
bool closed_by_server(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 20'000) <= 0) return false;
  char b;
  return ::recv(fd, &b, 1, MSG_DONTWAIT) <= 0;
}

TEST_F(LocalServerTest, AFullHouseClosesTheOldestUnfinishedHead) {
  ServerConfig c = config();
  c.limits.max_connections = 3;
  Running srv(std::move(c));
  const auto port = srv.port();
  int heads[3];
  for (int& fd : heads) {
    fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    send_all(fd, "GET /status.json HTTP/1.1\r\nHo");  // and then nothing
    for (int i = 0; i < 500 && srv.server().open_connections() < static_cast<std::size_t>(&fd - heads + 1);
         ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A good request takes the place of the oldest trickling head.
  EXPECT_EQ(split_answer(round_trip(port, get_request("/metrics", port)).bytes).status, "200 OK");
  EXPECT_TRUE(closed_by_server(heads[0]));
  char b;
  EXPECT_EQ(::recv(heads[1], &b, 1, MSG_DONTWAIT), -1);  // still open, nothing sent
  EXPECT_EQ(::recv(heads[2], &b, 1, MSG_DONTWAIT), -1);
  for (const int fd : heads) ::close(fd);
}

TEST_F(LocalServerTest, ConnectionsBeyondTheCapAreAnsweredBusy) {
  HeldRoute held;
  ServerConfig c = config();
  c.limits.max_connections = 2;
  add_route(c.extra_routes, "/held", RouteLabel::other, held.handler());
  Running srv(std::move(c));
  const auto port = srv.port();
  // Two whole requests hold both slots: nobody can be made room for.
  std::thread a([&] { round_trip(port, get_request("/held", port)); });
  std::thread b([&] { round_trip(port, get_request("/held", port)); });
  ASSERT_TRUE(held.wait_for(2));
  const auto busy = split_answer(round_trip(port, get_request("/metrics", port)).bytes);
  EXPECT_EQ(busy.status, "503 Service Unavailable");
  EXPECT_EQ(busy.body,
            R"({"error":"too many connections","message":"The server is busy; try again in a moment."})");
  held.release();
  a.join();
  b.join();
  EXPECT_EQ(split_answer(round_trip(port, get_request("/metrics", port)).bytes).status, "200 OK");
}

TEST_F(LocalServerTest, AClientsNextConnectionAlwaysFindsItsSlot) {
  // As many clients as slots, each opening its next connection as soon as
  // it has read the end of the last: none may ever be answered busy.
  ServerConfig c = config();
  c.limits.max_connections = 4;
  c.limits.max_per_address = 4;
  Running srv(std::move(c));
  const auto port = srv.port();
  std::atomic<int> ok{0}, other{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 4; ++t)
    clients.emplace_back([&] {
      for (int i = 0; i < 300; ++i)
        ++(split_answer(round_trip(port, get_request("/", port)).bytes).status == "200 OK" ? ok : other);
    });
  for (auto& t : clients) t.join();
  EXPECT_EQ(ok, 1200);
  EXPECT_EQ(other, 0);
}

TEST_F(LocalServerTest, RendersWaitingForTheLockDoNotHoldOtherRoutes) {
  HeldRoute held;
  ServerConfig c = config();
  c.limits.handler_threads = 4;
  feeds.alerts_down = true;  // the health document goes to the handler threads every time
  add_render_route(c.extra_routes, "/held.png", RouteLabel::snapshot, held.handler());
  Running srv(std::move(c));
  const auto port = srv.port();
  std::vector<std::thread> renders;
  for (int i = 0; i < 12; ++i)
    renders.emplace_back([&] { round_trip(port, get_request("/held.png", port)); });
  ASSERT_TRUE(held.wait_for(2));
  for (int i = 0; i < 8; ++i) {
    const auto a = split_answer(round_trip(port, get_request("/health.json", port)).bytes);
    EXPECT_EQ(a.status, "200 OK");
    EXPECT_TRUE(a.body.starts_with(R"({"feeds_ok":false,)")) << a.body;
  }
  held.release();
  for (auto& t : renders) t.join();
}

TEST_F(LocalServerTest, RendersAreBoundedAndDroppedWhenTheirClientLeaves) {
  HeldRoute held;
  ServerConfig c = config();
  c.limits.render_threads = 1;
  c.limits.max_renders = 3;
  add_render_route(c.extra_routes, "/held.png", RouteLabel::snapshot, held.handler());
  Running srv(std::move(c));
  const auto port = srv.port();
  const auto ask = [&] {
    const int fd = connect_loopback(port);
    EXPECT_GE(fd, 0);
    send_all(fd, get_request("/held.png", port));
    return fd;
  };
  const int drawn = ask();
  ASSERT_TRUE(held.wait_for(1));
  const int queued[2] = {ask(), ask()};
  ASSERT_TRUE(wait_until([&] { return srv.server().open_connections() == 3; }, std::chrono::seconds(60)));
  // One more is turned away at once, and other routes are still answered.
  const auto refused = split_answer(round_trip(port, get_request("/held.png", port)).bytes);
  EXPECT_EQ(refused.status, "503 Service Unavailable");
  EXPECT_EQ(
      refused.body,
      R"({"error":"too many images being drawn","message":"The server is busy; try again in a moment."})");
  EXPECT_EQ(split_answer(round_trip(port, get_request("/metrics", port)).bytes).status, "200 OK");
  // The queued ones' clients leave: their images are never drawn.
  for (const int fd : queued) ::close(fd);
  held.release();
  const auto first = read_to_end(drawn);
  ::close(drawn);
  EXPECT_EQ(split_answer(first.bytes).body, "held");
  ASSERT_TRUE(wait_until([&] { return srv.server().open_connections() == 0; }, std::chrono::seconds(60)));
  EXPECT_EQ(held.waiting, 1);
  // Once the queue is empty a render is taken again.
  EXPECT_EQ(split_answer(round_trip(port, get_request("/held.png", port)).bytes).body, "held");
}

// A client that asks for `target` and never reads its answer: its receive
// buffer is small, so the server's writes soon wait for it.
int never_reading(std::uint16_t port, int address, const std::string& target) {
  const int fd = connect_from(port, address);
  if (fd < 0) return fd;
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  send_all(fd, get_request(target, port));
  return fd;
}

bool answer_begun(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 20'000) == 1;
}

TEST_F(LocalServerTest, ClientsThatNeverReadCannotTakeEverySlot) {
  TempDir root;
  const std::string big(8u << 20, 'b');
  std::ofstream(root.path() / "big.bin") << big;
  ServerConfig c = config();
  c.web_root = root.path();
  c.limits.max_connections = 6;
  c.limits.max_large_per_address = 2;
  c.limits.stall_grace = std::chrono::milliseconds(0);
  Running srv(std::move(c));
  const auto port = srv.port();
  std::vector<int> stalled;
  for (const int address : {2, 2}) {
    stalled.push_back(never_reading(port, address, "/big.bin"));
    ASSERT_TRUE(answer_begun(stalled.back()));
  }
  // A third large answer to the same address is refused at once; a small one is answered.
  const auto third = split_answer(round_trip_from(2, port, get_request("/big.bin", port)).bytes);
  EXPECT_EQ(third.status, "503 Service Unavailable");
  EXPECT_EQ(
      third.body,
      R"({"error":"too many large answers to this address","message":"The server is busy; try again in a moment."})");
  EXPECT_EQ(split_answer(round_trip_from(2, port, get_request("/metrics", port)).bytes).status, "200 OK");
  // Other addresses fill the house with answers nobody takes.
  for (const int address : {3, 3, 4, 4}) {
    stalled.push_back(never_reading(port, address, "/big.bin"));
    ASSERT_TRUE(answer_begun(stalled.back()));
  }
  // A small request takes the place of an answer that made no progress.
  EXPECT_TRUE(wait_until(
      [&] {
        return split_answer(round_trip(port, get_request("/health.json", port)).bytes).status == "200 OK";
      },
      std::chrono::seconds(60)));
  // One of them was closed for it; the others still hold their slots.
  EXPECT_TRUE(wait_until([&] { return srv.server().open_connections() == stalled.size() - 1; },
                         std::chrono::seconds(60)));
  for (const int fd : stalled) ::close(fd);
}

// Connections that each carry one request, as a load generator makes them:
// the answer is read up to its Content-Length, not to the close, and the
// next connection is opened at once. Counts the answers by kind.
class SteadyLoad {
 public:
  SteadyLoad(std::uint16_t port, std::vector<std::string> requests, std::size_t connections)
      : port_(port), requests_(std::move(requests)), slots_(connections) {
    thread_ = std::thread([this] { run(); });
  }
  ~SteadyLoad() { stop(); }
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<std::uint64_t> ok{0}, busy{0}, failed{0};
  std::string last_failure;  // read after stop()

 private:
  struct Slot {
    int fd = -1;
    std::size_t request = 0, sent = 0;
    std::string in;
  };
  void open(Slot& s) {
    s.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    s.request = next_++ % requests_.size();
    s.sent = 0;
    s.in.clear();
  }
  void finish(Slot& s, std::string_view failure) {
    if (failure.empty())
      ++(s.in.compare(9, 3, "200") == 0 ? ok : s.in.compare(9, 3, "503") == 0 ? busy : failed);
    else
      ++failed, last_failure = std::string(failure);
    ::close(s.fd);
    open(s);
  }
  // Whether the buffer holds a whole answer: its head and Content-Length bytes.
  static bool whole(const std::string& in) {
    const std::size_t end = in.find("\r\n\r\n");
    const std::size_t at = in.find("\r\nContent-Length: ");
    if (end == std::string::npos || at == std::string::npos || at > end) return false;
    return in.size() >= end + 4 + std::stoull(in.substr(at + 18));
  }
  void run() {
    for (auto& s : slots_) open(s);
    std::vector<pollfd> polls(slots_.size());
    while (!stop_) {
      for (std::size_t i = 0; i < slots_.size(); ++i)
        polls[i] = {
            slots_[i].fd,
            static_cast<short>(slots_[i].sent < requests_[slots_[i].request].size() ? POLLOUT : POLLIN), 0};
      if (::poll(polls.data(), polls.size(), 100) <= 0) continue;
      for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (!polls[i].revents) continue;
        const std::string& request = requests_[s.request];
        if (s.sent < request.size()) {
          const ssize_t n = ::send(s.fd, request.data() + s.sent, request.size() - s.sent, MSG_NOSIGNAL);
          if (n > 0) s.sent += static_cast<std::size_t>(n);
          if (n < 0 && errno != EAGAIN) finish(s, std::strerror(errno));
          continue;
        }
        char buf[4096];
        const ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
        if (n > 0) {
          s.in.append(buf, static_cast<std::size_t>(n));
          if (whole(s.in)) finish(s, "");
        } else if (n == 0) {
          finish(s, "closed before the whole answer: " + s.in);
        } else if (errno != EAGAIN) {
          finish(s, std::strerror(errno));
        }
      }
    }
    for (auto& s : slots_) ::close(s.fd);
  }

  std::uint16_t port_;
  std::vector<std::string> requests_;
  std::vector<Slot> slots_;
  std::size_t next_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Every slot full of clients asking for the status documents as fast as
// they can, from one address, while the cache's clock is moved past the
// point where the status is collected again, then past its freshness: the
// collection, held until the test lets it go, runs in the background, and
// every request meanwhile is answered at once from the last document.
TEST_F(LocalServerTest, TheStatusIsAnsweredAtOnceWhileItIsCollectedAgain) {
  std::atomic<std::int64_t> shifted_s{0};
  ServerConfig c = config();
  c.cache_clock = [&] { return std::chrono::steady_clock::now() + std::chrono::seconds(shifted_s.load()); };
  Running srv(std::move(c));
  const auto port = srv.port();
  const std::size_t slots = ServerLimits{}.max_connections;
  ASSERT_EQ(split_answer(round_trip(port, get_request("/status.json", port)).bytes).status, "200 OK");
  SteadyLoad load(port, {get_request("/health.json", port), get_request("/status.json", port)}, slots);
  const auto answered_more = [&](std::uint64_t n) {
    const std::uint64_t from = load.ok + load.busy + load.failed;
    return wait_until([&] { return load.ok + load.busy + load.failed >= from + n; },
                      std::chrono::seconds(120));
  };
  ASSERT_TRUE(answered_more(500));
  const std::int64_t steps[] = {kDocumentRefresh.count() + 1, kDocumentFreshness.count() + 1};
  for (const std::int64_t step : steps) {
    SCOPED_TRACE(step);
    const int collections = feeds.collections;
    feeds.hold(true);
    shifted_s += step;
    ASSERT_TRUE(wait_until([&] { return feeds.held > 0; }, std::chrono::seconds(120)));
    // The collection waits; the answers do not.
    ASSERT_TRUE(answered_more(2 * slots));
    EXPECT_EQ(feeds.held, 1);
    feeds.hold(false);
    ASSERT_TRUE(wait_until([&] { return feeds.held == 0; }, std::chrono::seconds(120)));
    EXPECT_EQ(feeds.collections, collections + 1);
    // From the new document: the status is as young as the collection.
    const auto h = base::json::parse_document(
        split_answer(round_trip(port, get_request("/health.json", port)).bytes).body);
    ASSERT_TRUE(h);
    EXPECT_LT(h->find("status_age_secs")->as_number()->as_f64(), kDocumentRefresh.count());
  }
  load.stop();
  EXPECT_EQ(load.busy, 0u);
  EXPECT_EQ(load.failed, 0u) << load.last_failure;
}

TEST_F(LocalServerTest, MethodsAndHostLines) {
  Running srv(config());
  const auto port = srv.port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const auto get = split_answer(round_trip(port, get_request("/status.json", port)).bytes);
  ASSERT_EQ(get.status, "200 OK");
  // HEAD: the head GET would get, and no body.
  const auto head = round_trip(port, "HEAD /status.json HTTP/1.1\r\n" + host + "\r\n");
  EXPECT_TRUE(head.bytes.ends_with("\r\n\r\n")) << head.bytes;
  EXPECT_EQ(split_answer(head.bytes).status, "200 OK");
  EXPECT_EQ(split_answer(head.bytes).body, "");
  EXPECT_NE(head.bytes.find("\r\nContent-Length: " + std::to_string(get.body.size()) + "\r\n"),
            std::string::npos);
  const auto head_missing =
      split_answer(round_trip(port, "HEAD /nothing HTTP/1.1\r\n" + host + "\r\n").bytes);
  EXPECT_EQ(head_missing.status, "404 Not Found");
  EXPECT_EQ(head_missing.body, "");
  // Any other method: 405, and the Allow line says which are served.
  for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "get", "TRACE"}) {
    const auto a = split_answer(
        round_trip(port, std::string(method) + " /status.json HTTP/1.1\r\n" + host + "\r\n").bytes);
    EXPECT_EQ(a.status, "405 Method Not Allowed") << method;
    EXPECT_EQ(a.body, R"({"error":"method not allowed"})") << method;
    EXPECT_EQ(a.head,
              "Content-Type: application/json\r\nContent-Length: 30\r\nAllow: GET, HEAD\r\nCache-Control: "
              "no-cache\r\nConnection: close\r\n")
        << method;
  }
  // A second Host line is refused, whichever of the two names this server.
  for (const std::string& second : {std::string("Host: attacker.example\r\n"), host}) {
    const auto a =
        split_answer(round_trip(port, "GET /status.json HTTP/1.1\r\n" + host + second + "\r\n").bytes);
    EXPECT_EQ(a.status, "400 Bad Request") << second;
    EXPECT_EQ(a.body, R"({"error":"more than one Host header"})");
  }
}

TEST_F(LocalServerTest, HeadsThatCannotBeCheckedAreRefused) {
  // No deadline cuts a head short here: what is refused is refused on sight.
  ServerConfig c = config();
  c.limits.head_timeout = std::chrono::hours(1);
  Running srv(std::move(c));
  const auto port = srv.port();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  std::string lines64;
  for (int i = 0; i < 64; ++i) lines64 += fmt::format("X-{}: y\r\n", i);
  // The first bytes of a TLS hello, which hold no line end.
  const std::string tls("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);
  const struct {
    std::string request;
    std::string status, body;
  } cases[] = {
      // A Host line the limit would leave unread could name any site.
      {"GET /status.json HTTP/1.1\r\n" + lines64 + "Host: evil.example\r\n\r\n",
       "431 Request Header Fields Too Large", R"({"error":"too many header lines"})"},
      {"GET /status.json HTTP/1.1\r\n" + lines64.substr(lines64.find("\r\n") + 2) + host + "\r\n", "200 OK",
       ""},
      {"GET /status.json HTTP/1.1\r\n" + lines64 + "\r\n", "200 OK", ""},
      {"GET /status.json HTTP/2.0\r\n" + host + "\r\n", "505 HTTP Version Not Supported",
       R"({"error":"only HTTP/1.1 and HTTP/1.0 are served"})"},
      {"GET /status.json HTTP/1.2\r\n" + host + "\r\n", "505 HTTP Version Not Supported", ""},
      {"GET /status.json HTTP/0.9\r\n" + host + "\r\n", "505 HTTP Version Not Supported", ""},
      {"GET /status.json HTTP/1.0\r\n" + host + "\r\n", "200 OK", ""},
      {tls, "400 Bad Request", R"({"error":"not an HTTP request"})"},
      {std::string("\0\x01\x02\x03", 4), "400 Bad Request", ""},
      {"GET\x01/ HTTP/1.1", "400 Bad Request", ""},
      {std::string(40, 'G'), "400 Bad Request", ""},
      // Two lengths: a proxy in front could read the body by the other one.
      {"GET /status.json HTTP/1.1\r\n" + host + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello",
       "400 Bad Request", R"({"error":"conflicting Content-Length lines"})"},
      {"GET /status.json HTTP/1.1\r\n" + host + "Content-Length: 5, 6\r\n\r\nhello", "400 Bad Request", ""},
      {"GET /status.json HTTP/1.1\r\n" + host + "Content-Length: 5\r\ncontent-length: 5\r\n\r\nhello",
       "200 OK", ""},
      // A folded line: one reader's Host "good" is another's "good evil".
      {"GET /status.json HTTP/1.1\r\n" + host + " evil.example\r\n\r\n", "400 Bad Request",
       R"({"error":"folded header line"})"},
      {"GET /status.json HTTP/1.1\r\n" + host + "X-A: 1\r\n\tmore\r\n\r\n", "400 Bad Request", ""},
      {"GET /status.json HTTP/1.1 extra\r\n" + host + "\r\n", "400 Bad Request",
       R"({"error":"words after the HTTP version"})"},
      {"GET /status.json HTTP/1.1 HTTP/1.1\r\n" + host + "\r\n", "400 Bad Request", ""},
      {"GET /status.json HTTP/1.1\t\r\n" + host + "\r\n", "400 Bad Request",
       R"({"error":"request line not split by single spaces"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(base::decode_utf8_lossy(c.request.substr(0, 60)));
    const auto raw = round_trip(port, c.request);
    EXPECT_EQ(raw.error, 0);
    const auto a = split_answer(raw.bytes);
    EXPECT_EQ(a.status, c.status);
    if (!c.body.empty()) {
      EXPECT_EQ(a.body, c.body);
    }
  }
}

TEST_F(LocalServerTest, ABodyLeftUnreadIsDrainedBeforeTheClose) {
  Running srv(config());
  const int fd = connect_loopback(srv.port());
  ASSERT_GE(fd, 0);
  // The whole request goes out before the client reads: a server that closed
  // with these bytes unread would reset the connection under the answer.
  const std::string body(200'000, 'x');
  ASSERT_TRUE(
      send_all(fd, "GET /metrics HTTP/1.1\r\nHost: localhost\r\nContent-Length: 200000\r\n\r\n" + body));
  // The client reads only once the server has answered, so the answer is
  // written while the body still sits unread on the server's side.
  pollfd answered{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&answered, 1, 60'000), 1) << "no answer";
  const auto raw = read_to_end(fd);
  ::close(fd);
  EXPECT_FALSE(raw.reset);
  EXPECT_EQ(split_answer(raw.bytes).status, "200 OK");
}

TEST_F(LocalServerTest, OnlyAClientThatMaySendMoreIsDrained) {
  // Lingering would hold a connection for an hour: what the server does
  // shows in its open connections while the client keeps its side open.
  ServerConfig c = config();
  c.limits.linger_timeout = std::chrono::hours(1);
  Running srv(std::move(c));
  const auto port = srv.port();
  const std::string one = get_request("/metrics", port);
  struct Case {
    std::string sent;
    bool drained;
  };
  const Case cases[] = {
      {one, false},                                                    // nothing can follow: closed at once
      {one + one, true},                                               // a second request already sent
      {get_request("/metrics", port, "Content-Length: 5\r\n"), true},  // a body still to come
      {get_request("/metrics", port, "Transfer-Encoding: chunked\r\n"), true},
  };
  for (const auto& [sent, drained] : cases) {
    SCOPED_TRACE(sent);
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(send_all(fd, sent));
    const auto raw = read_to_end(fd);
    // Closing on bytes not read would reset the connection instead of ending it.
    EXPECT_TRUE(raw.closed);
    EXPECT_FALSE(raw.reset);
    EXPECT_EQ(split_answer(raw.bytes).status, "200 OK");
    if (drained) {
      // Still reading what the client sends: its body is taken, not refused.
      EXPECT_EQ(srv.server().open_connections(), 1u);
      EXPECT_TRUE(send_all(fd, "hello"));
      int error = 0;
      socklen_t length = sizeof error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
      EXPECT_EQ(error, 0);
      ::shutdown(fd, SHUT_WR);
    }
    // The client's end closes a drained connection; the other is gone already.
    EXPECT_TRUE(wait_until([&] { return srv.server().open_connections() == 0; }, std::chrono::seconds(60)));
    ::close(fd);
  }
}

TEST_F(LocalServerTest, ASecondServerOnThePortDoesNotStart) {
  Running first(config());
  ASSERT_NE(first.port(), 0);
  ServerConfig c = config();
  c.bind = "127.0.0.1";
  c.port = first.port();
  const auto second = LocalServer::start(std::move(c));
  EXPECT_FALSE(second) << "a second server joined port " << first.port();
  // The first one still answers every connection, whichever of its loops takes it.
  for (int i = 0; i < 50; ++i)
    ASSERT_EQ(split_answer(round_trip(first.port(), get_request("/metrics", first.port())).bytes).status,
              "200 OK");
}

TEST_F(LocalServerTest, HostMustNameThisServer) {
  Running srv(config());
  const auto port = srv.port();
  const std::pair<std::string, std::string> cases[] = {
      {"127.0.0.1:" + std::to_string(port), "200 OK"},
      {"localhost:" + std::to_string(port), "200 OK"},
      {"LOCALHOST", "200 OK"},
      {"attacker.example:" + std::to_string(port), "421 Misdirected Request"},
      {"127.0.0.1.attacker.example", "421 Misdirected Request"},
      {"", "421 Misdirected Request"},
  };
  for (const auto& [host, status] : cases) {
    const auto a =
        split_answer(round_trip(port, "GET /status.json HTTP/1.1\r\nHost: " + host + "\r\n\r\n").bytes);
    EXPECT_EQ(a.status, status) << host;
    if (status != "200 OK") {
      EXPECT_EQ(a.body, R"({"error":"host not served here"})");
    }
  }
}

TEST_F(LocalServerTest, TokenFromQueryOrHeaderAndCountedRefusals) {
  ServerConfig c = config();
  c.token = "tok-123";
  Running srv(std::move(c));
  const auto port = srv.port();
  const auto denied = RouteCounter::read(RouteLabel::denied);
  const auto json = RouteCounter::read(RouteLabel::json);
  EXPECT_EQ(split_answer(round_trip(port, get_request("/status.json", port)).bytes).body,
            R"({"error":"missing or bad bearer token"})");
  EXPECT_EQ(split_answer(round_trip(port, get_request("/status.json?token=tok-124", port)).bytes).status,
            "401 Unauthorized");
  EXPECT_EQ(RouteCounter::read(RouteLabel::denied), denied + 2);
  EXPECT_EQ(RouteCounter::read(RouteLabel::json), json);
  EXPECT_EQ(split_answer(round_trip(port, get_request("/status.json?token=tok%2D123", port)).bytes).status,
            "200 OK");
  EXPECT_EQ(
      split_answer(
          round_trip(port, get_request("/status.json", port, "authorization:Bearer tok-123 \r\n")).bytes)
          .status,
      "200 OK");
  // The simple form has no headers, so only the query can carry the token.
  EXPECT_EQ(split_answer(round_trip(port, "GET /metrics?token=tok-123\r\n").bytes).status, "200 OK");
  // An authorization line after the 64th header line is never taken: the head is refused.
  std::string many;
  for (int i = 0; i < 64; ++i) many += fmt::format("X-Filler-{}: 1\r\n", i);
  EXPECT_EQ(
      split_answer(
          round_trip(port, get_request("/metrics", port, many + "Authorization: Bearer tok-123\r\n")).bytes)
          .status,
      "431 Request Header Fields Too Large");
}

TEST_F(LocalServerTest, StatusDocumentsCachedAMinuteAndAlwaysValidUtf8) {
  Running srv(config());
  const auto port = srv.port();
  const auto body = [&](const std::string& target) {
    return split_answer(round_trip(port, get_request(target, port)).bytes).body;
  };
  const std::string status = body("/status.json");
  EXPECT_EQ(status, body("/status.json?x=1"));
  EXPECT_EQ(feeds.collections, 1);
  // Each view has its own entry.
  const std::string obs = body("/obs.json");
  EXPECT_EQ(feeds.collections, 2);
  for (const auto& text :
       {status, obs, body("/alerts.json"), body("/cells.json?site=ktlx"), body("/metrics")}) {
    EXPECT_TRUE(base::is_valid_utf8(text)) << text;
    EXPECT_EQ(text.find("\xEF\xBF\xBD") == std::string::npos, false) << text;  // the bad bytes, replaced
  }
  EXPECT_TRUE(base::json::parse_document(status)) << status;
  EXPECT_TRUE(status.starts_with(
      "[{\"name\":\"Home "
      "\xEF\xBF\xBD\",\"lat\":35.2,\"lon\":-97.44,\"home\":true,\"station\":\"KOUN\",\"temp_f\":72.5,"
      "\"dewpoint_f\":null,\"rh\":null,\"wind_kt\":null,\"gust_kt\":null,\"wind_dir\":null,\"pressure_in\":"
      "null,"
      "\"alerts\":[],\"nearest_cell\":{\"id\":\"K5\",\"distance_km\":"))
      << status;
  EXPECT_TRUE(status.ends_with(",\"max_dbz\":null,\"hail_in\":null,\"tvs\":\"TVS\xEF\xBF\xBD\"}}]"))
      << status;
  // site=ktlx and site=KTLX share one entry.
  body("/cells.json?site=KTLX");
  EXPECT_EQ(feeds.cell_fetches, 4);  // three collections, one cells document

  const std::string metrics = body("/metrics");
  EXPECT_NE(metrics.find("gustline_spot_temp_c{spot=\"Home \xEF\xBF\xBD\"} 22.50\n"), std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("gustline_spot_alerts{spot=\"Home \xEF\xBF\xBD\"} 0\n"), std::string::npos)
      << metrics;
  EXPECT_NE(metrics.find("# TYPE gustline_data_age_seconds gauge\ngustline_data_age_seconds "),
            std::string::npos);

  const auto health = base::json::parse_document(body("/health.json"));
  ASSERT_TRUE(health);
  EXPECT_EQ(*health->find("feeds_ok"), base::json::Value(true));
  EXPECT_EQ(*health->find("spots"), base::json::Value::u64(1));
  EXPECT_TRUE(health->find("status_age_secs")->as_number());
}

TEST_F(LocalServerTest, TheHealthAnswerFollowsTheCache) {
  Running srv(config());
  const auto port = srv.port();
  const auto health = [&] {
    return base::json::parse_document(
        split_answer(round_trip(port, get_request("/health.json", port)).bytes).body);
  };
  ASSERT_EQ(split_answer(round_trip(port, get_request("/status.json", port)).bytes).status, "200 OK");
  auto h = health();
  ASSERT_TRUE(h);
  EXPECT_EQ(*h->find("snapshot_cached"), base::json::Value::u64(0));
  // A store shows in the next answer: a kept health answer is never older than the cache.
  srv.server().state().cache.store("/snapshot.png?KTLX-REF-dark-1000-auto-0", "png");
  h = health();
  ASSERT_TRUE(h);
  EXPECT_EQ(*h->find("snapshot_cached"), base::json::Value::u64(1));
}

TEST_F(LocalServerTest, AFailedFirstBuildIsA503AndUnhealthy) {
  feeds.alerts_down = true;
  Running srv(config());
  const auto port = srv.port();
  const auto a = split_answer(round_trip(port, get_request("/status.json", port)).bytes);
  EXPECT_EQ(a.status, "503 Service Unavailable");
  EXPECT_EQ(a.body, R"({"error":"alerts feed down","message":"The conditions could not be gathered."})");
  const std::string health = split_answer(round_trip(port, get_request("/health.json", port)).bytes).body;
  EXPECT_TRUE(health.starts_with(
      R"({"feeds_ok":false,"snapshot_cached":0,"spots":1,"status_age_secs":null,"uptime_secs":)"))
      << health;
  EXPECT_TRUE(health.ends_with(R"(,"version":"0.12.0-beta.1"})")) << health;
  // Without status the metrics page is the nine counters alone.
  const auto m = split_answer(round_trip(port, get_request("/metrics", port)).bytes).body;
  EXPECT_EQ(std::count(m.begin(), m.end(), '\n'), 11);
  EXPECT_EQ(m.find("gustline_spot"), std::string::npos);
}

TEST_F(LocalServerTest, AFailedCollectionIsTheAnswerForAFewSeconds) {
  feeds.alerts_down = true;
  // The cache's clock stands still but where the test moves it.
  std::atomic<std::int64_t> shifted_ms{0};
  const auto began = std::chrono::steady_clock::now();
  ServerConfig c = config();
  c.cache_clock = [&] { return began + std::chrono::milliseconds(shifted_ms.load()); };
  Running srv(std::move(c));
  const auto port = srv.port();
  const auto get = [&](const char* target) {
    return split_answer(round_trip(port, get_request(target, port)).bytes);
  };
  const auto healthy = [&] {
    const auto h = base::json::parse_document(get("/health.json").body);
    return h && *h->find("feeds_ok") == base::json::Value(true);
  };
  // Every document, each asked three times: the first failure answers them all.
  const struct {
    const char* target;
    const char* status;
    const char* body_start;
  } cases[] = {
      {"/health.json", "200 OK", R"({"feeds_ok":false,"snapshot_cached":0,"spots":1,"status_age_secs":null,)"},
      {"/status.json", "503 Service Unavailable", R"({"error":"alerts feed down","message":"The conditions)"},
      {"/obs.json", "503 Service Unavailable", R"({"error":"alerts feed down",)"},
      {"/alerts.json", "503 Service Unavailable", R"({"error":"alerts feed down",)"},
      {"/metrics", "200 OK", "# HELP gustline_http_requests_total"},
  };
  for (int round = 0; round < 3; ++round)
    for (const auto& k : cases) {
      SCOPED_TRACE(k.target);
      const auto a = get(k.target);
      EXPECT_EQ(a.status, k.status);
      EXPECT_TRUE(a.body.starts_with(k.body_start)) << a.body;
    }
  EXPECT_EQ(feeds.collections, 1);
  const auto lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(kFailedCollectionFreshness);
  shifted_ms = lifetime.count() - 1;
  EXPECT_FALSE(healthy());
  EXPECT_EQ(feeds.collections, 1);
  // Once it is as old as its lifetime the feeds are asked again, once.
  shifted_ms = lifetime.count();
  EXPECT_FALSE(healthy());
  EXPECT_FALSE(healthy());
  EXPECT_EQ(feeds.collections, 2);
  // Feeds that come back are seen at the next try.
  feeds.alerts_down = false;
  EXPECT_FALSE(healthy());
  shifted_ms = 2 * lifetime.count();
  EXPECT_TRUE(healthy());
  EXPECT_EQ(get("/status.json").status, "200 OK");
  EXPECT_EQ(feeds.collections, 3);
  // Feeds down again once the status is stale: the last document answers
  // at once while one collection runs in the background; once that has
  // failed, the failure does (the stale entry stays beside it), and the
  // burst costs no more collections.
  feeds.alerts_down = true;
  shifted_ms = 2 * lifetime.count() + 61'000;
  EXPECT_EQ(get("/status.json").status, "200 OK");
  ASSERT_TRUE(wait_until([&] { return !healthy(); }, std::chrono::seconds(60)));
  for (int i = 0; i < 3; ++i) {
    const auto h = base::json::parse_document(get("/health.json").body);
    ASSERT_TRUE(h);
    EXPECT_EQ(*h->find("feeds_ok"), base::json::Value(false));
    EXPECT_TRUE(h->find("status_age_secs")->as_number());
    EXPECT_EQ(get("/status.json").status, "503 Service Unavailable");
  }
  EXPECT_EQ(feeds.collections, 4);
}

TEST_F(LocalServerTest, CachedSitesAreBounded) {
  ServerConfig c = config();
  c.limits.max_cached_sites = 3;
  Running srv(std::move(c));
  const auto port = srv.port();
  for (const char* site : {"KTLX", "KFWS", "KAMA", "KINX", "KTLX"})
    round_trip(port, get_request(std::string("/cells.json?site=") + site, port));
  EXPECT_EQ(srv.server().state().cache.count_prefix("/cells.json?"), 3u);
  EXPECT_EQ(feeds.cell_fetches, 5);  // KTLX was dropped as the oldest and fetched again
}

class StaticFiles : public LocalServerTest {
 protected:
  test_support::TempDir dir;
  std::filesystem::path root() const { return dir.path() / "www"; }
  void SetUp() override {
    std::filesystem::create_directories(root() / "app");
    std::ofstream(root() / "index.html") << "<p>mine</p>";
    std::ofstream(root() / "app" / "main.js") << "let x = 1;";
    std::ofstream(dir.path() / "secret.txt") << "outside";
    std::filesystem::create_symlink(dir.path() / "secret.txt", root() / "leak.txt");
    std::filesystem::create_symlink("app/main.js", root() / "inside.js");
    ::mkfifo((root() / "pipe.html").c_str(), 0644);
  }
};

TEST_F(StaticFiles, NothingOutsideTheRootAndOnlyRegularFiles) {
  ServerConfig c = config();
  c.web_root = root();
  c.limits.refusal_lines = 100;  // every refusal's line, to tell them apart
  Running srv(std::move(c));
  const auto port = srv.port();
  std::vector<std::string> warnings;
  std::mutex m;
  base::set_log_output([&](std::string_view line) {
    std::lock_guard lock(m);
    warnings.emplace_back(line);
  });
  const struct {
    std::string target, status, body;
    bool warned;
  } cases[] = {
      {"/", "200 OK", "<p>mine</p>", false},
      {"/app/main.js", "200 OK", "let x = 1;", false},
      {"/inside.js", "200 OK", "let x = 1;", false},
      {"/leak.txt", "404 Not Found", R"({"error":"no such endpoint"})", true},
      {"/../secret.txt", "404 Not Found", R"({"error":"no such endpoint"})", true},
      {"/app/..hidden", "404 Not Found", R"({"error":"no such endpoint"})", true},
      {"/C:/x", "404 Not Found", R"({"error":"no such endpoint"})", true},
      {"/app\\main.js", "404 Not Found", R"({"error":"no such endpoint"})", true},
      // Names are decoded, and checked before and after.
      {"/%2e%2e/secret.txt", "404 Not Found", R"({"error":"no such endpoint"})", true},
      {"/app%2F%2E%2E%2F..%2Fsecret.txt", "404 Not Found", R"({"error":"no such endpoint"})", true},
      {"/app%5Cmain.js", "404 Not Found", R"({"error":"no such endpoint"})", true},
      {"/C%3A/x", "404 Not Found", R"({"error":"no such endpoint"})", true},
      {"/%61pp/main.js", "200 OK", "let x = 1;", false},
      {"/app%2Fmain.js", "200 OK", "let x = 1;", false},
      {"/app/main.js%", "404 Not Found", R"({"error":"no such endpoint"})", false},
      // Decoded once: what was encoded twice is a name with '%' in it.
      {"/%252e%252e/secret.txt", "404 Not Found", R"({"error":"no such endpoint"})", false},
      {"/app", "404 Not Found", R"({"error":"no such endpoint"})", false},
      {"/pipe.html", "404 Not Found", R"({"error":"no such endpoint"})", false},
      {"/missing.css", "404 Not Found", R"({"error":"no such endpoint"})", false},
  };
  for (const auto& t : cases) {
    {
      std::lock_guard lock(m);
      warnings.clear();
    }
    const auto a = split_answer(round_trip(port, get_request(t.target, port)).bytes);
    EXPECT_EQ(a.status, t.status) << t.target;
    EXPECT_EQ(a.body, t.body) << t.target;
    std::lock_guard lock(m);
    const bool warned = std::any_of(warnings.begin(), warnings.end(), [&](const std::string& l) {
      return l.find("refused traversal attempt: " + t.target) != std::string::npos;
    });
    EXPECT_EQ(warned, t.warned) << t.target;
  }
  base::set_log_output({});
  EXPECT_EQ(split_answer(round_trip(port, get_request("/app/main.js", port)).bytes).head,
            expected_head("text/javascript; charset=utf-8", 10));
}

class Proxy : public LocalServerTest {
 protected:
  test_support::FixtureServer upstream;
  void SetUp() override {
    base::set_process_rewrites({{"https://api.weather.gov", upstream.base_url()},
                                {"https://www.spc.noaa.gov", upstream.base_url() + "/spc"}});
  }
  void TearDown() override { base::set_process_rewrites({}); }
};

TEST_F(Proxy, ListedHostsOnlyRedirectsCheckedBodiesCapped) {
  upstream.route("GET", "/points/1,2", [](const test_support::FixtureRequest& r) {
    return test_support::FixtureResponse{
        200, {{"Content-Type", "application/geo+json"}}, "{\"q\":\"" + r.query + "\"}"};
  });
  upstream.route("GET", "/page", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{
        404, {{"Content-Type", "text/html; charset=utf-8"}}, "<h1>gone</h1>"};
  });
  upstream.route("GET", "/hop", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{302, {{"Location", "https://www.spc.noaa.gov/products/x.json"}}, ""};
  });
  upstream.route("GET", "/spc/products/x.json", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {{"Content-Type", "application/json"}}, "[1]"};
  });
  upstream.route("GET", "/away", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{301, {{"Location", "https://attacker.example/steal"}}, ""};
  });
  upstream.route("GET", "/local", [this](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{307, {{"Location", upstream.base_url() + "/page"}}, ""};
  });
  upstream.route("GET", "/exact", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {}, std::string(kProxyBodyLimit, 'e')};
  });
  upstream.route("GET", "/over", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{200, {}, std::string(kProxyBodyLimit + 1, 'o')};
  });
  ServerConfig c = config();
  c.token = "tk";
  Running srv(std::move(c));
  const auto port = srv.port();
  const auto get = [&](const std::string& target) {
    return split_answer(round_trip(port, get_request(target, port, "Authorization: Bearer tk\r\n")).bytes);
  };
  auto a = get("/proxy/api.weather.gov/points/1,2?token=tk&a=1&b=x%20y");
  EXPECT_EQ(a.status, "200 OK");
  EXPECT_EQ(a.body, R"({"q":"a=1&b=x%20y"})");
  EXPECT_EQ(a.head, expected_head("application/json", a.body.size()));
  a = get("/proxy/api.weather.gov/points/1,2?token=tk");
  EXPECT_EQ(a.body, R"({"q":""})");
  EXPECT_EQ(upstream.requests().back().target, "/points/1,2");
  // The upstream's status goes through: a client must not take an error page for the document.
  a = get("/proxy/api.weather.gov/page");
  EXPECT_EQ(a.status, "404 Not Found");
  EXPECT_EQ(a.head, expected_head("text/plain; charset=utf-8", 13));
  EXPECT_EQ(get("/proxy/api.weather.gov/hop").body, "[1]");
  for (const char* refused :
       {"/proxy/api.weather.gov/away", "/proxy/api.weather.gov/local", "/proxy/api.weather.gov/over"})
    EXPECT_EQ(get(refused).body, R"({"error":"upstream fetch failed"})") << refused;
  EXPECT_EQ(upstream.request_count(), 8u);  // the hosts a redirect named were never asked
  a = get("/proxy/api.weather.gov/exact");
  EXPECT_EQ(a.status, "200 OK");
  EXPECT_EQ(a.body.size(), kProxyBodyLimit);  // kept on disk on the way, sent whole
  EXPECT_EQ(a.body.find_first_not_of('e'), std::string::npos);
  for (const char* refused :
       {"/proxy/api.weather.gov", "/proxy/API.weather.gov/x", "/proxy/api.weather.gov:443/x"})
    EXPECT_EQ(get(refused).body, R"({"error":"host not proxyable"})") << refused;
}

TEST_F(Proxy, TheTokenIsNeverLogged) {
  ServerConfig c = config();
  c.token = "Zq9-token-value";
  c.web_root = std::filesystem::temp_directory_path();
  c.sources->active_alerts =
      [](const std::vector<std::pair<double, double>>&) -> base::Result<std::vector<dezova::GeoFeature>> {
    return base::fail("feed down");
  };
  Running srv(std::move(c));
  const auto port = srv.port();
  std::vector<std::string> lines;
  std::mutex m;
  base::set_log_filter(base::parse_log_filter("trace", [](std::string_view) {}));
  base::set_log_output([&](std::string_view line) {
    std::lock_guard lock(m);
    lines.emplace_back(line);
  });
  for (const char* target :
       {"/status.json?token=Zq9-token-value", "/proxy/api.weather.gov/none?token=Zq9-token-value&x=1",
        "/proxy/nope.example/x?token=Zq9-token-value", "/../x?token=Zq9-token-value",
        "/status.json?token=Zq9-token-valuf"}) {
    round_trip(port, get_request(target, port));
    round_trip(port, get_request(target, port, "Authorization: Bearer Zq9-token-value\r\n"));
  }
  round_trip(port, "GET /x?token=Zq9-token-value HTTP/1.1\r\nHost: elsewhere\r\n\r\n");
  base::set_log_output({});
  base::init_logging_from_env();
  std::lock_guard lock(m);
  EXPECT_GT(lines.size(), 5u);
  for (const auto& l : lines) EXPECT_EQ(l.find("Zq9-token-value"), std::string::npos) << l;
}

// Refused requests as fast as a client can send them write a few lines per
// interval, and the count of the rest with the first line of the next.
// A loop keeps the answers of the files it served and looks at each file
// again a second after it last did: a file changed, grown past what is held
// in memory, or removed is served as it now is.
TEST_F(StaticFiles, AKeptFileAnswerFollowsTheFile) {
  ServerConfig c = config();
  c.web_root = root();
  Running srv(std::move(c));
  const auto port = srv.port();
  const auto body_of = [&] { return split_answer(round_trip(port, get_request("/app/main.js", port)).bytes); };
  EXPECT_EQ(body_of().body, "let x = 1;");
  EXPECT_EQ(body_of().body, "let x = 1;");
  const std::string large(kWholeStaticFileBytes + 1, 'z');
  const std::string versions[] = {"let x = 2;", large, "let x = 3;"};
  for (const auto& v : versions) {
    // Written beside and moved in, as an editor or a deploy does.
    std::ofstream(root() / "app" / "next.js") << v;
    std::filesystem::rename(root() / "app" / "next.js", root() / "app" / "main.js");
    // Each loop looks again on its own: the answer that shows the new file is looked at.
    Answer a;
    EXPECT_TRUE(wait_until([&] { return (a = body_of()).body == v; }, std::chrono::seconds(60))) << v.size();
    EXPECT_EQ(a.head, expected_head("text/javascript; charset=utf-8", v.size()));
  }
  std::filesystem::remove(root() / "app" / "main.js");
  EXPECT_TRUE(wait_until([&] { return body_of().status == "404 Not Found"; }, std::chrono::seconds(60)));
}

TEST_F(StaticFiles, RefusalsAreLoggedAFewAtATime) {
  ServerConfig c = config();
  c.web_root = root();
  c.limits.refusal_lines = 3;
  auto now =
      std::make_shared<std::atomic<std::chrono::steady_clock::time_point>>(std::chrono::steady_clock::now());
  c.cache_clock = [now] { return now->load(); };
  Running srv(std::move(c));
  const auto port = srv.port();
  std::vector<std::string> lines;
  std::mutex m;
  base::set_log_output([&](std::string_view line) {
    std::lock_guard lock(m);
    lines.emplace_back(line);
  });
  const auto count = [&](std::string_view what) {
    std::lock_guard lock(m);
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  for (int i = 0; i < 40; ++i) round_trip(port, get_request(fmt::format("/../x{}", i), port));
  for (int i = 0; i < 10; ++i) round_trip(port, get_request("/proxy/nope.example/x", port));
  EXPECT_EQ(count("refused traversal attempt: "), 3);
  EXPECT_EQ(count("proxy refused "), 3);
  EXPECT_EQ(count("more not logged"), 0);
  *now = now->load() + std::chrono::seconds(11);
  round_trip(port, get_request("/../again", port));
  EXPECT_EQ(count("refused traversal attempts: 37 more not logged"), 1);
  EXPECT_EQ(count("refused traversal attempt: /../again"), 1);
  EXPECT_EQ(count("proxy refusals: "), 0) << "each kind counts its own";
  base::set_log_output({});
}

// A kept connection answers request after request, pipelined ones in
// order, and closes when either side asks, when a body would have to be
// read, and after its request cap.
TEST_F(LocalServerTest, KeptConnectionsAnswerInOrderAndCloseWhenAsked) {
  ServerConfig c = config();
  c.limits.max_requests_per_connection = 4;
  Running srv(std::move(c));
  const auto port = srv.port();
  const std::string host = "Host: 127.0.0.1\r\n";
  const auto req = [&](std::string_view target, std::string_view version = "HTTP/1.1",
                       std::string_view extra = "") {
    return fmt::format("GET {} {}\r\n{}{}\r\n", target, version, host, extra);
  };
  struct Exchange {
    std::string bytes;                  // sent at once
    std::vector<std::string> statuses;  // the answers it gets, in order
  };
  struct Case {
    const char* name;
    std::vector<Exchange> exchanges;
    const char* last_connection;  // the Connection line of the last answer
    bool ends;                    // the server closes after it
  };
  const Case cases[] = {
      {"one after another",
       {{req("/health.json"), {"200 OK"}}, {req("/metrics"), {"200 OK"}}, {req("/x"), {"404 Not Found"}}},
       "keep-alive",
       false},
      {"pipelined",
       {{req("/health.json") + req("/nothing") + req("/metrics"), {"200 OK", "404 Not Found", "200 OK"}}},
       "keep-alive",
       false},
      {"the client closes",
       {{req("/health.json"), {"200 OK"}},
        {req("/metrics", "HTTP/1.1", "Connection: close\r\n"), {"200 OK"}}},
       "close",
       true},
      {"any case, in a list",
       {{req("/health.json", "HTTP/1.1", "connection: foo, CLOSE\r\n"), {"200 OK"}}},
       "close",
       true},
      {"HTTP/1.0", {{req("/health.json", "HTTP/1.0"), {"200 OK"}}}, "close", true},
      {"HTTP/1.0 asking to keep it",
       {{req("/health.json", "HTTP/1.0", "Connection: keep-alive\r\n"), {"200 OK"}}},
       "keep-alive",
       false},
      {"a body it would have to read",
       {{req("/health.json", "HTTP/1.1", "Content-Length: 3\r\n") + "abc", {"200 OK"}}},
       "close",
       true},
      {"a refused head", {{req("/health.json", "HTTP/1.1 x"), {"400 Bad Request"}}}, "close", true},
      {"the request cap",
       {{req("/health.json") + req("/health.json") + req("/health.json") + req("/health.json") +
             req("/health.json"),
         {"200 OK", "200 OK", "200 OK", "200 OK"}}},
       "close",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeptConnection conn(port);
    ASSERT_TRUE(conn.ok());
    Answer last;
    for (const Exchange& e : c.exchanges) {
      ASSERT_TRUE(conn.send(e.bytes));
      for (const std::string& status : e.statuses) {
        last = conn.next();
        EXPECT_EQ(last.status, status);
        EXPECT_FALSE(last.date.empty());
      }
    }
    EXPECT_NE(last.head.find(fmt::format("\r\nConnection: {}\r\n", c.last_connection)), std::string::npos)
        << last.head;
    if (c.ends) {
      EXPECT_TRUE(conn.ends());
    } else {
      // Still open: one more request is answered on it.
      ASSERT_TRUE(conn.send(req("/health.json")));
      EXPECT_EQ(conn.next().status, "200 OK");
    }
  }
}

TEST_F(LocalServerTest, AKeptConnectionLeftIdleIsClosed) {
  ServerConfig c = config();
  c.limits.max_requests_per_connection = 100;
  c.limits.idle_timeout = std::chrono::milliseconds(200);
  Running srv(std::move(c));
  KeptConnection conn(srv.port());
  ASSERT_TRUE(conn.send(kept_request("/health.json", srv.port())));
  const auto a = conn.next();
  EXPECT_EQ(a.status, "200 OK");
  // Kept at first, then closed once it has waited its idle time.
  EXPECT_NE(a.head.find("Connection: keep-alive"), std::string::npos) << a.head;
  EXPECT_TRUE(conn.ends());
  EXPECT_TRUE(test_support::wait_until([&] { return srv.server().open_connections() == 0; },
                                       std::chrono::seconds(30)));
}

// The kernel hands each connection to a loop by a hash of its addresses,
// not to a free one: a connection given to a loop that is stalled (a long
// step, or its core taken by another process) is taken by another loop
// instead of waiting for the stall to end.
TEST_F(LocalServerTest, ConnectionsWaitingForAStalledLoopAreTakenByAnother) {
  HeldRoute held;
  ServerConfig c = config();
  c.limits.io_threads = 2;
  // Answered on the loop, which it holds until released.
  add_route(c.extra_routes, "/stall", RouteLabel::other, held.handler(),
            [&held](ServerState& s, const ParsedRequest& r) -> std::optional<HttpResponse> {
              return held.handler()(s, r);
            });
  Running srv(std::move(c));
  const auto port = srv.port();
  const int stall = connect_loopback(port);
  ASSERT_TRUE(send_all(stall, get_request("/stall", port)));
  ASSERT_TRUE(held.wait_for(1));
  // The first connections, half of them the stalled loop's, must all be
  // answered by the other loop.
  constexpr std::size_t kWatched = 16;
  std::vector<int> fds;
  std::vector<bool> done;
  std::size_t watched_done = 0;
  const auto open_one = [&] {
    const int fd = connect_loopback(port);
    if (fd < 0 || !send_all(fd, get_request("/nothing", port))) return false;
    fds.push_back(fd);
    done.push_back(false);
    return true;
  };
  const bool all_answered = test_support::wait_until(
      [&] {
        if (fds.size() < 400 && !open_one()) return false;
        std::vector<pollfd> p;
        for (const int fd : fds) p.push_back({fd, POLLIN, 0});
        ::poll(p.data(), p.size(), 5);
        for (std::size_t i = 0; i < p.size(); ++i) {
          if (done[i] || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
          char bytes[4096];
          const ssize_t n = ::recv(fds[i], bytes, sizeof bytes, MSG_DONTWAIT);
          if (n > 0) continue;  // the rest, then the end, on a later look
          done[i] = true;
          if (i < kWatched) ++watched_done;
        }
        return fds.size() >= kWatched && watched_done == kWatched;
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(all_answered) << watched_done << " of the first " << kWatched << " answered while a loop was stalled";
  EXPECT_EQ(held.waiting.load(), 1) << "the loop stayed stalled";
  held.release();
  for (const int fd : fds) ::close(fd);
  ::close(stall);
}

// The slots' lock is shared by every loop, and a loop put off its core
// while holding it stalls the others: a kept connection's requests never
// take it (their steps between head, answer and rest are the connection's
// own), a connection with one request takes it to get in and to give its
// slot back.
TEST_F(LocalServerTest, RequestsTakeTheSlotLockOnlyToComeInAndToLeave) {
  ServerConfig c = config();
  c.limits.max_requests_per_connection = 100;
  Running srv(std::move(c));
  const auto port = srv.port();
  constexpr int kRequests = 20;
  const auto closed = [&] {
    return test_support::wait_until([&] { return srv.server().open_connections() == 0; },
                                    std::chrono::seconds(30));
  };
  {
    KeptConnection conn(port);
    ASSERT_TRUE(conn.send(kept_request("/nothing", port)));
    ASSERT_EQ(conn.next().status, "404 Not Found");
    const std::uint64_t let_in = srv.server().slot_lock_takes();
    for (int i = 0; i < kRequests; ++i) {
      ASSERT_TRUE(conn.send(kept_request("/nothing", port)));
      ASSERT_EQ(conn.next().status, "404 Not Found");
    }
    EXPECT_EQ(srv.server().slot_lock_takes() - let_in, 0u) << "taken by the requests of a kept connection";
  }
  ASSERT_TRUE(closed());
  const std::uint64_t before = srv.server().slot_lock_takes();
  for (int i = 0; i < kRequests; ++i)
    ASSERT_EQ(split_answer(round_trip(port, get_request("/nothing", port)).bytes).status, "404 Not Found");
  ASSERT_TRUE(closed());
  EXPECT_EQ(srv.server().slot_lock_takes() - before, 2u * kRequests) << "taken per connection of one request";
}

// Kept connections hold slots, and at the cap the oldest idle one is closed
// to make room before any head still being sent.
TEST_F(LocalServerTest, AtTheCapTheOldestIdleKeptConnectionGoesFirst) {
  ServerConfig c = config();
  c.limits.max_connections = 3;
  c.limits.max_requests_per_connection = 100;
  c.limits.head_timeout = std::chrono::hours(1);
  Running srv(std::move(c));
  const auto port = srv.port();
  const int head = connect_loopback(port);
  ASSERT_GE(head, 0);
  send_all(head, "GET /status.json HTTP/1.1\r\nHo");  // and then nothing
  ASSERT_TRUE(test_support::wait_until([&] { return srv.server().open_connections() == 1; },
                                       std::chrono::seconds(30)));
  KeptConnection older(port), newer(port);
  for (KeptConnection* k : {&older, &newer}) {
    ASSERT_TRUE(k->send(kept_request("/health.json", port)));
    const auto a = k->next();
    ASSERT_EQ(a.status, "200 OK");
    ASSERT_NE(a.head.find("Connection: keep-alive"), std::string::npos);
  }
  EXPECT_EQ(srv.server().open_connections(), 3u);
  ASSERT_TRUE(test_support::wait_until([&] { return srv.server().resting_connections() == 2; },
                                       std::chrono::seconds(30)));
  // The house is full: a newcomer is answered, and the older idle one made room.
  EXPECT_EQ(split_answer(round_trip(port, get_request("/metrics", port)).bytes).status, "200 OK");
  EXPECT_TRUE(older.ends());
  ASSERT_TRUE(newer.send(kept_request("/health.json", port)));
  EXPECT_EQ(newer.next().status, "200 OK");
  char b;
  EXPECT_EQ(::recv(head, &b, 1, MSG_DONTWAIT), -1) << "the unfinished head was left alone";
  ::close(head);
}

}  // namespace
}  // namespace gustline
