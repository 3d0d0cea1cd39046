/*
 * Sends HTTP requests through libcurl and turns every outcome into a response or a readable error.
 * send() and send_streamed() both enter perform_request, which checks and rewrites the address,
 * runs one perform_hop per address and follows redirects itself. perform_hop sets up a fresh curl
 * handle whose callbacks fill or stop a Transfer, then reads that Transfer's flags to name the
 * failure. Process-wide switches for cancelling, rewrites, deadline, stall limit and progress
 * apply to all clients, guarded by atomics or mutexes because requests may run on several threads.
 */
#include "base/http.hpp"
#include "base/http_stream.hpp"

#include "base/ascii.hpp"
#include "base/test_seams.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <mutex>

#include <fmt/core.h>

namespace base {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = ascii_lower(c);
  return out;
}

// Run by the constructor of every client; call_once makes later and concurrent clients wait for
// the one set-up rather than repeat it.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::atomic<bool> g_cancel_requests{false};
std::atomic<std::uint64_t> g_answered{0};
std::atomic<std::uint64_t> g_unreachable{0};
// The test seam's stall limit for every client, in milliseconds; 0: each client's own.
std::atomic<std::int64_t> g_process_stall_ms{0};

// Guards the pointer only. The observer itself is called without this lock, so it may be called
// from several transfers at once.
std::mutex g_download_progress_mutex;
std::shared_ptr<const DownloadProgress> g_download_progress;

std::shared_ptr<const DownloadProgress> process_download_progress() {
  const std::lock_guard lock(g_download_progress_mutex);
  return g_download_progress;
}

// The statuses that carry a new address to follow. 300 and 304 are not among them and are returned
// as answers.
bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The state of one hop, handed to every curl callback as its user pointer. The callbacks record
// here why they stopped a transfer, because curl itself reports only a general abort or write
// error.
struct Transfer {
  std::string body;
  HttpHeaders headers;
  std::uint64_t cap = 0;
  bool over_cap = false;
  bool cancelled = false;
  bool head_done = false;  // the final response's head has arrived: a failure now is in its body
  CURL* handle = nullptr;
  const HttpStreamHooks* stream = nullptr;  // set when the body is streamed
  bool stopped = false;                     // the stream's consumer ended it
  // The watch on a transfer that stops moving: no byte either way for `stall_limit`.
  std::chrono::milliseconds stall_limit{0};  // 0: no watch
  // Starts at -1, a sum no transfer can have, so the first progress call always sets moved_at and
  // starts the stall clock.
  curl_off_t moved = -1;
  std::chrono::steady_clock::time_point moved_at{};
  bool stalled = false;
  // The process's download observer, kept for the transfer; what it was told last, and when.
  std::shared_ptr<const DownloadProgress> progress;
  // A view into the request's address, which the caller keeps alive until the hop is over.
  std::string_view shown;
  curl_off_t told = 0, total = 0;
  bool told_any = false;
  std::chrono::steady_clock::time_point told_at{};

