#pragma once
// The router of the local server: the route table, the request counters, the
// bearer-token and Host checks, the query reader and the error answers.
//
// A new document registers itself in `default_route_table` (routes.cpp) with
// one `add_route` line: its exact path, its counter label and a handler that
// turns (state, request) into an HttpResponse; a failure it returns through
// `error_response` becomes the 503 answer.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/serve/server.hpp"
#include "base/result.hpp"

namespace gustline {

inline constexpr std::string_view kUnavailableMessage = "Not available right now.";
inline constexpr std::string_view kBusyMessage = "The server is busy; try again in a moment.";

std::string_view route_label_name(RouteLabel label);

// The nine process-wide request counters.
class RouteCounter {
 public:
  static void count(RouteLabel label);
  static std::uint64_t read(RouteLabel label);
};

void add_route(RouteTable& table, std::string path, RouteLabel label, RouteHandler handler,
               QuickHandler quick = {});
// A route whose handler waits for the render lock: it runs on the render threads.
void add_render_route(RouteTable& table, std::string path, RouteLabel label, RouteHandler handler);
void add_prefix_route(RouteTable& table, std::string prefix, RouteLabel label, RouteHandler handler);
// The built-in routes of every server.
RouteTable default_route_table();

// The decoded value of the first parameter `name` ('+' as space, %XX), as
// UTF-8 with ill-formed bytes replaced; none when the query has no such piece.
std::optional<std::string> query_param(std::string_view query, std::string_view name);

// Answers. Every JSON body is valid UTF-8 whatever the feeds held.
HttpResponse json_answer(std::string status, std::string body);
HttpResponse ok_json(std::string body);
// A compact {"error": text} object with the given status, and "message": a
// short text for the user when given.
HttpResponse error_answer(std::string status, std::string_view error, std::string_view message = {});
// The 503 answer of a failed document or picture: the detail (in the log and
// the "error" key) and `message`, a short text a page can show as it is.
HttpResponse error_response(std::string_view error, std::string_view message = kUnavailableMessage);
HttpResponse not_found();
// A request the server cannot take as asked (a bad site name): 400, not logged as a failure.
HttpResponse bad_request(std::string_view error);

// Request texts as they may go into the log: control characters (a NUL, a
// terminal's escape sequences) written as \xNN, so a request cannot write
// raw bytes onto the terminal of whoever reads the log.
std::string log_safe(std::string_view text);

// The token check: the query's `token`, or an "Authorization: Bearer" header.
// `header_lines` are the raw header lines read (at most the limit).
bool token_presented(std::string_view token, std::string_view query,
                     std::span<const std::string_view> header_lines);
bool token_presented(std::string_view token, std::string_view query,
                     const std::vector<std::string>& header_lines);
// Compares every byte whatever the first difference, so the time taken tells nothing.
bool same_token(std::string_view presented, std::string_view token);

// The blanks of a request head: space, tab, vertical tab, form feed and
// the line's CR and LF. ASCII only: a byte of a UTF-8 character never
// separates the words of a request line or ends a header value.
constexpr bool is_ascii_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}
constexpr std::string_view trim_ascii_blanks(std::string_view s) {
  while (!s.empty() && is_ascii_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_ascii_blank(s.back())) s.remove_suffix(1);
  return s;
}

// The host a Host header names, lower case, without its port; "[::1]" keeps
// its brackets. Empty when the value is not a host[:port].
std::string host_of(std::string_view host_header);
// The Host names this server answers to: the loopback names, the bind text,
// the machine's own names; the connection's local address is added per request.
std::vector<std::string> server_host_names(std::string_view bind);

// Counts the request's label and answers it from the table.
HttpResponse route_request(ServerState& state, const ParsedRequest& request);
// The same when the route can answer without waiting; none otherwise. The
// request is counted here when its route has a quick answer (and marked so).
std::optional<HttpResponse> route_quickly(ServerState& state, ParsedRequest& request);
// The counter label of a path's route ("other" for none).
RouteLabel route_label(const ServerState& state, std::string_view path);
// Whether the request's route runs on the render threads.
bool renders_on_own_threads(const ServerState& state, const ParsedRequest& request);

// The radar site of the built-in page: the one nearest the first home place
// (or the first place); KTLX without places.
std::string dashboard_site(const std::vector<WatchedPlace>& places);
// The built-in dashboard page for that site.
std::string dashboard_page(std::string_view site);

}  // namespace gustline
