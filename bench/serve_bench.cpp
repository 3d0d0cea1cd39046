#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sched.h>

#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/serve/routes.hpp"
#include "app/serve/server.hpp"
#include "base/rfc3339.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/raw_http.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

// The local server against a bare Asio server of the same shape and against
// nginx (when installed: scripts/packages/bench.txt), measured side by side
// in one run: one request per connection (nginx with `keepalive_timeout 0`
// answering the same document from its configuration) and kept connections
// (nginx keeping them too; the bare peer, which closes, sits those out), the
// cached "/health.json" and "/status.json" at 16, 64 and 256 connections,
// requests per second and latency percentiles; and "/health.json" while
// eight renders run, against its rate with none.
//
// Both servers run on the first two cores this process may use, one event
// loop per core; the load runs on the others (as with `taskset`, set per
// thread). The peer has the local server's shape: two loops, each with a
// listening socket of its own on the port (SO_REUSEPORT, accepted once the
// head is in), reads the head, writes the very bytes the local server
// answered, and closes as it does (at once when nothing follows the head,
// else shut the sending side and read to the client's end). The machine is
// shared: read the ratios, which compare figures taken a moment apart, and
// the CPU time each server spends per answer, which other work on its
// cores does not change much.

namespace {

using namespace gustline;
using asio::ip::tcp;
constexpr auto kServeBenchTuple = asio::experimental::as_tuple(asio::use_awaitable);

std::vector<int> allowed_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (::sched_getaffinity(0, sizeof set, &set) == 0)
    for (int i = 0; i < CPU_SETSIZE; ++i)
      if (CPU_ISSET(i, &set)) cpus.push_back(i);
  return cpus;
}

void pin_this_thread(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int c : cpus) CPU_SET(c, &set);
  ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set);
}

// The server's two cores and the load's.
struct ServeBenchCores {
  std::vector<int> server, load;
  ServeBenchCores() {
    const auto all = allowed_cpus();
    const std::size_t split = all.size() > 2 ? 2 : all.size() / 2 + (all.size() == 1);
    server.assign(all.begin(), all.begin() + static_cast<long>(split));
    load.assign(all.begin() + static_cast<long>(split), all.end());
    if (load.empty()) load = server;
  }
};
const ServeBenchCores& cores() {
  static const ServeBenchCores c;
  return c;
}

// What a task's or process's stat file says of its parent and its user
// and system time (in seconds).
struct ServeBenchStat {
  long parent = 0;
  double cpu_seconds = 0;
};
ServeBenchStat serve_bench_stat(const std::filesystem::path& stat) {
  std::ifstream in(stat);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t after_name = text.rfind(')');
  if (after_name == std::string::npos || after_name + 2 > text.size()) return {};
  std::istringstream fields(text.substr(after_name + 2));
  ServeBenchStat st;
  std::string skip;
  fields >> skip >> st.parent;
  for (int i = 5; i < 14; ++i) fields >> skip;  // pgrp .. cmajflt
  unsigned long long user = 0, system = 0;
  fields >> user >> system;
  st.cpu_seconds = static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  return st;
}

// The CPU time the threads of this process pinned to the server's cores
// (event loops, handler pools) have used: on a shared machine the time a
// server spends per answer holds where its requests per second do not.
double in_process_server_cpu_seconds() {
  cpu_set_t wanted;
  CPU_ZERO(&wanted);
  for (const int c : cores().server) CPU_SET(c, &wanted);
  double total = 0;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    cpu_set_t set;
    CPU_ZERO(&set);
    const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
    if (::sched_getaffinity(tid, sizeof set, &set) == 0 && CPU_EQUAL(&set, &wanted))
      total += serve_bench_stat(task.path() / "stat").cpu_seconds;
  }
  return total;
}

// The CPU time of the processes whose parent is `parent` (nginx's workers).
double child_processes_cpu_seconds(pid_t parent) {
  double total = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() ||
        !std::all_of(name.begin(), name.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      continue;
    const ServeBenchStat st = serve_bench_stat(entry.path() / "stat");
    if (st.parent == parent) total += st.cpu_seconds;
  }
  return total;
}

