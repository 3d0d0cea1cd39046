// The listener and the connections of the local server: accept, read one
// request head under a deadline, check Host and token, route on the handler
// pool, write one answer, close after draining what the client still sends.

#include "app/serve/server.hpp"

#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>

#include <atomic>
#include <cerrno>

#include <fmt/core.h>

#include "app/alerts/home_status.hpp"
#include "app/serve/files.hpp"
#include "app/serve/routes.hpp"
#include "base/ascii.hpp"
#include "dezova/text/tokens.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"

namespace gustline {
namespace {

using asio::awaitable;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
constexpr auto kTuple = asio::experimental::as_tuple(asio::use_awaitable);

std::mutex g_start_mutex;
std::optional<Clock::time_point> g_start_instant;

void note_server_start() {
  const auto now = Clock::now();
  std::lock_guard lock(g_start_mutex);
  if (!g_start_instant) g_start_instant = now;
}

std::string response_head(const HttpResponse& r) {
  return fmt::format(
      "HTTP/1.1 {}\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n",
      r.status, r.content_type, r.body.size());
}

std::string address_host_name(const asio::ip::address& a) {
  if (a.is_v6()) {
    const auto v6 = a.to_v6();
    if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
    return "[" + v6.to_string() + "]";
  }
  return a.to_string();
}

enum class LineStatus { line, end, too_long, failed };

// One accepted socket with its watchdog: when the deadline passes the socket
// is closed, which ends whatever read or write is waiting on it.
struct Conn {
  explicit Conn(tcp::socket s) : sock(std::move(s)), timer(sock.get_executor()) {}
  tcp::socket sock;
  asio::steady_timer timer;
  unsigned generation = 0;
  bool timed_out = false;
  std::string buffer;
  bool eof = false;
  std::string error;  // why the connection ended early, for the debug log
};

void arm(const std::shared_ptr<Conn>& c, std::chrono::milliseconds d) {
  const unsigned g = ++c->generation;
  c->timer.expires_after(d);
  c->timer.async_wait([c, g](std::error_code ec) {
    if (ec || g != c->generation) return;
    c->timed_out = true;
    std::error_code ignored;
    c->sock.close(ignored);
  });
}

void disarm(const std::shared_ptr<Conn>& c) {
  ++c->generation;
  c->timer.cancel();
}

// Bytes up to and including the next line feed, or to the end of the stream.
awaitable<LineStatus> read_line(const std::shared_ptr<Conn>& c, std::string& line, std::size_t max) {
  std::size_t scanned = 0;
  for (;;) {
    const std::size_t nl = c->buffer.find('\n', scanned);
    if (nl != std::string::npos) {
      if (nl + 1 > max) co_return LineStatus::too_long;
      line.assign(c->buffer, 0, nl + 1);
      c->buffer.erase(0, nl + 1);
      co_return LineStatus::line;
    }
    if (c->buffer.size() > max) co_return LineStatus::too_long;
    scanned = c->buffer.size();
    if (c->eof) {
      if (c->buffer.empty()) co_return LineStatus::end;
      line = std::move(c->buffer);
      c->buffer.clear();
      co_return LineStatus::line;
    }
    char chunk[8192];
    auto [ec, n] = co_await c->sock.async_read_some(asio::buffer(chunk), kTuple);
    if (ec == asio::error::eof) {
      c->eof = true;
    } else if (ec) {
      c->error = c->timed_out ? "request head timed out" : ec.message();
      co_return LineStatus::failed;
    }
    c->buffer.append(chunk, n);
  }
}

}  // namespace

std::optional<std::chrono::steady_clock::time_point> server_start_instant() {
  std::lock_guard lock(g_start_mutex);
  return g_start_instant;
}

namespace {

// Counts a connection from its first step to the end of its coroutine,
// however that ends. The loop is single-threaded, so the count is exact when
// the next accept looks at it.
class OpenCount {
 public:
  explicit OpenCount(std::atomic<std::size_t>& n) : n_(n) { ++n_; }
  ~OpenCount() { --n_; }
  OpenCount(const OpenCount&) = delete;
  OpenCount& operator=(const OpenCount&) = delete;