  long status() const {
    long code = 0;
    // Asked of the handle each time, so it gives the status received so far, and 0 before any
    // response.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }
  bool follows_redirects = true;  // else a redirect is the answer, body and all
  // A redirect that is followed is nobody's business: its body is neither kept nor handed on.
  bool is_redirect() const {
    // A redirect status without a Location header leads nowhere, so it counts as the answer and
    // its body is kept.
    return follows_redirects && is_redirect_status(status()) &&
           std::any_of(headers.begin(), headers.end(), [](const auto& h) { return h.first == "location"; });
  }
};

// Hands each piece of a streamed body to the consumer as it arrives. Returning anything but the
// full length makes curl end the transfer, so a redirect's skipped body must still report its
// length; `stopped` lets perform_hop tell the consumer's wish from an error.
size_t on_stream(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  if (t->is_redirect()) return len;
  if (!t->stream->on_body(t->status(), std::string_view(data, len))) {
    t->stopped = true;
    return 0;
  }
  return len;
}

constexpr auto kQuietTellEvery = std::chrono::milliseconds(500);
// curl calls the progress watch about once a second while nothing moves.
constexpr auto kStallWatchEvery = std::chrono::milliseconds(1500);

// Called by curl throughout a transfer; a non-zero return aborts it. Each abort sets its own flag
// first, since perform_hop picks the error text by flag. Cancelling is looked at first, so it wins
// over a stall or a size limit seen in the same call.
int on_progress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  if (g_cancel_requests.load()) {
    t->cancelled = true;
    return 1;
  }
  if (t->progress) {
    // Told as bytes arrive, and while none do at least twice a second (and
    // before a stall ends the transfer), so the observer sees a transfer that
    // has stopped moving as well.
    const auto now = std::chrono::steady_clock::now();
    // `told` never goes down, and an unknown total is passed on as 0.
    if (dlnow > t->told || now - t->told_at >= kQuietTellEvery) {
      t->told = std::max(t->told, dlnow);
      t->total = std::max<curl_off_t>(0, dltotal);
      t->told_at = now;
      t->told_any = true;
      (*t->progress)(t->shown, static_cast<std::uint64_t>(t->told), static_cast<std::uint64_t>(t->total),
                     false);
    }
  }
  if (t->stall_limit.count() > 0) {
    // Called about once a second while nothing arrives, so a silent peer is
    // seen within a second of the limit.
    const auto now = std::chrono::steady_clock::now();
    // Bytes sent count as movement too, so a long upload is not taken for a stall.
    if (dlnow + ulnow != t->moved) {
      t->moved = dlnow + ulnow;
      t->moved_at = now;
    } else if (now - t->moved_at >= t->stall_limit) {
      t->stalled = true;
      return 1;
    }
  }
  // The bytes off the wire count as well as the decoded ones: a compressed
  // stream that decodes to almost nothing must not run on for ever either.
  if (!t->stream && dlnow > 0 && static_cast<std::uint64_t>(dlnow) > t->cap) {
    t->over_cap = true;
    return 1;
  }
  if (t->stream && t->stream->should_stop && t->stream->should_stop()) {
    t->stopped = true;
    return 1;
  }
  return 0;
}

// Collects the body in memory. The size is tested before appending, so the body never exceeds the
// cap: with a cap of 100 and 90 bytes held, a piece of 11 ends the transfer and none of it is
// kept.
size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  if (t->body.size() + len > t->cap) {
    t->over_cap = true;
    return 0;  // aborts the transfer with a write error
  }
  if (t->is_redirect()) return len;
  // Grow by doubling but never past the cap, so a body that runs up to the
  // cap holds at most the cap, not twice it.
  const std::size_t need = t->body.size() + len;
  // With a cap of 100, a capacity of 60 and a need of 70, this reserves 100 rather than 120.
  // Reserving first keeps append from choosing a larger growth of its own.
  if (need > t->body.capacity())
    t->body.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(t->cap, std::max(need, 2 * t->body.capacity()))));
  t->body.append(data, len);
  return len;
}

// Called once per header line. A status line starts the list afresh, so only the last response's
// headers remain.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  std::string_view line(data, len);
  if (line.starts_with("HTTP/")) {
    t->headers.clear();  // a new response (after a redirect or a 100 Continue)
    t->head_done = false;
    return len;
  }
  // The blank line ends the head. It has no colon and so is not stored as a header.
  if (line == "\r\n" || line == "\n") t->head_done = true;
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return len;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
    value.remove_suffix(1);
  // Names are stored in lower case, which is_redirect and perform_hop rely on when they look for
  // "location". Repeated headers stay as separate entries in the order received.
  t->headers.emplace_back(lower(line.substr(0, colon)), std::string(value));
  return len;
}

// An address without "://" is refused rather than left for curl to guess its scheme.
bool scheme_allowed(std::string_view url) {
  const auto colon = url.find("://");
  if (colon == std::string_view::npos) return false;
  const std::string scheme = lower(url.substr(0, colon));
  return scheme == "http" || scheme == "https";
}

// Error texts are shown to the user and logged: keep query strings (which may
// carry keys) out of them.
std::string_view without_query(std::string_view url) {
  return url.substr(0, url.find_first_of("?#"));
}

}  // namespace

// Gives the first header of that name, compared without regard to case. The view points into this
// response and must not outlive it.
std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (ascii_iequals(k, name)) return std::string_view(v);
  return std::nullopt;
}

