#pragma once
// The two routes that reach outside the program's own data: static files of
// the web root, and the guarded proxy to the public weather and map services.

#include <span>
#include <string>
#include <string_view>

#include "app/serve/server.hpp"
#include "base/result.hpp"

namespace gustline {

// Static files: nothing outside the web root is ever opened (names with "..",
// a backslash or a colon are refused; the file is opened beneath the root
// folder with every component resolved inside it, symbolic links that lead
// out refused), only regular files, at most this many bytes.
inline constexpr std::uint64_t kMaxStaticFileBytes = 64ull << 20;
// Files up to this size are answered from memory, head and body in one write;
// larger ones from their descriptor.
inline constexpr std::uint64_t kWholeStaticFileBytes = 48u << 10;
std::string_view static_content_type(std::string_view path);
HttpResponse serve_static_file(const ServerState& state, std::string_view path);

// The proxy's hosts, exactly as the program's own feeds fetch from them.
std::span<const std::string_view> proxy_allowlist();
bool proxy_host_allowed(std::string_view host);
// The served type of an upstream Content-Type header.
std::string_view proxy_content_type(std::optional<std::string_view> header);
// The request's query without its `token` pieces.
std::string forwarded_query(std::string_view query);

inline constexpr std::uint64_t kProxyBodyLimit = 67'108'864;
inline constexpr int kProxyMaxRedirects = 5;
// Up to this many bytes a proxied body stays in memory; beyond, it goes to an
// unnamed temporary file as it arrives, so a proxied answer holds a bounded
// buffer however large it is and however slowly its client reads.
inline constexpr std::size_t kProxyMemoryBytes = 256 * 1024;
struct ProxyBody {
  long status = 200;  // the upstream's
  std::string content_type;
  std::string body;                      // a small body
  std::shared_ptr<const BodyFile> file;  // a larger one
  std::uint64_t size() const { return file ? file->size() : body.size(); }
};
// GET of `url`; redirects are followed only to https addresses of listed
// hosts; bodies over kProxyBodyLimit fail.
base::Result<ProxyBody> proxy_fetch(const base::HttpClient& client, std::string url);
// The options of the proxy's client.
base::HttpClientOptions proxy_client_options();
// "404 Not Found": the status line of an upstream status code.
std::string http_status_text(long code);
// The route: `path` begins with "/proxy/"; the upstream's status is passed on.
HttpResponse serve_proxy(const ServerState& state, std::string_view path, std::string_view query);

}  // namespace gustline
