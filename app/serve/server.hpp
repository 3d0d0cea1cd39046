#pragma once
// The local HTTP server of `--serve`: HTTP/1.1 with persistent connections,
// answered with the head lines Content-Type, Content-Length, Cache-Control,
// Date and Connection. Sockets run on one Asio event loop per core, each with a
// listening socket of its own on the port; route handlers, which may block
// on a fetch, run on a small pool.
//
// Routes live in a table of exact paths and path prefixes (routes.hpp); a
// document adds itself with `add_route` / `add_prefix_route`.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/alerts/home_status.hpp"
#include "base/refusal_log.hpp"
#include "app/tiles/basemap.hpp"
#include "base/http.hpp"
#include "base/result.hpp"

namespace gustline {

// A place the server reports on (the home status's spot: name, position,
// alert radius in miles, home flag).
using WatchedPlace = Spot;

inline constexpr std::string_view kServeTarget = "gustline::serve";

// An open file whose bytes are the body of an answer (a static file, a
// proxied body spilled to disk): sent from the file in pieces, so a client
// that reads slowly or never holds no copy of it in memory.
class BodyFile {
 public:
  BodyFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~BodyFile();
  BodyFile(const BodyFile&) = delete;
  BodyFile& operator=(const BodyFile&) = delete;
  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }
  void set_size(std::uint64_t size) { size_ = size; }

 private:
  int fd_;
  std::uint64_t size_;
};

// A whole answer, head and body, built once and shared by every connection
// that sends it (cached documents). The head's last lines (Date and
// Connection) are written by the connection: `bytes` holds the head up to
// them (`head_size` bytes), then the body.
struct PreparedAnswer {
  std::string bytes;
  std::size_t head_size = 0;
};

// What a route answers: status text ("200 OK"), content type and body; the
// body comes from `file` instead when that is set. `prepared`, when set, is
// the same answer already on the wire form.
struct HttpResponse {
  std::string status;
  std::string content_type;
  std::string body;
  std::shared_ptr<const BodyFile> file = nullptr;
  std::shared_ptr<const PreparedAnswer> prepared = nullptr;
  // Head lines beyond the five, each with its CRLF (the Allow line of a 405).
  std::string extra_head = {};
  // The same answer may be given again for the same path for a moment (a
  // static file: its event loop keeps it and checks the file once a second).
  bool reusable = false;

  std::uint64_t body_size() const { return file ? file->size() : body.size(); }
};

// A route's answer that is a prepared one: its status and type are in its bytes.
inline HttpResponse prepared_response(std::shared_ptr<const PreparedAnswer> answer) {
  return HttpResponse{"200 OK", {}, {}, nullptr, std::move(answer)};
}

// The head of an answer up to its Date and Connection lines: the status
// line, Content-Type, Content-Length (the body's size), `extra_head` and
// Cache-Control.
std::string response_head(const HttpResponse& r);
// The head's end: "Date: <IMF-fixdate of now>\r\nConnection: close|keep-alive\r\n\r\n".
std::string response_head_end(bool keep_alive);
std::shared_ptr<const PreparedAnswer> prepare_answer(std::string status, std::string_view content_type,
                                                     std::string_view body);
// The head alone of an answer whose `length` bytes of body come from a file.
std::shared_ptr<const PreparedAnswer> prepare_file_head(std::string status, std::string_view content_type,
                                                        std::uint64_t length);

// What the server keeps of a request: the target split at its first '?',
// neither part decoded.
struct ParsedRequest {
  std::string path;
  std::string query;
  bool head = false;     // a HEAD request: the answer goes without its body
  bool counted = false;  // its route counter was already incremented
  bool static_path = false;  // no route takes it: a file of the web root
};

struct CachedBody {
  std::chrono::steady_clock::time_point stored;
  // Shared, so that a lookup copies a pointer under the lock and the bytes
  // after it, and a dropped image is freed after it too.
  std::shared_ptr<const std::string> body;
  mutable std::shared_ptr<const PreparedAnswer> answer;  // built from `body` when first asked for
};