// A status not listed gives an empty phrase, which http_status_error takes as a sign to print the
// number alone.
std::string_view http_reason_phrase(long status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 402:
      return "Payment Required";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Range Not Satisfiable";
    case 422:
      return "Unprocessable Entity";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

// Only 400 to 599 are errors here; a redirect left unfollowed is not. A 404 reads "client error
// (404 Not Found)", a 599 just "server error (599)".
std::optional<std::string> http_status_error(const HttpResponse& r, std::string_view url) {
  if (r.status < 400 || r.status > 599) return std::nullopt;
  const std::string_view kind = r.status < 500 ? "client error" : "server error";
  const std::string_view phrase = http_reason_phrase(r.status);
  const std::string status =
      phrase.empty() ? fmt::format("{}", r.status) : fmt::format("{} {}", r.status, phrase);
  return fmt::format("HTTP status {} ({}) for url ({})", kind, status, without_query(url));
}

// Encodes byte by byte, so a UTF-8 character becomes one escape per byte. "a b/c" gives "a+b%2Fc".
std::string form_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, because isalnum is undefined for negative values and the shift below needs an index
  // from 0 to 15.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Keeps the order of the pairs and any repeated names, and writes "name=" for an empty value.
std::string form_encode(const HttpHeaders& pairs) {
  std::string out;
  for (const auto& [k, v] : pairs) {
    if (!out.empty()) out.push_back('&');
    out += form_encode(k);
    out.push_back('=');
    out += form_encode(v);
  }
  return out;
}

// What a client's requests share. Curl asks for a lock by the kind of data it touches, so each
// kind has a mutex of its own and threads using different kinds do not wait for each other.
struct HttpClient::Impl {
  HttpClientOptions options;
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->locks[static_cast<size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Impl*>(user)->locks[static_cast<size_t>(data)].unlock();
  }
};

HttpClient::HttpClient(HttpClientOptions options) : impl_(std::make_unique<Impl>()) {
  global_init();
  impl_->options = std::move(options);
  impl_->share = curl_share_init();
  // The lock functions go in before any data is shared, and before a handle can use the share.
  // Their user pointer is the Impl on the heap, whose address must stay the same as long as the
  // share lives.
  curl_share_setopt(impl_->share, CURLSHOPT_LOCKFUNC, &Impl::lock);
  curl_share_setopt(impl_->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
  curl_share_setopt(impl_->share, CURLSHOPT_USERDATA, impl_.get());
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
}

// The share goes while Impl still exists, because curl takes the locks in it during the clean-up.
// Requests of this client must have ended by then: curl refuses to free a share still in use.
HttpClient::~HttpClient() {
  if (impl_ && impl_->share) curl_share_cleanup(impl_->share);
}

const HttpClientOptions& HttpClient::options() const {
  return impl_->options;
}

namespace {
std::mutex g_rewrite_mutex;
std::atomic<bool> g_loopback_only{false};
// Built on first use, so start-up order does not matter. Callers hold g_rewrite_mutex while they
// use the reference.
std::vector<HttpRewrite>& process_rewrites() {
  static std::vector<HttpRewrite> table;
  return table;
}

// The first matching entry wins, so a more specific prefix must stand before a general one. An
// empty `from` is skipped, as it would match everything.
std::optional<std::string> apply_rewrites(const std::vector<HttpRewrite>& table, std::string_view url) {
  for (const auto& r : table) {
    if (r.from.empty() || !url.starts_with(r.from)) continue;
    // Match whole host names and path segments only.
    const std::string_view rest = url.substr(r.from.size());
    // A `from` ending in "/v1" matches "/v1", "/v1/x" and "/v1?x" but not "/v10".
    if (!rest.empty() && r.from.back() != '/' && rest.front() != '/' && rest.front() != '?') continue;
    std::string out = r.to;
    // Keeps a target ending in '/' from joining a rest starting with '/' into a double slash.
    if (!out.empty() && out.back() == '/' && rest.starts_with('/')) out.pop_back();
    out += rest;
    return out;
  }
  return std::nullopt;
}
}  // namespace

// Also asks for something after the "://". The scheme is tested first, which proves the separator
// was found before its position is used.
bool is_http_url(std::string_view url) {
  const auto colon = url.find("://");
  return scheme_allowed(url) && colon + 3 < url.size();
}

void set_process_rewrites(std::vector<HttpRewrite> rewrites) {
  std::lock_guard lock(g_rewrite_mutex);
  process_rewrites() = std::move(rewrites);
}

void set_process_loopback_only(bool on) {
  g_loopback_only.store(on);
}

// The client's own table comes before the process's, and the second is read only when the first
// has no match. A rewritten address is not rewritten again.
std::string HttpClient::rewrite(std::string_view url) const {
  if (auto own = apply_rewrites(impl_->options.rewrites, url)) return *own;
  // Held until the result is copied, since set_process_rewrites may replace the table from another
  // thread.
  std::lock_guard lock(g_rewrite_mutex);
  if (auto shared = apply_rewrites(process_rewrites(), url)) return *shared;
  return std::string(url);
}

Result<HttpResponse> HttpClient::get(std::string url, HttpHeaders headers) const {
  HttpRequest r;
  r.url = std::move(url);
  r.headers = std::move(headers);
  return send(r);
}

namespace {
// The request with its redirects, each hop on a fresh handle: the client's
// options, its connection share when it has one, and a streamed body when
// `stream` is given.
Result<HttpResponse> perform_request(const HttpClient& client, CURLSH* share, const HttpRequest& req,
                                     const HttpStreamHooks* stream);
}  // namespace

Result<HttpResponse> HttpClient::send(const HttpRequest& req) const {
  return perform_request(*this, impl_->share, req, nullptr);
}

// Passes no share, so a stream keeps its connection, name look-ups and TLS sessions apart from
// those send() reuses.
Result<HttpResponse> send_streamed(const HttpClient& client, const HttpRequest& request,
                                   const HttpStreamHooks& hooks) {
  return perform_request(client, nullptr, request, &hooks);
}

// The switch stays on until it is turned off again: running transfers stop at their next progress
// call, and new requests fail before their first hop.
void cancel_http_requests(bool on) {
  g_cancel_requests.store(on);
}

bool http_requests_cancelled() {
  return g_cancel_requests.load();
}

void set_process_stall_timeout(std::optional<std::chrono::milliseconds> limit) {
  // A given limit is raised to at least 1 ms, because 0 is kept to mean that no process-wide limit
  // is set.
  g_process_stall_ms.store(limit ? std::max<std::int64_t>(1, limit->count()) : 0);
}

std::chrono::milliseconds effective_stall_timeout(const HttpClientOptions& options) {
  const std::int64_t process_stall = g_process_stall_ms.load();
  return process_stall > 0 ? std::chrono::milliseconds(process_stall) : options.stall_timeout;
}

// Counts hops, not requests: a redirect and the answer behind it add two. The numbers are read one
// after the other, so a request ending in between may show in only one of them.
HttpReach process_http_reach() {
  return HttpReach{g_answered.load(), g_unreachable.load()};
}

// Transfers take their own reference when they start. One already running keeps telling the old
// observer, which stays alive until that transfer is over.
void set_process_download_progress(DownloadProgress observer) {
  auto held = observer ? std::make_shared<const DownloadProgress>(std::move(observer)) : nullptr;
  const std::lock_guard lock(g_download_progress_mutex);
  g_download_progress = std::move(held);
}

namespace {
std::mutex g_deadline_mutex;
// Callers hold g_deadline_mutex; effective_deadline returns a copy, so nothing refers to it once
// the lock is gone.
std::optional<HttpDeadline>& process_deadline() {
  static std::optional<HttpDeadline> deadline;
  return deadline;
}
// The earlier of the client's own deadline and the process's.
std::optional<HttpDeadline> effective_deadline(const HttpClientOptions& options) {
  std::lock_guard lock(g_deadline_mutex);
  const auto& shared = process_deadline();
  if (!options.deadline) return shared;
  if (!shared || options.deadline->at <= shared->at) return options.deadline;
  return shared;
}
}  // namespace

void set_process_deadline(std::optional<HttpDeadline> deadline) {
  std::lock_guard lock(g_deadline_mutex);
  process_deadline() = deadline;
}

namespace {

// Whole seconds are shown as such: 30000 ms reads "30 s", 1500 ms reads "1500 ms".
std::string limit_text(std::chrono::milliseconds limit) {
  return limit.count() % 1000 == 0 ? fmt::format("{} s", limit.count() / 1000)
                                   : fmt::format("{} ms", limit.count());
}

std::string deadline_error(std::string_view shown, const HttpDeadline& d) {
  return fmt::format("request to {} stopped at the job's time limit of {}", shown, limit_text(d.limit));
}

// `location` read against the address it came from, so a relative redirect
// stays on the service as the request named it (not on its rewritten target).
std::optional<std::string> resolve_location(const std::string& base, const std::string& location) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
  // Setting a second address on a handle that already has one makes curl resolve it against the
  // first: "c" on a base path of "/a/b" gives "/a/c", and a full address replaces the base.
  if (curl_url_set(u.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) return std::nullopt;
  char* out = nullptr;
  if (curl_url_get(u.get(), CURLUPART_URL, &out, 0) != CURLUE_OK || !out) return std::nullopt;
  // Copied before curl_free, since the text belongs to curl's allocator.
  std::string text(out);
  curl_free(out);
  return text;
}

// Scheme, host and port: credentials sent to one origin do not follow a redirect to another.
std::string origin_of(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  std::string origin;
  for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* v = nullptr;
    // The default port is filled in, so an https address with port 443 written out and one without
    // it compare as the same origin. The '|' after each part keeps neighbouring parts from running
    // together.
    if (curl_url_get(u.get(), part, &v, CURLU_DEFAULT_PORT) == CURLUE_OK && v) {
      origin += lower(v);
      curl_free(v);
    }
    origin.push_back('|');
  }
  return origin;
}

struct HopOutcome {
  HttpResponse response;
  std::optional<std::string> location;  // set for a redirect
};

// Performs exactly one request without following a redirect. `url` is the rewritten address that
// is contacted, while `shown` is the name used in errors and progress, already without its query.
// Transfer, the error buffer and the header list live on this stack frame and must last until
// curl_easy_perform returns.
Result<HopOutcome> perform_hop(const HttpClientOptions& options, CURLSH* share, std::string url,
                               std::string_view shown, const HttpRequest& req, const std::string& method_in,
                               bool send_body, const HttpHeaders& req_headers,
                               const HttpStreamHooks* stream) {
  if (!req.query.empty()) {
    url += (url.find('?') == std::string::npos) ? '?' : '&';
    url += form_encode(req.query);
  }

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return fail("cannot start an HTTP request");
  CURL* h = curl.get();

  Transfer t;
  t.cap = req.max_body_bytes.value_or(options.max_body_bytes);
  t.follows_redirects = options.max_redirects > 0;
  char errbuf[CURL_ERROR_SIZE] = {0};

  auto timeout = req.timeout.value_or(options.timeout);
  auto connect_timeout = req.connect_timeout.value_or(options.connect_timeout);
  bool deadline_cut = false;
  const std::optional<HttpDeadline> deadline = effective_deadline(options);
  if (deadline) {
    // The time left is worked out anew for each hop, so a chain of redirects cannot outlast the
    // deadline. With a time-out of 30 s and 5 s left, curl gets 5 s and deadline_cut records that
    // the deadline set it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline->at -
                                                                            std::chrono::steady_clock::now());
    if (left.count() <= 0) return fail(deadline_error(shown, *deadline));
    // A time-out of 0 means none to curl: the deadline then is the only limit.
    if (timeout.count() == 0 || left < timeout) {
      timeout = left;
      deadline_cut = true;
    }
    connect_timeout = std::min(connect_timeout, left);
  }

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  if (share) curl_easy_setopt(h, CURLOPT_SHARE, share);
  // Keeps curl from using signals for its time-outs, which do not suit a program with several
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed in perform_request, where each new address passes the same checks and
  // the rewrite table.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect_timeout.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  t.handle = h;
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  // Curl leaves the progress callback off by default; without this line cancelling, stall watch
  // and observer would not work.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  if (stream) {
    t.stream = stream;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_stream);
  } else {
    // Lets curl refuse a response whose declared length is over the cap before reading it; on_body
    // and on_progress catch those that declare none. The cap is limited to what curl's signed type
    // can hold.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min<std::uint64_t>(t.cap, INT64_MAX)));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  }
  // Streams have neither an observer nor this stall watch; theirs is curl's low speed limit below.
  if (!stream) {
    t.progress = process_download_progress();
    t.shown = shown;
    const std::int64_t process_stall = g_process_stall_ms.load();
    t.stall_limit = process_stall > 0 ? std::chrono::milliseconds(process_stall) : options.stall_timeout;
  }
  if (stream && stream->stall_timeout) {
    // Ends a stream slower than 1 byte a second for the given time. The time is at least 1, as 0
    // would turn the check off.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max<std::int64_t>(1, stream->stall_timeout->count())));
  }
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  if (!options.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, options.user_agent.c_str());

  const std::string method = lower(method_in);
  // A HEAD answer has a Content-Length but no body, so curl must be told not to wait for one.
  if (method == "head") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (method == "post") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
  } else if (method != "get") {
    // Sent in the caller's spelling, since method names are case-sensitive on the wire.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method_in.c_str());
  }
  if (send_body && req.body) {
    // Curl keeps only the pointer, so the request's body must stay unchanged until the transfer
    // ends. The size is given apart because the body may hold zero bytes.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, req.body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body->size()));
  } else if (method == "post") {
    // Without a size, curl would try to read the body of a POST from its read callback.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
  }

  std::string range;
  if (req.range) {
    // Both ends are inclusive: first 0 and last 99 give "0-99", the first 100 bytes; without a
    // last, "100-" asks for all from there on.
    range = req.range->last ? fmt::format("{}-{}", req.range->first, *req.range->last)
                            : fmt::format("{}-", req.range->first);
    curl_easy_setopt(h, CURLOPT_RANGE, range.c_str());
  }

  // Request headers: the client's defaults, each overridden by a request header of the same name.
  struct curl_slist* list = nullptr;
  auto add = [&](const std::string& k, const std::string& v) {
    // An empty value would make curl drop the header ("Name:"); "Name;" sends it empty.
    const std::string line = v.empty() ? k + ";" : k + ": " + v;
    list = curl_slist_append(list, line.c_str());
  };
  for (const auto& [k, v] : options.default_headers) {
    const bool overridden = std::any_of(req_headers.begin(), req_headers.end(),
                                        [&](const auto& p) { return ascii_iequals(p.first, k); });
    if (!overridden) add(k, v);
  }
  for (const auto& [k, v] : req_headers) add(k, v);
  // curl adds "Expect: 100-continue" to large bodies, which costs a round trip.
  if (send_body && req.body) list = curl_slist_append(list, "Expect:");
  // Curl does not copy the list, so its owner must live past curl_easy_perform; it also frees the
  // list on every return below.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(list, &curl_slist_free_all);
  if (list) curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);

  const CURLcode rc = curl_easy_perform(h);
  // A whole-request limit no longer than the stall limit strikes in the same
  // second as the watch, often just before it: a transfer silent all that
  // time stalled, and is named as such, not as a slow answer.
  if (rc == CURLE_OPERATION_TIMEDOUT && !t.stalled && t.stall_limit.count() > 0 && t.moved >= 0 &&
      std::chrono::steady_clock::now() - t.moved_at + kStallWatchEvery >= t.stall_limit)
    t.stalled = true;
  // Any status shows that the service was reached, even a 503 or a body that broke off later. A
  // cancelled or stalled transfer without a status counts as neither answered nor unreachable.
  if (t.status() > 0) {
    g_answered.fetch_add(1);
  } else if (!t.cancelled && !t.stalled) {
    // Still 0 when no connection was made, which tells a time-out while connecting from one while
    // waiting for the answer.
    curl_off_t connected = 0;
    curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connected);
    if (rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY ||
        rc == CURLE_COULDNT_CONNECT || (rc == CURLE_OPERATION_TIMEDOUT && connected == 0))
      g_unreachable.fetch_add(1);
  }
  // The closing call, sent on success and failure alike, but only to an observer that has already
  // heard of this transfer.
  if (t.progress && t.told_any)
    (*t.progress)(t.shown, static_cast<std::uint64_t>(t.told), static_cast<std::uint64_t>(t.total), true);
  // A stream ended by its consumer also gives a curl error, yet is returned as a normal response.
  // For the rest, the flags set by the callbacks are looked at before curl's own code, which would
  // name only an aborted transfer.
  if (rc != CURLE_OK && !t.stopped) {
    if (t.cancelled) return fail(fmt::format("request to {}{}", shown, kCancelledSuffix));
    if (t.stalled)
      return fail(
          fmt::format("request to {} stalled: nothing moved for {}", shown, limit_text(t.stall_limit)));
    if (t.over_cap || rc == CURLE_FILESIZE_EXCEEDED)
      return fail(fmt::format("response from {} is larger than {} bytes", shown, t.cap));
    if (rc == CURLE_OPERATION_TIMEDOUT) {
      // The connect time-out may have struck first, well before the deadline.
      if (deadline_cut && std::chrono::steady_clock::now() + std::chrono::milliseconds(100) >= deadline->at)
        return fail(deadline_error(shown, *deadline));
      return fail(fmt::format("request to {} timed out", shown));
    }
    // The buffer holds the more detailed text when curl wrote one; otherwise the general text for
    // the code is used.
    const char* why = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    if (t.head_done) return fail(fmt::format("{}{} failed: {}", kBodyReadPrefix, shown, why));
    return fail(fmt::format("request to {} failed: {}", shown, why));
  }

  HopOutcome out;
  HttpResponse& resp = out.response;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &resp.status);
  char* effective = nullptr;
  curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
  // The address really contacted, after rewriting and with its query. Copied here because the text
  // belongs to the handle.
  if (effective) resp.url = effective;
  // Must come before the headers are moved out below, because is_redirect searches them. The first
  // Location wins.
  if (t.is_redirect() && !t.stopped) {
    for (const auto& [k, v] : t.headers)
      if (k == "location") {
        out.location = v;
        break;
      }
  }
  resp.headers = std::move(t.headers);
  resp.body = std::move(t.body);
  return out;
}

