#pragma once
// The one HTTP client of the program: libcurl with a shared cache of DNS
// answers, connections and TLS sessions, built once with the User-Agent and
// default headers and shared by every fetch. Calls block; run them on the
// runtime, never on the frame.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"

namespace base {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRange {
  std::uint64_t first = 0;
  std::optional<std::uint64_t> last;  // inclusive; none: to the end
};

struct HttpRequest {
  std::string method = "GET";  // GET, POST, PATCH, PUT, DELETE, HEAD
  std::string url;
  HttpHeaders query;    // appended form-encoded ("a b" -> "a+b")
  HttpHeaders headers;  // override the client's defaults of the same name
  std::optional<HttpRange> range;
  std::optional<std::string> body;
  std::optional<std::chrono::milliseconds> connect_timeout;  // default: the client's
  std::optional<std::chrono::milliseconds> timeout;          // whole request
  // One budget for the request: neither the bytes off the wire nor the bytes
  // once decoded may pass it (a gzip bomb, a body that never ends).
  std::optional<std::uint64_t> max_body_bytes;  // default: the client's
  // Asked of every address the request goes to, the first and each redirect's,
  // as the service names it (before the rewrite table); false refuses that hop.
  std::function<bool(std::string_view url)> hop_allowed;
};

struct HttpResponse {
  long status = 0;
  HttpHeaders headers;  // names in lower case, in the order received
  std::string body;     // decoded when the server sent gzip or deflate
  std::string url;      // after redirects

  // First value of a header, by case-insensitive name.
  std::optional<std::string_view> header(std::string_view name) const;
  bool ok() const { return status >= 200 && status < 300; }
};

// The status error of a response with a status from 400 to 599, naming the
// status and the address (without its query, which may carry keys):
// "HTTP status client error (404 Not Found) for url (https://host/path)".
// Nothing for any other status.
std::optional<std::string> http_status_error(const HttpResponse& response, std::string_view url);

// A transport failure after the response's head arrived (the connection broke
// off inside the body) reads "reading the body from <url> failed: <why>";
// callers that treat a lost body apart from a request that never got an answer
// tell them by this.
inline constexpr std::string_view kBodyReadPrefix = "reading the body from ";
inline bool is_body_read_error(std::string_view error) {
  return error.starts_with(kBodyReadPrefix);
}

// An address the client would fetch: "http://" or "https://" (scheme in any
// case) and something after it. Outside names (icon sheets, links) pass this
// before they reach a request.
bool is_http_url(std::string_view url);

// Standard reason phrase of a status ("Not Found"); empty when unknown.
std::string_view http_reason_phrase(long status);

// One entry of the test-only rewrite table: requests whose URL begins with
// `from` (a scheme and host, optionally a path) go to `to` instead.
struct HttpRewrite {
  std::string from;
  std::string to;
};

// A limit on the whole of a job's requests: none runs past `at`, and the one
// that meets it fails naming `limit` ("... stopped at the job's time limit of 120 s").
struct HttpDeadline {
  std::chrono::steady_clock::time_point at;
  std::chrono::milliseconds limit{0};
};

struct HttpClientOptions {
  std::string user_agent;
  HttpHeaders default_headers;
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds timeout{60'000};
  // A transfer that moves no byte either way for this long fails ("request to
  // URL stalled: nothing moved for 30 s"), so a silent peer frees its thread
  // well before the whole time-out. 0: no watch. Streamed bodies keep their
  // own (`HttpStreamHooks::stall_timeout`).
  std::chrono::milliseconds stall_timeout{30'000};
  std::uint64_t max_body_bytes = 512ull << 20;
  // Redirects are followed one hop at a time, each hop under the same rules as
  // the first address (scheme, rewrite table, loopback only under the test
  // seam, the request's `hop_allowed`).
  long max_redirects = 10;
  std::vector<HttpRewrite> rewrites;
  std::optional<HttpDeadline> deadline;
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientOptions options = {});
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Transport failures are errors; any HTTP status, 404 included, is a response.
  Result<HttpResponse> send(const HttpRequest& request) const;
  Result<HttpResponse> get(std::string url, HttpHeaders headers = {}) const;

  // The URL a request would go to, after the rewrite table.
  std::string rewrite(std::string_view url) const;
  const HttpClientOptions& options() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A rewrite table every client consults after its own (the executable's
// GUSTLINE_TEST_REWRITE seam), so clients built anywhere in the program follow it.
void set_process_rewrites(std::vector<HttpRewrite> rewrites);
// Under the executable's test seam every request must land on a loopback
// server: with this on, a URL that no rewrite caught fails instead of
// reaching the network.
void set_process_loopback_only(bool on);

// A deadline every client keeps besides its own (a command-line job's whole
// time limit, which covers the clients its services build); none by default.
void set_process_deadline(std::optional<HttpDeadline> deadline);

// Shutting down: every transfer in flight ends within about a second and new
// requests fail at once ("request to URL was cancelled"), until turned off.
void cancel_http_requests(bool on);
bool http_requests_cancelled();
inline constexpr std::string_view kCancelledSuffix = " was cancelled";

// Replaces every client's stall limit (the executable's test seam, so a test
// need not wait 30 s for a stalled transfer to end); none: each client's own.
void set_process_stall_timeout(std::optional<std::chrono::milliseconds> limit);
// The stall limit a client with these options keeps (the process's, when set).
std::chrono::milliseconds effective_stall_timeout(const HttpClientOptions& options);

// Told, from the transfer's own thread, as a response body (not a streamed
// one) arrives, and about twice a second while nothing arrives (before the
// answer's head too): the address as the service names it (without its
// query), the bytes received so far, the whole length when the head gave one
// (else 0), and once more with `done` when the transfer ends, whether it
// succeeded or not, if it was told anything before. The command-line jobs set it to show
// their long downloads; none by default.
using DownloadProgress =
    std::function<void(std::string_view url, std::uint64_t received, std::uint64_t total, bool done)>;
void set_process_download_progress(DownloadProgress observer);

// How the process's requests fared so far: how many got an answer (any
// status) and how many found nothing to talk to (the name did not resolve,
// the connection was refused or timed out). A command-line job that fails
// when nothing ever answered says the machine may be offline.
struct HttpReach {
  std::uint64_t answered = 0;
  std::uint64_t unreachable = 0;
  bool nothing_answered() const { return answered == 0 && unreachable > 0; }
};
HttpReach process_http_reach();

// application/x-www-form-urlencoded: unreserved bytes kept, space as '+',
// everything else %XX.
std::string form_encode(std::string_view text);
std::string form_encode(const HttpHeaders& pairs);

}  // namespace base