// Bodies by key ("/status.json", "/cells.json?KTLX"); each route picks its key
// and freshness. The lock is held only for a lookup, a count or a store, and
// never while bytes are copied or freed: the event loops take it (the health
// answer's counts) while render threads, which run at the lowest priority,
// store and look up images of megabytes, and a render thread put off while
// holding it would stall a loop for as long as the loops keep it off the core.
class ResponseCache {
 public:
  // The body stored under `key` when it is younger than `max_age` (or stored
  // "in the future" by the monotonic clock, which cannot happen but is fresh).
  std::optional<std::string> fresh(std::string_view key, std::chrono::steady_clock::duration max_age) const;
  // Time since `key` was stored; none when it never was.
  std::optional<std::chrono::steady_clock::duration> age(std::string_view key) const;
  void store(std::string key, std::string body);
  // A body already shared (a caller that keeps it too): stored without a copy.
  void store(std::string key, std::shared_ptr<const std::string> body);
  // Stores, first dropping the oldest entries with `prefix` until fewer than
  // `limit` of them are held and their bodies with this one take at most
  // `max_bytes`. Gives the keys dropped.
  std::vector<std::string> store_bounded(std::string key, std::string body, std::string_view prefix,
                                         std::size_t limit, std::size_t max_bytes = SIZE_MAX);
  std::vector<std::string> store_bounded(std::string key, std::shared_ptr<const std::string> body,
                                         std::string_view prefix, std::size_t limit,
                                         std::size_t max_bytes = SIZE_MAX);
  std::size_t count_prefix(std::string_view prefix) const;
  // The fresh entry as a whole "200 OK" answer of `content_type`, built on
  // the first such call after the store and shared from then on.
  std::shared_ptr<const PreparedAnswer> fresh_answer(std::string_view key,
                                                     std::chrono::steady_clock::duration max_age,
                                                     std::string_view content_type) const;
  // Changes with every store: what was built from the entries may be kept while it stays.
  std::uint64_t generation() const;
  // Something the answers built from the entries stand on changed besides
  // (a collection failed): the generation moves on.
  void mark_changed() { generation_.fetch_add(1, std::memory_order_release); }
  // The monotonic clock entries are stored and aged by; set before serving.
  using Now = std::function<std::chrono::steady_clock::time_point()>;
  void set_clock(Now now) { now_ = std::move(now); }
  std::chrono::steady_clock::time_point now() const { return now_(); }

 private:
  Now now_ = [] { return std::chrono::steady_clock::now(); };
  mutable std::mutex mutex_;
  std::map<std::string, CachedBody, std::less<>> entries_;
  std::atomic<std::uint64_t> generation_{0};
};

