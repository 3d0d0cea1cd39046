#include <benchmark/benchmark.h>

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/serve/routes.hpp"
#include "app/serve/server.hpp"
#include "test-support/raw_http.hpp"

// Requests per second of the local server's "/status.json" from 64 loopback
// clients at once, one request per connection as the server answers them,
// with latency percentiles; beside it the same server answering a route that
// does nothing, and a bare Asio server writing a fixed answer (the floor of
// connection set-up and tear-down on this machine).

namespace {

using namespace gustline;
using namespace test_support;

constexpr int kClients = 64;
constexpr int kPerClient = 25;

StatusSources fixed_sources() {
  StatusSources s;
  s.active_alerts = [](const std::vector<std::pair<double, double>>&)
      -> base::Result<std::vector<dezova::GeoFeature>> { return std::vector<dezova::GeoFeature>{}; };
  s.storm_cells = [](std::string_view) { return std::vector<dezova::StormCell>{}; };
  s.observation = [](double, double) -> base::Result<dezova::NwsStationObservations> {
    dezova::NwsStationObservations o;
    o.station_id = "KOUN";
    o.observations.emplace_back();
    o.observations.back().temperature = 22.5f;
    return o;
  };
  return s;
}

class OurServer {
 public:
  OurServer() {
    ServerConfig c;
    c.bind = "127.0.0.1";
    c.port = 0;
    c.places = {{"Home", 35.2, -97.44, 20, true}, {"Work", 35.4, -97.5, 20, false}};
    c.sources = fixed_sources();
    c.limits.max_connections = 1024;
    add_route(c.extra_routes, "/trivial", RouteLabel::other,
              [](ServerState&, const ParsedRequest&) { return HttpResponse{"200 OK", "text/plain", "ok"}; });
    server_ = std::move(*LocalServer::start(std::move(c)));
    thread_ = std::thread([this] { server_->run(); });
  }
  ~OurServer() {
    server_->stop();
    thread_.join();
  }
  std::uint16_t port() const { return server_->port(); }

 private:
  std::unique_ptr<LocalServer> server_;
  std::thread thread_;
};

// The peer: accept, read to the end of the head, write a fixed answer, close.
class BareServer {
 public:
  BareServer() : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    acceptor_.listen(1024);
    asio::co_spawn(io_, accept(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }
  ~BareServer() {
    io_.stop();
    thread_.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  asio::awaitable<void> accept() {
    for (;;) {
      auto sock = co_await acceptor_.async_accept(asio::use_awaitable);
      asio::co_spawn(io_, answer(std::move(sock)), asio::detached);
    }
  }
  static asio::awaitable<void> answer(asio::ip::tcp::socket sock) {
    static const std::string kAnswer =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\nCache-Control: no-cache\r\n"
        "Connection: close\r\n\r\nok";
    try {
      std::string buf;
      co_await asio::async_read_until(sock, asio::dynamic_buffer(buf), "\r\n\r\n", asio::use_awaitable);
      co_await asio::async_write(sock, asio::buffer(kAnswer), asio::use_awaitable);
      sock.shutdown(asio::ip::tcp::socket::shutdown_send);
    } catch (const std::exception&) {
    }
  }
  asio::io_context io_{1};
  asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
};

// One round: every client sends kPerClient requests one after the other.
void load(benchmark::State& state, std::uint16_t port, const std::string& target) {
  const std::string request = get_request(target, port);
  std::vector<double> latencies;
  std::atomic<long> failures{0};
  std::int64_t requests = 0;
  for (auto _ : state) {
    std::vector<std::vector<double>> per(kClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
      clients.emplace_back([&, c] {
        for (int i = 0; i < kPerClient; ++i) {
          const auto t0 = std::chrono::steady_clock::now();
          const auto a = round_trip(port, request);
          const auto t1 = std::chrono::steady_clock::now();
          if (!a.bytes.starts_with("HTTP/1.1 200 OK")) ++failures;
          per[c].push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
      });
    for (auto& t : clients) t.join();
    for (auto& v : per) latencies.insert(latencies.end(), v.begin(), v.end());
    requests += kClients * kPerClient;
  }
  std::sort(latencies.begin(), latencies.end());
  const auto pct = [&](double p) {
    return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))];
  };
  state.counters["req/s"] = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kIsRate);
  state.counters["p50_us"] = pct(0.50);
  state.counters["p90_us"] = pct(0.90);
  state.counters["p99_us"] = pct(0.99);
  state.counters["failures"] = static_cast<double>(failures.load());
}

void BM_ServeStatusJson(benchmark::State& state) {
  OurServer server;
  round_trip(server.port(), get_request("/status.json", server.port()));  // the first build fills the cache
  load(state, server.port(), "/status.json");
}
BENCHMARK(BM_ServeStatusJson)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ServeTrivialRoute(benchmark::State& state) {
  OurServer server;
  load(state, server.port(), "/trivial");
}
BENCHMARK(BM_ServeTrivialRoute)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BareAsioPeer(benchmark::State& state) {
  BareServer server;
  load(state, server.port(), "/status.json");
}
BENCHMARK(BM_BareAsioPeer)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