 private:
  std::atomic<std::size_t>& n_;
};

}  // namespace

struct LocalServer::Impl {
  std::shared_ptr<ServerState> state = std::make_shared<ServerState>();
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  std::unique_ptr<asio::thread_pool> pool;
  std::atomic<std::size_t> active{0};  // connections being served in full
  std::atomic<std::size_t> busy{0};    // connections answered "too many connections"

  awaitable<void> accept_loop();
  awaitable<void> serve(std::shared_ptr<Conn> c);
  awaitable<void> answer_busy(std::shared_ptr<Conn> c);
  awaitable<HttpResponse> answer(std::shared_ptr<Conn> c);
  awaitable<void> write_and_close(std::shared_ptr<Conn> c, HttpResponse r);
  bool host_allowed(const Conn& c, std::string_view header) const;
};

bool LocalServer::Impl::host_allowed(const Conn& c, std::string_view header) const {
  const std::string host = host_of(header);
  if (host.empty()) return false;
  for (const auto& name : state->host_names)
    if (host == name) return true;
  std::error_code ec;
  const auto local = c.sock.local_endpoint(ec);
  return !ec && host == address_host_name(local.address());
}

awaitable<HttpResponse> LocalServer::Impl::answer(std::shared_ptr<Conn> c) {
  const ServerLimits& limits = state->limits;
  std::string line;
  const LineStatus first = co_await read_line(c, line, limits.max_line_bytes);
  if (first == LineStatus::end) c->error = "closed before a request";
  if (first == LineStatus::end || first == LineStatus::failed) co_return HttpResponse{};
  if (first == LineStatus::too_long) co_return error_answer("414 URI Too Long", "request line too long");
  if (!base::is_valid_utf8(line)) {
    c->error = "request line is not UTF-8";
    co_return HttpResponse{};
  }
  const auto words = dezova::split_whitespace_tokens(line);
  const std::string_view target = words.size() > 1 ? words[1] : std::string_view("/");
  // A request line that names no HTTP version (the simple form) has no header lines.
  const bool has_headers = words.size() > 2 && words[2].starts_with("HTTP/");
  std::vector<std::string> headers;
  while (has_headers && headers.size() < limits.max_header_lines) {
    std::string h;
    const LineStatus st = co_await read_line(c, h, limits.max_line_bytes);
    if (st == LineStatus::failed) co_return HttpResponse{};
    if (st == LineStatus::end) break;
    if (st == LineStatus::too_long)
      co_return error_answer("431 Request Header Fields Too Large", "header line too long");
    if (!base::is_valid_utf8(h)) {
      c->error = "header line is not UTF-8";
      co_return HttpResponse{};
    }
    if (dezova::trim_whitespace(h).empty()) break;
    headers.push_back(std::move(h));
  }
  disarm(c);

  ParsedRequest request;
  const std::size_t q = target.find('?');
  request.path = std::string(target.substr(0, q));
  if (q != std::string_view::npos) request.query = std::string(target.substr(q + 1));

  // A page of another site that got its name to resolve to this machine
  // (DNS rebinding) still sends that name as Host: refuse it.
  for (const auto& h : headers) {
    const std::size_t colon = h.find(':');
    if (colon == std::string::npos || !base::ascii_iequals(dezova::trim_whitespace(std::string_view(h).substr(0, colon)), "host"))
      continue;
    if (!host_allowed(*c, dezova::trim_whitespace(std::string_view(h).substr(colon + 1)))) {
      RouteCounter::count(RouteLabel::denied);
      co_return error_answer("421 Misdirected Request", "host not served here");
    }
    break;
  }
  if (!state->token.empty() && !token_presented(state->token, request.query, headers)) {
    RouteCounter::count(RouteLabel::denied);
    co_return error_answer("401 Unauthorized", "missing or bad bearer token");
  }
  if (auto quick = route_quickly(*state, request)) co_return std::move(*quick);
  // The handler may block on a fetch: it runs on the pool, and the loop
  // resumes this connection when the answer is there. Only plain pointers
  // pass through the awaitable machinery (GCC 12 copies class-type captures
  // of such a call bitwise); the job itself lives in this frame.
  struct Job {
    ServerState* state;
    ParsedRequest request;
    HttpResponse response;
  };
  Job job{state.get(), std::move(request), {}};
  Job* const jp = &job;
  asio::thread_pool* const workers = pool.get();
  co_await asio::async_initiate<decltype(asio::use_awaitable), void()>(
      [jp, workers](auto handler) {
        asio::post(*workers, [jp, handler = std::move(handler)]() mutable {
          try {
            jp->response = route_request(*jp->state, jp->request);
          } catch (const std::exception& e) {
            jp->response = error_response(e.what());
          }
          auto ex = asio::get_associated_executor(handler);
          asio::dispatch(ex, [handler = std::move(handler)]() mutable { handler(); });
        });
      },
      asio::use_awaitable);
  co_return std::move(job.response);
}

awaitable<void> LocalServer::Impl::write_and_close(std::shared_ptr<Conn> c, HttpResponse r) {
  const ServerLimits& limits = state->limits;
  if (!r.status.empty()) {
    arm(c, limits.write_timeout);
    const std::string head = response_head(r);
    const std::array<asio::const_buffer, 2> parts{asio::buffer(head), asio::buffer(r.body)};
    auto [ec, n] = co_await asio::async_write(c->sock, parts, kTuple);
    (void)n;
    if (ec) c->error = c->timed_out ? "answer timed out" : ec.message();
  }
  if (!c->error.empty()) base::log_debug(kServeTarget, "connection ended: {}", c->error);
  // Lingering close: stop sending, then read and drop what the client still
  // sends (a body, the rest of a long head) for a moment, so that closing
  // with unread bytes does not reset the connection before the client has
  // read the answer.
  std::error_code ignored;
  if (c->sock.is_open()) {
    c->sock.shutdown(tcp::socket::shutdown_send, ignored);
    arm(c, limits.linger_timeout);
    std::size_t drained = 0;
    char chunk[8192];
    while (!c->eof && drained < limits.linger_bytes) {
      auto [ec, n] = co_await c->sock.async_read_some(asio::buffer(chunk), kTuple);
      if (ec) break;
      drained += n;
    }
  }
  disarm(c);
  c->sock.close(ignored);
}

awaitable<void> LocalServer::Impl::serve(std::shared_ptr<Conn> c) {
  const OpenCount counted(active);
  arm(c, state->limits.head_timeout);
  HttpResponse r = co_await answer(c);
  co_await write_and_close(c, std::move(r));
}

awaitable<void> LocalServer::Impl::answer_busy(std::shared_ptr<Conn> c) {
  const OpenCount counted(busy);
  base::log_debug(kServeTarget, "too many connections: answered busy");
  co_await write_and_close(c, error_answer("503 Service Unavailable", "too many connections"));
}

awaitable<void> LocalServer::Impl::accept_loop() {
  asio::steady_timer pause(io);
  for (;;) {
    auto [ec, sock] = co_await acceptor.async_accept(kTuple);
    if (ec == asio::error::operation_aborted) co_return;
    if (ec) {
      base::log_warn(kServeTarget, "accept failed: {}", ec.message());
      // Out of descriptors: give the open connections a moment to finish.
      if (ec.value() == EMFILE || ec.value() == ENFILE || ec.value() == ENOBUFS || ec.value() == ENOMEM) {
        pause.expires_after(std::chrono::milliseconds(100));
        co_await pause.async_wait(kTuple);
      }
      continue;
    }
    auto c = std::make_shared<Conn>(std::move(sock));
    const std::size_t cap = state->limits.max_connections;
    if (active < cap) {
      asio::co_spawn(io, serve(std::move(c)), asio::detached);
    } else if (busy < cap) {
      asio::co_spawn(io, answer_busy(std::move(c)), asio::detached);
    } else {
      std::error_code ignored;
      c->sock.close(ignored);
    }
  }
}

base::Result<std::unique_ptr<LocalServer>> LocalServer::start(ServerConfig config) {
  note_server_start();
  auto impl = std::make_unique<Impl>();
  ServerState& st = *impl->state;

  std::error_code ec;
  tcp::resolver resolver(impl->io);
  const auto results = resolver.resolve(config.bind, std::to_string(config.port),
                                        tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec) return base::fail(fmt::format("cannot resolve {}: {}", config.bind, ec.message()));
  std::error_code last = asio::error::host_not_found;
  bool bound = false;
  for (const auto& entry : results) {
    tcp::acceptor& a = impl->acceptor;
    std::error_code e;
    a.open(entry.endpoint().protocol(), e);
    if (!e) a.set_option(tcp::acceptor::reuse_address(true), e);
    if (!e) a.bind(entry.endpoint(), e);
    if (!e) a.listen(asio::socket_base::max_listen_connections, e);
    if (!e) {
      bound = true;
      break;
    }
    last = e;
    std::error_code ignored;
    a.close(ignored);
  }
  if (!bound) return base::fail(fmt::format("cannot listen on {}:{}: {}", config.bind, config.port, last.message()));
  const auto local = impl->acceptor.local_endpoint(ec);
  if (ec) return base::fail(fmt::format("cannot listen on {}:{}: {}", config.bind, config.port, ec.message()));
  // Beyond this machine anyone on the network could read the user's places:
  // only with a token.
  if (!local.address().is_loopback() && config.token.empty())
    return base::fail(fmt::format(
        "{} is reachable from other machines: a bearer token is required (--serve-token or the serve_token setting)",
        config.bind));

  st.places = std::move(config.places);
  st.token = std::move(config.token);
  st.web_root = std::move(config.web_root);
  st.client = std::make_unique<base::HttpClient>();
  st.proxy_client = std::make_unique<base::HttpClient>(proxy_client_options());
  st.sources = config.sources ? std::move(*config.sources) : live_status_sources(*st.client);
  st.limits = config.limits;
  st.port = local.port();
  st.host_names = server_host_names(config.bind);
  st.routes = default_route_table();
  for (auto& r : config.extra_routes) st.routes.push_back(std::move(r));
  impl->pool = std::make_unique<asio::thread_pool>(std::max<std::size_t>(st.limits.handler_threads, 1));

  base::log_info(kServeTarget, "serving on http://{}:{}", config.bind, st.port);
  if (config.bind == "0.0.0.0") base::log_info(kServeTarget, "bound to all interfaces, bearer token required");
  return std::unique_ptr<LocalServer>(new LocalServer(std::move(impl)));
}

LocalServer::LocalServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LocalServer::~LocalServer() {
  impl_->io.stop();
  impl_->pool->stop();
  impl_->pool->join();
}

std::uint16_t LocalServer::port() const {
  return impl_->state->port;
}

ServerState& LocalServer::state() {
  return *impl_->state;
}

void LocalServer::run() {
  asio::co_spawn(impl_->io, impl_->accept_loop(), asio::detached);
  impl_->io.run();
}

void LocalServer::stop() {
  impl_->io.stop();
}

std::size_t LocalServer::open_connections() const {
  return impl_->active + impl_->busy;
}

base::Status start_local_server(std::vector<WatchedPlace> places, std::string bind, std::uint16_t port,
                                std::optional<std::filesystem::path> web_root, std::string token) {
  ServerConfig config;
  config.places = std::move(places);
  config.bind = std::move(bind);
  config.port = port;
  config.web_root = std::move(web_root);
  config.token = std::move(token);
  auto server = LocalServer::start(std::move(config));
  if (!server) return base::fail(server.error());
  (*server)->run();
  return base::fail("the server stopped");
}

}  // namespace gustline