// The protections a server on a network needs and the Parts leave open.
struct ServerLimits {
  // At the cap a new connection takes the place of the oldest one still
  // sending its head (a trickling client cannot hold the slots), else of
  // the oldest answer that waited `stall_grace` for its client to read
  // (a client that never reads cannot either); only when every slot holds a
  // request being answered is the newcomer answered 503. Per client address
  // unfinished heads are capped the same way (its own oldest goes), so one
  // host cannot take every slot with them, and so are large answers (the
  // one past the cap is answered 503), so a few hosts that never read
  // cannot either. Requests answered from memory or waiting for a shared
  // status collection have no cap of their own: one client with every slot
  // open is served.
  std::size_t max_connections = 256;
  std::size_t max_per_address = 128;  // unfinished heads
  std::size_t max_large_per_address = 32;
  std::uint64_t large_answer_bytes = 64 * 1024;  // a file answer is always large
  std::chrono::milliseconds stall_grace{1'000};
  // Renders running or waiting for a render thread; one more is answered
  // 503 at once, and a waiting one whose client has gone is dropped.
  std::size_t max_renders = 8;
  std::size_t max_line_bytes = 8192;               // request line (414) and each header line (431)
  std::size_t max_header_lines = 64;               // more are left unread
  std::chrono::milliseconds head_timeout{10'000};  // the whole request head
  // A kept connection waits this long for its next request; while it waits
  // it holds a slot like an unfinished head, and is the first to be closed
  // when a newcomer needs the room.
  std::chrono::milliseconds idle_timeout{15'000};
  std::size_t max_requests_per_connection = 1000;  // then closed; 1: one request per connection
  // Log lines of refused requests (traversals, proxy refusals): this many
  // per kind and interval, then a count of the rest.
  std::size_t refusal_lines = 5;
  std::chrono::milliseconds refusal_interval{10'000};
  std::chrono::milliseconds write_timeout{30'000};  // the whole answer
  std::chrono::milliseconds linger_timeout{2'000};  // draining what the client still sends
  std::size_t linger_bytes = 256 * 1024;
  std::size_t handler_threads = 16;
  // Renders and encodings (snapshot, loops) wait for one another on the
  // render lock: they get threads of their own, so they never hold the ones
  // every other route needs.
  // More than one, so a picture whose tile host stalls (until its tile
  // deadline) leaves threads to pictures that need no tile.
  std::size_t render_threads = 4;
  // Event loops, each on a thread of its own; 0: one per core this process may run on.
  std::size_t io_threads = 0;
  std::size_t max_cached_sites = 256;  // "/cells.json?SITE" entries
  // Snapshot and loop bodies in the cache, by count and by bytes; the oldest go first.
  std::size_t max_cached_images = 32;
  std::size_t max_cached_image_bytes = 64u << 20;
};

struct ServerState;
using RouteHandler = std::function<HttpResponse(ServerState&, const ParsedRequest&)>;
// Answers on the event loop itself when that needs no waiting (a fresh
// cached body); none sends the request on to the handler pool.
using QuickHandler = std::function<std::optional<HttpResponse>(ServerState&, const ParsedRequest&)>;

// Route labels of the request counters, in the metrics page's order.
enum class RouteLabel : std::uint8_t { index, json, cells, snapshot, loop, metrics, proxy, denied, other };
inline constexpr std::size_t kRouteLabelCount = 9;

struct Route {
  std::string path;  // exact path, or a prefix when `prefix` is set
  bool prefix = false;
  RouteLabel label = RouteLabel::other;
  RouteHandler handler;
  QuickHandler quick;   // may be empty
  bool render = false;  // runs on the render threads
};
using RouteTable = std::vector<Route>;

struct ServerConfig {
  std::vector<WatchedPlace> places;
  std::string bind = "127.0.0.1";
  std::uint16_t port = 8080;
  std::optional<std::filesystem::path> web_root;
  std::string token;  // empty: none required (loopback only)
  ServerLimits limits;
  // Fetches of the status and cells documents; none: the live feeds over the server's client.
  std::optional<StatusSources> sources;
  // Extra routes, registered after the built-in ones (later routes win).
  RouteTable extra_routes;
  // The clock of the cache and of the refusal log; none: the monotonic
  // clock. Tests move it to age entries.
  ResponseCache::Now cache_clock;
  // The basemap of pictures whose query names none.
  BasemapKind basemap = BasemapKind::dark;
  // How long a picture's basemap may take; then it is drawn without what
  // has not come (none: the tile clients' own time-outs).
  std::optional<std::chrono::milliseconds> tile_deadline = std::chrono::milliseconds(5'000);
};

// A number no other server of the process had: what a thread keeps for one
// server is told from what it kept for another one at the same address.
std::uint64_t new_server_serial();

// Shared by the event loop and every handler; changed only through its locks.
struct ServerState {
  const std::uint64_t serial = new_server_serial();
  std::vector<WatchedPlace> places;
  std::string token;
  std::optional<std::filesystem::path> web_root;
  std::unique_ptr<base::HttpClient> client;        // documents: default settings
  std::unique_ptr<base::HttpClient> proxy_client;  // the proxy: no automatic redirects, capped body
  StatusSources sources;
  ResponseCache cache;
  std::mutex render_lock;
  // One status collection at a time per document; the requests that come
  // meanwhile take its result. The last collection that failed, and when
  // (by the cache's clock): while it is recent, every status document
  // answers its error without asking the feeds again (documents.cpp).
  struct FailedCollection {
    std::chrono::steady_clock::time_point at;
    std::string error;
  };
  struct {
    std::mutex mutex;
    std::map<std::string, std::shared_future<base::Result<std::string>>, std::less<>> running;
    std::optional<FailedCollection> failed;
  } status_flights;
  // The last health answer and what it was built from (documents.cpp).
  struct KeptAnswer {
    std::shared_ptr<const PreparedAnswer> answer;
    std::chrono::steady_clock::time_point until;  // by the cache's clock
    std::uint64_t generation = 0;
  };
  std::atomic<std::shared_ptr<const KeptAnswer>> health_answer;
  // Runs work off the caller's thread, on the handler pool (a background
  // collection); none: nothing is done in the background.
  std::function<void(std::function<void()>)> background;
  RouteTable routes;
  ServerLimits limits;
  std::uint16_t port = 0;  // the bound port
  std::unique_ptr<base::RefusalLog> traversal_refusals, proxy_refusals;
  BasemapKind basemap = BasemapKind::dark;  // of pictures whose query names none
  std::optional<std::chrono::milliseconds> tile_deadline;
  // Host header values that name this server (lower case, without the port).
  std::vector<std::string> host_names;
};

// The process-wide instant the first server started; none before.
std::optional<std::chrono::steady_clock::time_point> server_start_instant();

class LocalServer {
 public:
  // Binds and prepares with the built-in routes (then `config.extra_routes`)
  // and, without `config.sources`, the live feeds; the error says why it
  // could not. Defined with the route table (default_routes.cpp).
  static base::Result<std::unique_ptr<LocalServer>> start(ServerConfig config);
  // The same with `config.extra_routes` alone and `config.sources` or none:
  // the server without the documents it serves, which link most of the
  // application (the request reader's fuzz target runs on this).
  static base::Result<std::unique_ptr<LocalServer>> start_bare(ServerConfig config);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  std::uint16_t port() const;
  ServerState& state();
  // Serves on the calling thread until `stop`.
  void run();
  // Ends `run` and closes every connection; callable from any thread.
  void stop();
  // Connections open right now (accepted and not yet closed).
  std::size_t open_connections() const;
  // Kept connections waiting for their next request. A client holds its
  // answer a moment before the server counts the connection as resting.
  std::size_t resting_connections() const;
  // Times the connection slots' lock, which every loop takes, was taken.
  std::uint64_t slot_lock_takes() const;

  struct Impl;

 private:
  explicit LocalServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Serves for the rest of the process; returns only when the start fails.
// Pictures whose query names no basemap draw `basemap`.
base::Status start_local_server(std::vector<WatchedPlace> places, std::string bind, std::uint16_t port,
                                std::optional<std::filesystem::path> web_root, std::string token,
                                BasemapKind basemap = BasemapKind::dark);

}  // namespace gustline
