/*
 * Holds the request routing of the local server: it builds and searches the route table, counts
 * requests by label, and provides the JSON answers and the token and Host checks used before
 * routing. A request is first offered to route_quickly on its event loop; when that gives no
 * answer, route_request runs the route's handler on a worker thread. The request's counted mark
 * passes between the two so that one request is counted once. The counters are shared by the whole
 * process, while the table belongs to a server's state and is only read here while requests are
 * routed.
 */
#include "app/serve/routes.hpp"

#include <unistd.h>

#include <algorithm>

#include <asio/ip/address.hpp>

#include <fmt/core.h>

#include "app/serve/files.hpp"
#include "base/ascii.hpp"
#include "base/form_query.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {
namespace {

// The counters are taken by every request on every loop: each thread
// counts on a line of its own (a few threads share one past the stripes),
// so loops on other cores never wait for the line; a read adds the stripes.
struct alignas(64) CounterStripe {
  std::array<std::atomic<std::uint64_t>, kRouteLabelCount> n{};
};
constexpr std::size_t kCounterStripes = 32;
std::array<CounterStripe, kCounterStripes> g_stripes{};
std::atomic<std::size_t> g_next_stripe{0};

CounterStripe& own_stripe() {
  // The stripe is picked on a thread's first count and kept for the thread's life. Numbers wrap at
  // 32, so the 33rd thread shares stripe 0, which is why the counts are still atomic.
  thread_local CounterStripe& mine = g_stripes[g_next_stripe.fetch_add(1) % kCounterStripes];
  return mine;
}

std::string lowercase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = base::ascii_lower(c);
  return out;
}

}  // namespace

std::string_view route_label_name(RouteLabel label) {
  // The label's numeric value is the index, so the names must stand in the order of the RouteLabel
  // values.
  static constexpr std::string_view kNames[kRouteLabelCount] = {
      "index", "json", "cells", "snapshot", "loop", "metrics", "proxy", "denied", "other"};
  return kNames[static_cast<std::size_t>(label)];
}

void RouteCounter::count(RouteLabel label) {
  own_stripe().n[static_cast<std::size_t>(label)].fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t RouteCounter::read(RouteLabel label) {
  std::uint64_t sum = 0;
  // The stripes are read one after another while other threads go on counting, so the sum is a
  // running total and not a snapshot of one instant. Relaxed order is enough, as no other data
  // depends on it.
  for (const auto& stripe : g_stripes)
    sum += stripe.n[static_cast<std::size_t>(label)].load(std::memory_order_relaxed);
  return sum;
}

// Appends to the table, and find_route looks from the back, so of two routes that match a path the
// one added later answers.
void add_route(RouteTable& table, std::string path, RouteLabel label, RouteHandler handler,
               QuickHandler quick) {
  table.push_back(Route{std::move(path), false, label, std::move(handler), std::move(quick)});
}

void add_render_route(RouteTable& table, std::string path, RouteLabel label, RouteHandler handler) {
  // The empty quick handler makes route_quickly pass the request on, and the final flag is what
  // renders_on_own_threads reads to choose the render pool.
  table.push_back(Route{std::move(path), false, label, std::move(handler), {}, true});
}

void add_prefix_route(RouteTable& table, std::string prefix, RouteLabel label, RouteHandler handler) {
  table.push_back(Route{std::move(prefix), true, label, std::move(handler), {}});
}

std::optional<std::string> query_param(std::string_view query, std::string_view name) {
  return base::form_query_param(query, name);
}

HttpResponse json_answer(std::string status, std::string body) {
  // Feeds' texts reach the documents unchanged; a byte that is not UTF-8
  // would make the whole document unreadable to a JSON client.
  if (!base::is_valid_utf8(body)) body = base::decode_utf8_lossy(body);
  return {std::move(status), "application/json", std::move(body)};
}

HttpResponse ok_json(std::string body) {
  return json_answer("200 OK", std::move(body));
}

HttpResponse error_answer(std::string status, std::string_view error, std::string_view message) {
  std::string body;
  base::json::Writer w(body);
  w.begin_object();
  w.key("error").string(error);
  if (!message.empty()) {
    w.key("message").string(message);
  }
  w.end_object();
  return json_answer(std::move(status), std::move(body));
}

HttpResponse error_response(std::string_view error, std::string_view message) {
  base::log_warn(kServeTarget, "request failed: {}", error);
  return error_answer("503 Service Unavailable", error, message);
}

HttpResponse not_found() {
  return error_answer("404 Not Found", "no such endpoint");
}

HttpResponse bad_request(std::string_view error) {
  base::log_debug(kServeTarget, "bad request: {}", error);
  return error_answer("400 Bad Request", error);
}

std::string log_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // C1 controls (U+0080..U+009F, two bytes in UTF-8) start escape
    // sequences on some terminals as well.
    const bool c1 = b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    // Bytes of other UTF-8 characters pass unchanged, so names in other scripts stay readable in
    // the log.
    if (b < 0x20 || b == 0x7F) {
      out += fmt::format("\\x{:02x}", b);
    } else if (c1) {
      // Both bytes are written here and the increment skips the second: C2 9B comes out as the
      // text \xc2\x9b, whereas C2 A9, a printable sign, is copied as it is.
      out += fmt::format("\\xc2\\x{:02x}", static_cast<unsigned char>(text[++i]));
    } else {
      out += text[i];
    }
  }
  return out;
}

