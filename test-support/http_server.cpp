/*
 * Runs an asio accept loop on one background thread and turns each accepted socket into a
 * Connection, which reads one request, gets an answer from Impl::dispatch, writes it and closes.
 * Test threads call the public methods while that thread serves, so the routes, the request log
 * and the stall counter are shared under Impl::mutex. A Connection lives only while a pending
 * callback holds its shared_ptr, so a step that starts no further operation ends it. Route
 * handlers run on the server thread, so a slow handler holds up the other connections too.
 */
#include "test-support/http_server.hpp"

#include <asio.hpp>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <thread>

#include <fmt/core.h>

namespace test_support {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
  // plain char above 127 may be.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

struct Route {
  std::string method;
  std::string path;
  bool prefix = false;
  FixtureHandler handler;
};

// Serves a byte range of a static body as an object store would.
FixtureResponse serve_file(const FixtureRequest& req, const std::string& body, const Pairs& extra) {
  FixtureResponse r;
  r.headers = extra;
  r.headers.emplace_back("Accept-Ranges", "bytes");
  auto range = req.header("range");
  // Without a range in bytes the whole body goes out with the default status 200.
  if (!range || !range->starts_with("bytes=")) {
    r.body = body;
    return r;
  }
  const std::string spec = range->substr(6);
  const auto dash = spec.find('-');
  const std::uint64_t size = body.size();
  // The last byte is preset, so "a-" needs no further parsing; an empty body is turned away below.
  std::uint64_t first = 0, last = size ? size - 1 : 0;
  // A list of ranges such as "0-1,4-5" is not served and ends as 416.
  bool ok = dash != std::string::npos && spec.find(',') == std::string::npos;
  try {
    if (ok && dash == 0) {
      const std::uint64_t n = std::stoull(spec.substr(1));
      // "-n" asks for the final n bytes: of 10 bytes, "-3" starts at 7 and "-20" starts at 0. "-0"
      // gives first = 10, which is refused as past the end.
      first = n >= size ? 0 : size - n;
    } else if (ok) {
      first = std::stoull(spec.substr(0, dash));
      // An end past the body is clamped: "2-99" of 10 bytes becomes 2-9.
      if (dash + 1 < spec.size()) last = std::min<std::uint64_t>(std::stoull(spec.substr(dash + 1)), last);
    }
  } catch (...) {
    // std::stoull throws on text without digits and on overflow; both become a 416 instead of
    // leaving the handler.
    ok = false;
  }
  if (!ok || size == 0 || first >= size || first > last) {
    r.status = 416;
    r.body.clear();
    r.headers.emplace_back("Content-Range", fmt::format("bytes */{}", size));
    return r;
  }
  r.status = 206;
  // Both ends are inclusive, hence the + 1: 2-5 is four bytes.
  r.body = body.substr(first, last - first + 1);
  r.headers.emplace_back("Content-Range", fmt::format("bytes {}-{}/{}", first, last, size));
  return r;
}

}  // namespace