// Runs hops until one gives an answer that is not a followed redirect. `address` keeps the
// service's own name from hop to hop and only `url` is rewritten, so relative redirects and origin
// checks never see a test server's address.
Result<HttpResponse> perform_request(const HttpClient& client, CURLSH* share, const HttpRequest& req,
                                     const HttpStreamHooks* stream) {
  const HttpClientOptions& options = client.options();
  std::string address = req.url;  // as the service names it, before the rewrite table
  std::string method = req.method;
  bool send_body = true;
  HttpHeaders headers = req.headers;
  const std::string first_origin = origin_of(address);
  for (long hop = 0;; ++hop) {
    if (g_cancel_requests.load())
      return fail(fmt::format("request to {}{}", without_query(address), kCancelledSuffix));
    if (!scheme_allowed(address))
      return fail(fmt::format("unsupported URL scheme in '{}'", without_query(address)));
    if (req.hop_allowed && !req.hop_allowed(address))
      return fail(fmt::format("'{}' is not an address this request may go to", without_query(address)));
    std::string url = client.rewrite(address);
    // Checked a second time because the rewrite table may have changed the scheme.
    if (!scheme_allowed(url))
      return fail(fmt::format("unsupported URL scheme in '{}'", without_query(address)));
    // Tested on the rewritten address, the one that will be contacted, whereas hop_allowed above
    // judges the address before rewriting.
    if (g_loopback_only.load() && !is_loopback_http(url))
      return fail(fmt::format("'{}' is not rewritten to a loopback test server", without_query(address)));

    auto outcome = perform_hop(options, share, std::move(url), without_query(req.url), req, method, send_body,
                               headers, stream);
    if (!outcome) return fail(std::move(outcome.error()));
    // With redirects turned off, the redirect response itself is returned.
    if (!outcome->location || options.max_redirects <= 0) return std::move(outcome->response);
    // Hops count from 0, so a limit of 3 allows four requests and fails when the fourth redirects
    // again.
    if (hop >= options.max_redirects)
      return fail(fmt::format("request to {} failed: more than {} redirects", without_query(req.url),
                              options.max_redirects));
    auto next = resolve_location(address, *outcome->location);
    if (!next) return fail(fmt::format("request to {} failed: unreadable redirect", without_query(req.url)));
    const long status = outcome->response.status;
    // A 303 turns every method but HEAD into a GET without a body, and 301 and 302 do so for a
    // POST. After 307 and 308 the method and body are sent again unchanged.
    if (status == 303 || ((status == 301 || status == 302) && lower(method) == "post")) {
      method = lower(method) == "head" ? "HEAD" : "GET";
      send_body = false;
    }
    // Compared with the first origin, not the previous hop's. `headers` is one copy for the whole
    // chain, so what is removed here stays removed even if a later redirect leads back.
    if (origin_of(*next) != first_origin)
      std::erase_if(headers, [](const auto& p) {
        return ascii_iequals(p.first, "authorization") || ascii_iequals(p.first, "cookie");
      });
    address = std::move(*next);
  }
}

}  // namespace

}  // namespace base