bool same_token(std::string_view presented, std::string_view token) {
  if (presented.size() != token.size()) return false;
  unsigned char diff = 0;
  // Differences are gathered with OR, so diff is zero at the end only if all bytes agree.
  for (std::size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(presented[i] ^ token[i]);
  // Read through a volatile so the loop cannot be cut short at the first difference.
  const volatile unsigned char result = diff;
  return result == 0;
}

bool token_presented(std::string_view token, std::string_view query,
                     const std::vector<std::string>& header_lines) {
  const std::vector<std::string_view> views(header_lines.begin(), header_lines.end());
  return token_presented(token, query, std::span<const std::string_view>(views));
}

// One match is enough, from the query or from any Authorization line; a wrong token in one place
// does not cancel a right one in another. An empty token would match an empty presented one, so
// respond asks only when a token is set.
bool token_presented(std::string_view token, std::string_view query,
                     std::span<const std::string_view> header_lines) {
  bool ok = false;
  if (auto q = query_param(query, "token")) ok |= same_token(*q, token);
  for (const auto& line : header_lines) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string_view name = dezova::trim_whitespace(line.substr(0, colon));
    // 13 is the length of "authorization", so most other header names are passed over without a
    // comparison.
    if (name.size() != 13 || !base::ascii_iequals(name, "authorization")) continue;
    const std::string_view value = dezova::trim_whitespace(line.substr(colon + 1));
    // The scheme word is matched in this exact case, with a space after it; further blanks before
    // the token are trimmed below.
    if (!value.starts_with("Bearer ")) continue;
    ok |= same_token(dezova::trim_whitespace(value.substr(7)), token);
  }
  return ok;
}

// Splits off the port, then normalises the name: "Example.local.:8080" gives "example.local" and
// "[::1]:80" gives "[::1]". An IPv6 address without brackets, such as "::1", is split at its first
// colon and leaves the port ":1", which is not all digits, so the result is empty. host_allowed
// refuses an empty result.
std::string host_of(std::string_view header) {
  std::string_view v = trim_ascii_blanks(header);
  std::string_view host = v, port;
  if (v.starts_with('[')) {
    const std::size_t close = v.find(']');
    if (close == std::string_view::npos) return {};
    host = v.substr(0, close + 1);
    const std::string_view rest = v.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return {};
      port = rest.substr(1);
    }
  } else if (const std::size_t colon = v.find(':'); colon != std::string_view::npos) {
    host = v.substr(0, colon);
    port = v.substr(colon + 1);
    if (port.empty()) return {};
  }
  if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
  // A fully qualified name may end with a dot.
  if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
  // A name holds no control or white-space byte: such a value names no host.
  if (std::any_of(host.begin(), host.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b <= 0x20 || b == 0x7f;
      }))
    return {};
  return lowercase(host);
}

std::vector<std::string> server_host_names(std::string_view bind) {
  std::vector<std::string> names{"localhost", "127.0.0.1", "[::1]"};
  std::error_code ec;
  const auto literal = asio::ip::make_address(bind, ec);
  // The names must have the form host_of returns, or they would never match: IPv6 in brackets,
  // text in lower case. Printing the parsed address also shortens it, so a bind of
  // "0:0:0:0:0:0:0:1" is listed as "[::1]".
  if (!ec && literal.is_v6())
    names.push_back("[" + literal.to_string() + "]");
  else if (!bind.empty())
    names.push_back(lowercase(bind));
  char host[256] = {0};
  // One byte less than the zeroed buffer is offered, so the name ends with a NUL even if it was
  // cut short.
  if (::gethostname(host, sizeof host - 1) == 0 && host[0]) {
    const std::string h = lowercase(host);
    names.push_back(h);
    names.push_back(h + ".local");
  }
  return names;
}

namespace {

// Later routes win, so a table can replace a built-in one.
const Route* find_route(const ServerState& state, std::string_view path) {
  // Only position decides: a prefix route added later hides an earlier exact route for the paths
  // it covers. The pointer returned leads into the table and holds only while the table is
  // unchanged.
  for (auto it = state.routes.rbegin(); it != state.routes.rend(); ++it)
    if (it->prefix ? path.starts_with(it->path) : path == it->path) return &*it;
  return nullptr;
}

}  // namespace

// May block in the handler or on a file, so run_handler calls it from a pool thread. A path
// without a route is tried as a static file when a web root is set.
HttpResponse route_request(ServerState& state, const ParsedRequest& request) {
  const Route* hit = find_route(state, request.path);
  if (!request.counted) RouteCounter::count(hit ? hit->label : RouteLabel::other);
  if (!hit) return state.web_root ? serve_static_file(state, request.path) : not_found();
  return hit->handler(state, request);
}

std::optional<HttpResponse> route_quickly(ServerState& state, ParsedRequest& request) {
  const Route* hit = find_route(state, request.path);
  // Tells respond that the path may be found among the loop's kept static answers before the
  // request goes to the pool.
  request.static_path = !hit && state.web_root;
  if (!hit && !state.web_root) {
    RouteCounter::count(RouteLabel::other);
    return not_found();
  }
  // Nothing is counted on this way out; route_request, or respond for a kept file, does it later.
  if (!hit || !hit->quick) return std::nullopt;
  // Counted before the answer is built: the metrics page includes itself.
  RouteCounter::count(hit->label);
  request.counted = true;
  return hit->quick(state, request);
}

// Lets run_handler count a render it turns away, since that request never reaches route_request.
RouteLabel route_label(const ServerState& state, std::string_view path) {
  const Route* hit = find_route(state, path);
  return hit ? hit->label : RouteLabel::other;
}

// A path without a route gives false, so static files are served by the ordinary handler pool.
bool renders_on_own_threads(const ServerState& state, const ParsedRequest& request) {
  const Route* hit = find_route(state, request.path);
  return hit && hit->render;
}

}  // namespace gustline