// Malformed escapes are copied through unchanged, so "100%" stays "100%" while "a%2Fb" becomes
// "a/b".
std::string percent_decode(std::string_view s, bool plus_is_space) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '+' && plus_is_space) {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
      // Skips the two hex digits; the loop's own increment skips the percent sign.
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Only the argument is lowered, because parse_head has stored the names in lower case. The first
// of repeated headers wins.
std::optional<std::string> FixtureRequest::header(std::string_view name) const {
  const std::string n = lower(name);
  for (const auto& [k, v] : headers)
    if (k == n) return v;
  return std::nullopt;
}

Pairs FixtureRequest::query_params() const {
  Pairs out;
  std::string_view q = query;
  while (!q.empty()) {
    const auto amp = q.find('&');
    std::string_view part = q.substr(0, amp);
    q = amp == std::string_view::npos ? std::string_view{} : q.substr(amp + 1);
    if (part.empty()) continue;
    // Splitting comes before decoding, so an escaped "%26" or "%3D" stays part of its name or
    // value. "a=1&&b" yields ("a", "1") and ("b", "").
    const auto eq = part.find('=');
    out.emplace_back(
        percent_decode(part.substr(0, eq), true),
        eq == std::string_view::npos ? std::string() : percent_decode(part.substr(eq + 1), true));
  }
  return out;
}

std::optional<std::string> FixtureRequest::query_param(std::string_view name) const {
  for (auto& [k, v] : query_params())
    if (k == name) return v;
  return std::nullopt;
}

// Connections point at the server plainly: the server stops its io_context
// (and with it every pending connection) before it goes away.
struct FixtureServer::Impl {
  // Declared before the acceptor, which is built on it and must be destroyed first.
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor{io};
  std::thread thread;
  mutable std::mutex mutex;
  std::vector<Route> routes;
  std::vector<FixtureRequest> log;
  std::size_t closed_stalls = 0;

  FixtureResponse dispatch(const FixtureRequest& req) {
    // The handler is copied out and called after the lock is released, so it may itself call
    // route() or requests() without a deadlock.
    FixtureHandler handler;
    {
      std::lock_guard lock(mutex);
      // Logged before the lookup, so requests that end in 404 are recorded too.
      log.push_back(req);
      // Newest first: this is what lets a later route override an earlier one.
      for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        const bool method_ok =
            it->method == "*" || it->method == req.method || (it->method == "GET" && req.method == "HEAD");
        const bool path_ok = it->prefix ? req.path.starts_with(it->path) : req.path == it->path;
        if (method_ok && path_ok) {
          handler = it->handler;
          break;
        }
      }
    }
    if (!handler) return FixtureResponse{404, {{"Content-Type", "text/plain"}}, "not found", {}};
    try {
      return handler(req);
    } catch (const std::exception& e) {
      return FixtureResponse{500, {{"Content-Type", "text/plain"}}, e.what(), {}};
    }
  }

  // Takes one connection and then arms itself again; after an error the loop ends. The Connection
  // made here is kept alive by the callback that start() registers.
  void accept() {
    acceptor.async_accept([this](std::error_code ec, asio::ip::tcp::socket sock) {
      if (ec) return;  // closed
      std::make_shared<Connection>(this, std::move(sock))->start();
      accept();
    });
  }

  struct Connection : std::enable_shared_from_this<Connection> {
    Connection(Impl* s, asio::ip::tcp::socket k)
        : server(s), sock(std::move(k)), buf(1 << 20), timer(sock.get_executor()) {}
    Impl* server;
    asio::ip::tcp::socket sock;
    asio::streambuf buf;
    asio::steady_timer timer;
    FixtureRequest req;
    // The bytes being written. asio does not copy them, so they sit in a member that outlives the
    // asynchronous write.
    std::string out;
    std::size_t content_length = 0;
    bool streamed = false;
    bool stall = false;
    std::string endless;
    std::vector<std::pair<std::chrono::milliseconds, std::string>> parts;
    std::size_t next = 0;
    char sink[512];

    void start() {
      // The read may take in more than the head; n counts only up to and including the blank line.
      asio::async_read_until(sock, buf, "\r\n\r\n",
                             [self = shared_from_this()](std::error_code ec, std::size_t n) {
                               if (ec) return;
                               self->parse_head(n);
                             });
    }

    void parse_head(std::size_t n) {
      std::string head(asio::buffers_begin(buf.data()),
                       asio::buffers_begin(buf.data()) + static_cast<long>(n));
      // Drops the head alone, so body bytes that arrived with it stay in buf for read_body().
      buf.consume(n);
      std::size_t pos = head.find("\r\n");
      const std::string line = head.substr(0, pos);
      const auto sp1 = line.find(' ');
      const auto sp2 = line.find(' ', sp1 + 1);
      // Returning with no operation pending releases the last shared_ptr, which closes the socket
      // without an answer.
      if (sp1 == std::string::npos || sp2 == std::string::npos) return;
      req.method = line.substr(0, sp1);
      req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
      const auto q = req.target.find('?');
      // The query is cut off before decoding, so an escaped "%3F" remains part of the path.
      req.path = percent_decode(req.target.substr(0, q), false);
      if (q != std::string::npos) req.query = req.target.substr(q + 1);
      pos += 2;
      while (pos < head.size()) {
        const auto end = head.find("\r\n", pos);
        if (end == std::string::npos || end == pos) break;
        const std::string h = head.substr(pos, end - pos);
        pos = end + 2;
        const auto colon = h.find(':');
        if (colon == std::string::npos) continue;
        std::string value = h.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(value.begin());
        while (!value.empty() && value.back() == ' ') value.pop_back();
        req.headers.emplace_back(lower(h.substr(0, colon)), value);
      }
      // Without this header the length stays 0 and read_body() answers at once.
      if (auto cl = req.header("content-length")) content_length = std::stoull(*cl);
      read_body();
    }

    void read_body() {
      // Checked before reading, because the body may already be in buf, and a client waiting for
      // its answer would send nothing more.
      if (buf.size() >= content_length) {
        req.body.assign(asio::buffers_begin(buf.data()),
                        asio::buffers_begin(buf.data()) + static_cast<long>(content_length));
        respond();
        return;
      }
      asio::async_read(sock, buf, asio::transfer_at_least(1),
                       [self = shared_from_this()](std::error_code ec, std::size_t) {
                         if (ec) return;
                         self->read_body();
                       });
    }

    void respond() {
      FixtureResponse r = server->dispatch(req);
      // Leaves before the head is built, so status, delay and body of a silent response are
      // ignored.
      if (r.silent) return wait_for_close();
      out = fmt::format("HTTP/1.1 {} {}\r\n", r.status, reason(r.status));
      bool has_type = false;
      for (auto& [k, v] : r.headers) {
        if (lower(k) == "content-type") has_type = true;
        out += fmt::format("{}: {}\r\n", k, v);
      }
      if (!has_type) out += "Content-Type: application/octet-stream\r\n";
      // Must be worked out before parts and endless are moved out of r below.
      streamed = !r.parts.empty() || r.stall || !r.endless.empty();
      if (streamed)
        out += "Connection: close\r\n\r\n";
      else
        out += fmt::format("Content-Length: {}\r\nConnection: close\r\n\r\n", r.body.size() + r.missing_bytes);
      // A HEAD answer still announces the length a GET would have. With 10 body bytes and
      // missing_bytes 5, Content-Length says 15.
      if (req.method != "HEAD") out += r.body;
      parts = std::move(r.parts);
      stall = r.stall;
      endless = std::move(r.endless);
      // The timer postpones only the write: the request is already logged and the handler has run,
      // and other connections are served meanwhile.
      if (r.delay.count() > 0) {
        timer.expires_after(r.delay);
        timer.async_wait([self = shared_from_this()](std::error_code ec) {
          if (!ec) self->write();
        });
      } else {
        write();
      }
    }

    void write() {
      asio::async_write(sock, asio::buffer(out),
                        [self = shared_from_this()](std::error_code ec, std::size_t) {
                          if (self->streamed && !ec) {
                            self->next_part();
                            return;
                          }
                          self->finish();
                        });
    }

    // Closing is also what marks the end of a streamed body, whose head gave no length. The
    // error_code overloads keep a socket the client has already dropped from throwing.
    void finish() {
      std::error_code ignored;
      sock.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
      sock.close(ignored);
    }

    // Waits, writes one part and calls itself again. When the parts run out, endless takes
    // precedence over stall.
    void next_part() {
      if (next >= parts.size()) {
        if (!endless.empty())
          write_endless();
        else if (stall)
          wait_for_close();
        else
          finish();
        return;
      }
      timer.expires_after(parts[next].first);
      timer.async_wait([self = shared_from_this()](std::error_code ec) {
        if (ec) return;
        // Reusing out is sound here because the previous write has completed before next_part()
        // runs.
        self->out = std::move(self->parts[self->next++].second);
        asio::async_write(self->sock, asio::buffer(self->out), [self](std::error_code wec, std::size_t) {
          if (wec) return self->finish();
          self->next_part();
        });
      });
    }

    // Stops only on a write error, which comes once the client has gone.
    void write_endless() {
      asio::async_write(sock, asio::buffer(endless), [self = shared_from_this()](std::error_code ec, std::size_t) {
        if (ec) return self->finish();
        self->write_endless();
      });
    }

    // Silent until the client hangs up, which is counted.
    void wait_for_close() {
      // Bytes that still arrive are thrown away; the first read error, end of stream included,
      // counts as the hang-up.
      sock.async_read_some(asio::buffer(sink), [self = shared_from_this()](std::error_code ec, std::size_t) {
        if (!ec) return self->wait_for_close();
        {
          std::lock_guard lock(self->server->mutex);
          ++self->server->closed_stalls;
        }
        self->finish();
      });
    }
  };
};