StatusSources fixed_sources() {
  StatusSources s;
  s.active_alerts =
      [](const std::vector<std::pair<double, double>>&) -> base::Result<std::vector<dezova::GeoFeature>> {
    return std::vector<dezova::GeoFeature>{};
  };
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

// Runs `body` on a thread pinned to the server's cores, so every thread it
// starts (event loops, handler pools) is pinned too.
class PinnedThread {
 public:
  template <typename F>
  explicit PinnedThread(F body)
      : thread_([body = std::move(body)]() mutable {
          pin_this_thread(cores().server);
          body();
        }) {}
  ~PinnedThread() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// The local server with its default limits (caps, time-outs, Host check).
class OurServer {
 public:
  OurServer() {
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    thread_ = std::make_unique<PinnedThread>([&, this] {
      ServerConfig c;
      c.bind = "127.0.0.1";
      c.port = 0;
      c.places = {{"Home", 35.2, -97.44, 20, true}, {"Work", 35.4, -97.5, 20, false}};
      c.sources = fixed_sources();
      auto started = LocalServer::start(std::move(c));
      {
        std::lock_guard lock(m);
        server_ = started ? std::move(*started) : nullptr;
        ready = true;
      }
      cv.notify_all();
      if (server_) server_->run();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return ready; });
  }
  ~OurServer() {
    if (server_) server_->stop();
    thread_.reset();
  }
  bool ok() const { return server_ != nullptr; }
  LocalServer& server() { return *server_; }
  std::uint16_t port() const { return server_->port(); }

 private:
  std::unique_ptr<LocalServer> server_;
  std::unique_ptr<PinnedThread> thread_;
};

// The peer: accept, read to the end of the head, write a fixed answer, then
// close as the local server does. Two loops, a listener each on one port.
class BareServer {
 public:
  explicit BareServer(std::string answer) : answer_(std::move(answer)) {
    tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
    for (auto& l : loops_) {
      l.acceptor.open(at.protocol());
      l.acceptor.set_option(tcp::acceptor::reuse_address(true));
      const int on = 1, defer_seconds = 1;
      ::setsockopt(l.acceptor.native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
      l.acceptor.bind(at);
      l.acceptor.listen(asio::socket_base::max_listen_connections);
      ::setsockopt(l.acceptor.native_handle(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &defer_seconds,
                   sizeof defer_seconds);
      at = l.acceptor.local_endpoint();
    }
    for (auto& l : loops_) asio::co_spawn(l.io, accept(l), asio::detached);
    thread_ = std::make_unique<PinnedThread>([this] {
      std::thread second([this] { loops_[1].io.run(); });
      loops_[0].io.run();
      second.join();
    });
  }
  ~BareServer() {
    for (auto& l : loops_) l.io.stop();
    thread_.reset();
  }
  std::uint16_t port() const { return loops_[0].acceptor.local_endpoint().port(); }

 private:
  struct Loop {
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
  };
  asio::awaitable<void> accept(Loop& l) {
    for (;;) {
      auto [ec, sock] = co_await l.acceptor.async_accept(kServeBenchTuple);
      if (ec == asio::error::operation_aborted) co_return;
      if (!ec) asio::co_spawn(l.io, answer(std::move(sock)), asio::detached);
    }
  }
  asio::awaitable<void> answer(tcp::socket sock) {
    std::string buf;
    auto [ec, n] =
        co_await asio::async_read_until(sock, asio::dynamic_buffer(buf, 8192), "\r\n\r\n", kServeBenchTuple);
    if (ec) co_return;
    const bool head_only = buf.size() == n;
    std::tie(ec, n) = co_await asio::async_write(sock, asio::buffer(answer_), kServeBenchTuple);
    if (ec || head_only) co_return;
    sock.shutdown(tcp::socket::shutdown_send, ec);
    char chunk[1024];
    for (;;) {
      std::tie(ec, n) = co_await sock.async_read_some(asio::buffer(chunk), kServeBenchTuple);
      if (ec) break;
    }
  }
  std::string answer_;
  Loop loops_[2];
  std::unique_ptr<PinnedThread> thread_;
};

// nginx as the reference: two worker processes, one on each of the
// server's cores, answering the body of the local server's answer from its
// configuration, with the connection closed after each answer or kept.
class NginxPeer {
 public:
  NginxPeer(const std::string& target, const std::string& answer, bool keep_alive = false) {
    const char* exe = "/usr/sbin/nginx";
    if (!std::filesystem::exists(exe)) return;
    const std::size_t head_end = answer.find("\r\n\r\n");
    if (head_end == std::string::npos) return;
    std::string body = answer.substr(head_end + 4);
    std::string quoted;
    for (const char ch : body) {
      if (ch == '\'' || ch == '\\') quoted += '\\';
      quoted += ch;
    }
    port_ = test_support::free_loopback_port();
    const auto dir = dir_.path();
    std::string masks;
    for (const int core : cores().server) {
      std::string mask(static_cast<std::size_t>(core) + 1, '0');
      mask[0] = '1';
      masks += " " + mask;
    }
    std::ofstream(dir / "nginx.conf")
        << "worker_processes " << cores().server.size() << ";\n"
        << "worker_cpu_affinity" << masks << ";\n"
        << "pid " << (dir / "nginx.pid").string() << ";\n"
        << "error_log " << (dir / "error.log").string() << " crit;\n"
        << "daemon off;\n"
        << "events { worker_connections 4096; }\n"
        << "http {\n  access_log off;\n"
        << (keep_alive ? "  keepalive_timeout 15s;\n  keepalive_requests 1000;\n"
                       : "  keepalive_timeout 0;\n")
        << "  client_body_temp_path " << (dir / "body").string() << ";\n"
        << "  proxy_temp_path " << (dir / "proxy").string() << ";\n"
        << "  fastcgi_temp_path " << (dir / "fastcgi").string() << ";\n"
        << "  uwsgi_temp_path " << (dir / "uwsgi").string() << ";\n"
        << "  scgi_temp_path " << (dir / "scgi").string() << ";\n"
        << "  server {\n    listen 127.0.0.1:" << port_ << ";\n"
        << "    location = " << target << " {\n"
        << "      default_type application/json;\n"
        << "      add_header Cache-Control no-cache;\n"
        << "      return 200 '" << quoted << "';\n    }\n  }\n}\n";
    const std::string prefix = dir.string() + "/", conf = (dir / "nginx.conf").string();
    std::vector<std::string> args{exe, "-p", prefix, "-c", conf};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, exe, nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
      return;
    }
    const std::string probe = test_support::get_request(target, port_);
    for (int i = 0; i < 500; ++i) {
      if (test_support::round_trip(port_, probe, false, std::chrono::seconds(1))
              .bytes.starts_with("HTTP/1.1 200"))
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop();
  }
  ~NginxPeer() { stop(); }
  bool ok() const { return pid_ > 0; }
  std::uint16_t port() const { return port_; }
  double cpu_seconds() const { return child_processes_cpu_seconds(pid_); }

 private:
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  test_support::TempDir dir_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

struct LoadFigures {
  double requests_per_second = 0;
  double p50_us = 0, p99_us = 0;
  long failures = 0;
  double answered = 0;
  double cpu_us_per_answer = 0;  // the server's CPU time per answer
};

// Whether `answer` holds a whole answer: its head and Content-Length bytes.
bool serve_bench_whole(const std::string& answer) {
  const std::size_t end = answer.find("\r\n\r\n");
  const std::size_t at = answer.find("\r\nContent-Length: ");
  if (end == std::string::npos || at == std::string::npos || at > end) return false;
  return answer.size() >= end + 4 + std::strtoull(answer.c_str() + at + 18, nullptr, 10);
}

// One client, as wrk is: connect, send, read the answer up to its
// Content-Length (not to the close), close, again until `until`. With
// `keep` the connection stays for the next request (and is made again when
// the server ends it).
asio::awaitable<void> load_client(asio::io_context& io, std::uint16_t port, asio::ip::address_v4 from_address,
                                  const std::string& request, std::chrono::steady_clock::time_point until,
                                  std::vector<double>& latencies, std::atomic<long>& failures, bool keep) {
  const tcp::endpoint to(asio::ip::make_address_v4("127.0.0.1"), port);
  const tcp::endpoint from(from_address, 0);
  std::string answer;
  char chunk[4096];
  tcp::socket sock(io);
  while (std::chrono::steady_clock::now() < until) {
    const auto t0 = std::chrono::steady_clock::now();
    std::error_code ec;
    if (!sock.is_open()) {
      sock.open(tcp::v4(), ec);
      const int on = 1;
      ::setsockopt(sock.native_handle(), IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
      sock.bind(from, ec);
      std::tie(ec) = co_await sock.async_connect(to, kServeBenchTuple);
    }
    if (!ec)
      std::tie(ec, std::ignore) = co_await asio::async_write(sock, asio::buffer(request), kServeBenchTuple);
    answer.clear();
    bool whole = false;
    while (!ec && !whole) {
      std::size_t n = 0;
      std::tie(ec, n) = co_await sock.async_read_some(asio::buffer(chunk), kServeBenchTuple);
      answer.append(chunk, n);
      whole = serve_bench_whole(answer);
    }
    const auto t1 = std::chrono::steady_clock::now();
    if (!keep || !whole || answer.find("\r\nConnection: close\r\n") != std::string::npos) sock.close(ec);
    if (!whole || !answer.starts_with("HTTP/1.1 200 OK\r\n")) {
      ++failures;
      continue;
    }
    latencies.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
}

// `connections` clients on the load's cores, each connecting, sending one
// request and reading to the end of the answer, again and again for
// `duration`. Clients come from eight loopback addresses, as several hosts would.
LoadFigures run_load(std::uint16_t port, const std::string& request, std::size_t connections,
                     std::chrono::milliseconds duration, bool keep = false) {
  const std::size_t threads = std::min<std::size_t>(cores().load.size(), 6);
  std::vector<std::unique_ptr<asio::io_context>> ios;
  for (std::size_t i = 0; i < threads; ++i) ios.push_back(std::make_unique<asio::io_context>(1));
  std::vector<std::vector<double>> latencies(threads);
  std::atomic<long> failures{0};
  const auto until = std::chrono::steady_clock::now() + duration;
  for (std::size_t c = 0; c < connections; ++c) {
    const std::size_t t = c % threads;
    const asio::ip::address_v4 from(0x7f000001u + static_cast<unsigned>(c % 8));
    asio::co_spawn(*ios[t], load_client(*ios[t], port, from, request, until, latencies[t], failures, keep),
                   asio::detached);
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      pin_this_thread({cores().load[t % cores().load.size()]});
      ios[t]->run();
    });
  for (auto& w : workers) w.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<double> all;
  for (auto& v : latencies) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  const auto pct = [&](double p) {
    return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))];
  };
  return {static_cast<double>(all.size()) / seconds, pct(0.50), pct(0.99), failures.load(),
          static_cast<double>(all.size())};
}

// `run_load` with the CPU time `server_cpu` counts taken around it.
template <typename Cpu>
LoadFigures run_load_counting_cpu(Cpu server_cpu, std::uint16_t port, const std::string& request,
                                  std::size_t connections, std::chrono::milliseconds duration,
                                  bool keep = false) {
  const double before = server_cpu();
  LoadFigures f = run_load(port, request, connections, duration, keep);
  if (f.answered > 0) f.cpu_us_per_answer = (server_cpu() - before) * 1e6 / f.answered;
  return f;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Six rounds, each measuring the local server, the peer and nginx for a
// second each (nginx first in every other round); the counters are the
// medians, the ratios the medians of the rounds' ratios.
void side_by_side(benchmark::State& state, const std::string& target, bool keep = false) {
  const auto connections = static_cast<std::size_t>(state.range(0));
  OurServer ours;
  if (!ours.ok()) {
    state.SkipWithError("the local server did not start");
    return;
  }
  const auto request_for = [keep, &target](std::uint16_t port) {
    return keep ? test_support::kept_request(target, port) : test_support::get_request(target, port);
  };
  const std::string request = request_for(ours.port());
  // The first request builds the status; the answer after it is the cached one the peer repeats.
  const std::string one_shot = test_support::get_request(target, ours.port());
  test_support::round_trip(ours.port(), one_shot);
  const std::string answer = test_support::round_trip(ours.port(), one_shot).bytes;
  BareServer peer(answer);
  const std::string peer_request = test_support::get_request(target, peer.port());
  NginxPeer nginx(target, answer, keep);
  const std::string nginx_request = request_for(nginx.port());
  std::vector<double> rps, p50, p99, peer_rps, peer_p50, peer_p99, ratio;
  std::vector<double> nginx_rps, nginx_p50, nginx_p99, nginx_ratio;
  std::vector<double> cpu, peer_cpu, nginx_cpu, nginx_cpu_ratio;
  long failures = 0;
  for (auto _ : state) {
    for (int round = 0; round < 6; ++round) {
      // nginx goes first every other round, so neither side always has the warmer machine.
      LoadFigures n;
      const auto measure_nginx = [&] {
        if (nginx.ok())
          n = run_load_counting_cpu([&] { return nginx.cpu_seconds(); }, nginx.port(), nginx_request,
                                    connections, std::chrono::milliseconds(1000), keep);
      };
      if (round % 2) measure_nginx();
      const LoadFigures a = run_load_counting_cpu(in_process_server_cpu_seconds, ours.port(), request,
                                                  connections, std::chrono::milliseconds(1000), keep);
      // The peer closes after each answer: it has no kept-connection figures.
      const LoadFigures b =
          keep ? LoadFigures{}
               : run_load_counting_cpu(in_process_server_cpu_seconds, peer.port(), peer_request, connections,
                                       std::chrono::milliseconds(1000));
      if (round % 2 == 0) measure_nginx();
      cpu.push_back(a.cpu_us_per_answer);
      peer_cpu.push_back(b.cpu_us_per_answer);
      rps.push_back(a.requests_per_second);
      p50.push_back(a.p50_us);
      p99.push_back(a.p99_us);
      peer_rps.push_back(b.requests_per_second);
      peer_p50.push_back(b.p50_us);
      peer_p99.push_back(b.p99_us);
      ratio.push_back(b.requests_per_second > 0 ? a.requests_per_second / b.requests_per_second : 0);
      failures += a.failures + b.failures;
      if (nginx.ok()) {
        nginx_cpu.push_back(n.cpu_us_per_answer);
        nginx_cpu_ratio.push_back(n.cpu_us_per_answer > 0 ? a.cpu_us_per_answer / n.cpu_us_per_answer : 0);
        nginx_rps.push_back(n.requests_per_second);
        nginx_p50.push_back(n.p50_us);
        nginx_p99.push_back(n.p99_us);
        nginx_ratio.push_back(n.requests_per_second > 0 ? a.requests_per_second / n.requests_per_second : 0);
        failures += n.failures;
      }
    }
  }
  if (nginx.ok()) {
    state.counters["nginx_req/s"] = median(nginx_rps);
    state.counters["nginx_p50_us"] = median(nginx_p50);
    state.counters["nginx_p99_us"] = median(nginx_p99);
    state.counters["nginx_ratio"] = median(nginx_ratio);
    state.counters["nginx_cpu_us"] = median(nginx_cpu);
    state.counters["nginx_cpu_ratio"] = median(nginx_cpu_ratio);
  } else {
    state.SetLabel("nginx not installed: no reference column");
  }
  state.counters["req/s"] = median(rps);
  state.counters["p50_us"] = median(p50);
  state.counters["p99_us"] = median(p99);
  state.counters["peer_req/s"] = median(peer_rps);
  state.counters["peer_p50_us"] = median(peer_p50);
  state.counters["peer_p99_us"] = median(peer_p99);
  state.counters["ratio"] = median(ratio);
  state.counters["cpu_us"] = median(cpu);
  state.counters["peer_cpu_us"] = median(peer_cpu);
  state.counters["failures"] = static_cast<double>(failures);
}

void BM_ServeHealthBesideBarePeer(benchmark::State& state) {
  side_by_side(state, "/health.json");
}
BENCHMARK(BM_ServeHealthBesideBarePeer)
    ->Arg(16)
    ->Arg(64)
    ->Arg(256)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

void BM_ServeStatusBesideBarePeer(benchmark::State& state) {
  side_by_side(state, "/status.json");
}
BENCHMARK(BM_ServeStatusBesideBarePeer)->Arg(64)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_ServeHealthKeptBesideNginx(benchmark::State& state) {
  side_by_side(state, "/health.json", true);
}
BENCHMARK(BM_ServeHealthKeptBesideNginx)
    ->ArgsProduct({{16, 64, 256}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// "/health.json" while snapshots render on the same two cores: eight
// clients keep asking for images of new sizes (each a real render of a
// real volume from a loopback bucket, so up to eight admitted at once), and
// sixteen kept connections ask for the health document, first with no
// render running, then during the burst. Latencies in milliseconds; the
// ratio is the health rate during the burst over the idle one.
void BM_ServeHealthWhileSnapshotsRender(benchmark::State& state) {
  const auto volume = test_support::shared_data("level2/KLOT20220317_000842_V06");
  if (!volume) {
    state.SkipWithError("no shared data (level2/KLOT20220317_000842_V06)");
    return;
  }
  test_support::TempHome home;
  const std::string bucket(radar_archive::kArchiveBucket);
  test_support::ObjectStoreServer store{{bucket}};
  store.put(bucket, "2022/03/17/KLOT/KLOT20220317_000842_V06", test_support::slurp(*volume), base::SysTime{});
  const auto t = base::parse_rfc3339("2022-03-17T00:30:00Z").value();
  base::set_clock(std::make_shared<base::SystemClock>(
      t - std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now())));
  {
    OurServer ours;
    const auto port = ours.port();
    test_support::round_trip(port, test_support::get_request("/status.json", port));
    const std::string health = test_support::kept_request("/health.json", port);
    LoadFigures idle, busy;
    std::atomic<int> renders{0};
    for (auto _ : state) {
      idle = run_load(port, health, 16, std::chrono::milliseconds(5000), true);
      std::atomic<bool> stop{false};
      std::atomic<int> next_size{256};
      std::vector<std::thread> painters;
      for (int i = 0; i < 8; ++i)
        painters.emplace_back([&] {
          pin_this_thread(cores().load);
          while (!stop) {
            const std::string target =
                "/snapshot.png?site=KLOT&basemap=none&size=" + std::to_string(next_size.fetch_add(1));
            if (test_support::round_trip(port, test_support::get_request(target, port), false,
                                         std::chrono::seconds(600))
                    .bytes.starts_with("HTTP/1.1 200"))
              ++renders;
          }
        });
      // The renders under way before the health load starts.
      std::this_thread::sleep_for(std::chrono::seconds(2));
      busy = run_load(port, health, 16, std::chrono::milliseconds(10000), true);
      stop = true;
      for (auto& p : painters) p.join();
    }
    state.counters["idle_req/s"] = idle.requests_per_second;
    state.counters["burst_req/s"] = busy.requests_per_second;
    state.counters["burst_ratio"] =
        idle.requests_per_second > 0 ? busy.requests_per_second / idle.requests_per_second : 0;
    state.counters["idle_p99_ms"] = idle.p99_us / 1000;
    state.counters["burst_p50_ms"] = busy.p50_us / 1000;
    state.counters["burst_p99_ms"] = busy.p99_us / 1000;
    state.counters["renders"] = renders.load();
    state.counters["failures"] = static_cast<double>(idle.failures + busy.failures);
  }
  base::set_clock(std::make_shared<base::SystemClock>());
}
BENCHMARK(BM_ServeHealthWhileSnapshotsRender)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
