#pragma once
// A loopback HTTP/1.1 fixture server for tests of every fetcher: binds
// 127.0.0.1 on a free port, serves routes and files, records each request.
// One request per connection; the answer carries Connection: close.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct FixtureRequest {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;    // percent-decoded
  std::string query;   // raw, without '?'
  Pairs headers;       // names in lower case
  std::string body;

  std::optional<std::string> header(std::string_view name) const;
  // Decoded query pairs ('+' as space, %XX), in order.
  Pairs query_params() const;
  std::optional<std::string> query_param(std::string_view name) const;
};

struct FixtureResponse {
  int status = 200;
  Pairs headers;
  std::string body;
  // Held back this long before the answer is written (time-out tests).
  std::chrono::milliseconds delay{0};
  // A streamed body (a radio relay): the head goes out without a length,
  // then `body`, then each part after its pause; with `stall` the connection
  // is then held open and silent until the client closes it.
  std::vector<std::pair<std::chrono::milliseconds, std::string>> parts{};
  bool stall = false;
  // A body that never ends: after `body` and `parts`, this piece is written
  // again and again until the client closes (a cap or a time-out must end it).
  std::string endless{};
  // The head announces this many more body bytes than are sent before the
  // connection closes: a body that breaks off.
  std::size_t missing_bytes = 0;
  // Nothing at all is written: the request is read and the connection held
  // open and silent until the client closes it (a host that takes requests
  // and never answers). Counted in closed_stalls.
  bool silent = false;
};

using FixtureHandler = std::function<FixtureResponse(const FixtureRequest&)>;

class FixtureServer {
 public:
  FixtureServer();
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  std::uint16_t port() const;
  std::string base_url() const;  // "http://127.0.0.1:PORT"

  // Exact path (without the query). Method "*" matches any. Later routes win.
  void route(std::string method, std::string path, FixtureHandler handler);
  // Any path that begins with `prefix`.
  void route_prefix(std::string method, std::string prefix, FixtureHandler handler);
  // A static object for GET and HEAD, with byte ranges ("bytes=a-b", "a-", "-n").
  void file(std::string path, std::string body, Pairs headers = {});
  void remove(const std::string& path);

  std::vector<FixtureRequest> requests() const;
  std::size_t request_count() const;
  // Requests of one path (percent-decoded, without the query) by `method`,
  // "*" for any: how often a client asked for one object.
  std::size_t request_count(std::string_view method, std::string_view path) const;
  void clear_requests();
  // Stalled streams and silent requests whose client has closed the connection.
  std::size_t closed_stalls() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

std::string percent_decode(std::string_view s, bool plus_is_space);

}  // namespace test_support