FixtureServer::FixtureServer() : impl_(std::make_unique<Impl>()) {
  // Port 0 lets the system choose a free port, which port() later reads back from the socket.
  asio::ip::tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(ep.protocol());
  impl_->acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(ep);
  impl_->acceptor.listen();
  // Queued before the thread starts, since io.run() returns at once when it has no work.
  impl_->accept();
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

std::size_t FixtureServer::closed_stalls() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->closed_stalls;
}

FixtureServer::~FixtureServer() {
  // Delayed answers still pending are dropped: the client sees the connection close.
  impl_->io.stop();
  // The thread uses Impl through a plain pointer, so it has to end before impl_ is destroyed. A
  // handler that is running finishes first.
  impl_->thread.join();
}

std::uint16_t FixtureServer::port() const {
  return impl_->acceptor.local_endpoint().port();
}

std::string FixtureServer::base_url() const {
  return fmt::format("http://127.0.0.1:{}", port());
}

void FixtureServer::route(std::string method, std::string path, FixtureHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.push_back({std::move(method), std::move(path), false, std::move(handler)});
}

void FixtureServer::route_prefix(std::string method, std::string prefix, FixtureHandler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->routes.push_back({std::move(method), std::move(prefix), true, std::move(handler)});
}

void FixtureServer::file(std::string path, std::string body, Pairs headers) {
  // Shared, because dispatch() copies the handler for each request and would otherwise copy the
  // whole body with it.
  auto shared = std::make_shared<const std::string>(std::move(body));
  route("GET", std::move(path), [shared, headers = std::move(headers)](const FixtureRequest& req) {
    return serve_file(req, *shared, headers);
  });
}

// Drops the exact routes of this path whatever their method. Prefix routes stay and may then
// answer for it.
void FixtureServer::remove(const std::string& path) {
  std::lock_guard lock(impl_->mutex);
  std::erase_if(impl_->routes, [&](const Route& r) { return !r.prefix && r.path == path; });
}

std::vector<FixtureRequest> FixtureServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

std::size_t FixtureServer::request_count() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log.size();
}

// The method is compared literally: unlike in routing, "GET" does not include HEAD requests.
std::size_t FixtureServer::request_count(std::string_view method, std::string_view path) const {
  std::lock_guard lock(impl_->mutex);
  return static_cast<std::size_t>(std::count_if(impl_->log.begin(), impl_->log.end(), [&](const FixtureRequest& r) {
    return (method == "*" || r.method == method) && r.path == path;
  }));
}

// Leaves the closed_stalls count as it is.
void FixtureServer::clear_requests() {
  std::lock_guard lock(impl_->mutex);
  impl_->log.clear();
}

}  // namespace test_support
