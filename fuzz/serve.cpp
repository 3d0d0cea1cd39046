// The local server's request reader, the Host and token checks and the
// router, on the server alone: built with the server's own sources (see
// fuzz/CMakeLists.txt), not the documents and the application behind them.
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/serve/routes.hpp"
#include "app/serve/server.hpp"
#include "fuzz/entries.hpp"
#include "test-support/raw_http.hpp"

namespace gustline::fuzz {

namespace {

// One server for the process, on a loopback port, with a bearer token and a
// single route that echoes the path and a query parameter: the reader, the
// Host and token checks and the router run as they do in `--serve`, and no
// input reaches a feed.
class FuzzServeServer {
 public:
  static FuzzServeServer& get() {
    static FuzzServeServer* server = new FuzzServeServer;  // lives for the process
    return *server;
  }
  std::uint16_t port() const { return port_; }

 private:
  FuzzServeServer() {
    ServerConfig config;
    config.bind = "127.0.0.1";
    config.port = 0;
    config.token = "fuzz-token";
    config.limits.head_timeout = std::chrono::milliseconds(1000);
    config.limits.linger_timeout = std::chrono::milliseconds(50);
    add_prefix_route(config.extra_routes, "/", RouteLabel::other, [](ServerState&, const ParsedRequest& r) {
      return ok_json("{\"path\":\"" + std::to_string(r.path.size()) + "\",\"site\":\"" +
                     std::to_string(query_param(r.query, "site").value_or("").size()) + "\"}");
    });
    auto started = LocalServer::start_bare(std::move(config));
    if (!started) __builtin_trap();
    server_ = std::move(*started);
    port_ = server_->port();
    // The server object is never destroyed, so its loop thread stays joinable
    // for the process's life and ends with it.
    thread_ = std::thread([this] { server_->run(); });
  }
  std::unique_ptr<LocalServer> server_;
  std::thread thread_;
  std::uint16_t port_ = 0;
};

}  // namespace

// The request as the client sent it, whole; decoded when the server answered 200.
int fuzz_serve_request(const std::uint8_t* data, std::size_t size) {
  static std::mutex one_at_a_time;
  std::lock_guard lock(one_at_a_time);
  // Sent whole, the sending side then closed: the server may answer and close before it read it all.
  const auto answer = test_support::round_trip(FuzzServeServer::get().port(), text_of(data, size), true);
  return answer.bytes.starts_with("HTTP/1.1 200") ? kDecoded : kRejected;
}

}  // namespace gustline::fuzz
