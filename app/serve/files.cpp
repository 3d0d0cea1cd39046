/*
 * Turns a request path into an answer, either from a file below the web root or from an https
 * fetch of a listed host. serve_static_file checks the name raw and decoded, opens it through
 * open_beneath, and sends small files from memory and larger ones from their descriptor.
 * serve_proxy takes the host out of the path, checks it against the list and hands the address to
 * proxy_fetch, which repeats that check on each redirect and collects the body in a ProxySpill.
 * Refusals of both routes pass through log_refusal, so a flood of them cannot fill the log.
 */
#include "app/serve/files.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <fmt/core.h>

#include "app/serve/routes.hpp"
#include "base/http_stream.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

// Names are compared whole and byte for byte: a subdomain, a port or a different letter case makes
// another name. "api.weather.gov" is listed, so "api.weather.gov:443" is still refused.
constexpr std::string_view kAllowlist[] = {
    "unidata-nexrad-level2.s3.amazonaws.com",
    "unidata-nexrad-level2-chunks.s3.amazonaws.com",
    "unidata-nexrad-level3.s3.amazonaws.com",
    "noaa-mrms-pds.s3.amazonaws.com",
    "noaa-hrrr-bdp-pds.s3.amazonaws.com",
    "noaa-rap-pds.s3.amazonaws.com",
    "noaa-nam-pds.s3.amazonaws.com",
    "noaa-nbm-grib2-pds.s3.amazonaws.com",
    "noaa-goes19.s3.amazonaws.com",
    "noaa-goes18.s3.amazonaws.com",
    "noaa-gfs-bdp-pds.s3.amazonaws.com",
    "data.ecmwf.int",
    "mrms.ncep.noaa.gov",
    "www.nohrsc.noaa.gov",
    "api.weather.gov",
    "tgftp.nws.noaa.gov",
    "mapservices.weather.noaa.gov",
    "www.spc.noaa.gov",
    "www.nhc.noaa.gov",
    "www.ndbc.noaa.gov",
    "api.water.noaa.gov",
    "aviationweather.gov",
    "tfr.faa.gov",
    "services.dat.noaa.gov",
    "apps.dat.noaa.gov",
    "mesonet.agron.iastate.edu",
    "weather.uwyo.edu",
    "mping.ou.edu",
    "www.spotternetwork.org",
    "api.open-meteo.com",
    "gibs.earthdata.nasa.gov",
    "api.mapbox.com",
    "api.maptiler.com",
    "a.basemaps.cartocdn.com",
    "basemap.nationalmap.gov",
    "server.arcgisonline.com",
    "services9.arcgis.com",
    "tiles.openfreemap.org",
    "tile.openstreetmap.org",
    "a.tile.openstreetmap.fr",
    "a.tile-cyclosm.openstreetmap.fr",
    "a.tile.opentopomap.org",
    "weathercams.faa.gov",
    "images.wcams-static.faa.gov",
    "cwwp2.dot.ca.gov",
};
// Adding or removing a host fails to compile until this count is changed too, so the list cannot
// change unnoticed.
static_assert(std::size(kAllowlist) == 45);

// Refusals are logged a few per interval, the rest counted.
void log_refusal(base::RefusalLog* log, std::string_view kind, const std::function<void()>& write) {
  // Without a log to ration them, every refusal is written. Otherwise the count of those held back
  // goes out first, ahead of the refusal that is admitted now. The message is built inside
  // `write`, so a refusal that is not logged costs no formatting.
  if (!log) return write();
  const base::RefusalLog::Verdict v = log->admit();
  if (v.held_back) base::log_warn(kServeTarget, "{}: {} more not logged", kind, *v.held_back);
  if (v.write) write();
}

// The client gets the same 404 as for a missing file; only the log tells the two apart. The path
// comes from the request, so it goes through log_safe before it is written.
HttpResponse refused_path(const ServerState& state, std::string_view path) {
  log_refusal(state.traversal_refusals.get(), "refused traversal attempts",
              [&] { base::log_warn(kServeTarget, "refused traversal attempt: {}", log_safe(path)); });
  return not_found();
}

// What no file name under the web root may hold: a step up, a backslash or
// colon (a drive or stream on some systems), a NUL.
bool unservable_path(std::string_view rest) {
  // ".." is looked for anywhere, not just as a whole component, so a harmless name such as
  // "notes..txt" is refused as well.
  return rest.find("..") != std::string_view::npos || rest.find('\\') != std::string_view::npos ||
         rest.find(':') != std::string_view::npos || rest.find('\0') != std::string_view::npos;
}

// The value 0 to 15 of a hex digit in either case, or -1, which percent_decoded uses to tell a
// real escape from a plain '%'.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX sequences decoded; a '%' not followed by two hex digits stays as it is.
std::string percent_decoded(std::string_view s) {
  // One pass only: "%252e" becomes "%2e" and is not decoded again. serve_static_file relies on
  // this, since the text it checks after decoding is the very name it opens.
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The bound keeps both digits inside the text, so a trailing "%4" is copied as it stands. For
    // "%41", hi is 4 and lo is 1, giving 65, 'A', and the index skips the two digits.
    const int hi = s[i] == '%' && i + 2 < s.size() ? hex_digit(s[i + 1]) : -1;
    const int lo = hi >= 0 ? hex_digit(s[i + 2]) : -1;
    if (lo >= 0) {
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The file opened beneath the root folder: every component, symbolic links
// included, must resolve inside it. Kernels without openat2 get the same rule
// from a check of the resolved path.
int open_beneath(const std::filesystem::path& root, const std::string& rel, bool& escaped) {
  // Returns a descriptor the caller must own, or -1. `escaped` is set only when the name led out
  // of the root, which lets the caller log that case and treat other failures as a plain missing
  // file.
  escaped = false;
  const int dir = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  open_how how{};
  // Opening a FIFO for reading would block until a writer came; O_NONBLOCK returns at once, and
  // the caller then rejects whatever is not a regular file. O_NOCTTY keeps a terminal device from
  // becoming the controlling terminal.
  how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  int fd = static_cast<int>(::syscall(SYS_openat2, dir, rel.c_str(), &how, sizeof how));
  // Saved before the close below, which may overwrite errno.
  const int err = errno;
  ::close(dir);
  if (fd >= 0) return fd;
  // The kernel reports EXDEV when resolution under RESOLVE_BENEATH would leave the folder, through
  // a symbolic link for example. Only ENOSYS, a kernel without the call, goes on to the check by
  // path.
  if (err == EXDEV) {
    escaped = true;
    return -1;
  }
  if (err != ENOSYS) return -1;
  std::error_code ec;
  const auto base = std::filesystem::canonical(root, ec);
  if (ec) return -1;
  const auto target = std::filesystem::canonical(root / rel, ec);
  if (ec) return -1;
  // Compared component by component, not as text: with the root "/srv/www", the target
  // "/srv/www2/a" differs at the third name and counts as escaped, although the strings share a
  // prefix. Reaching the end of `base` means the target lies inside.
  const auto [b, t] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
  if (b != base.end()) {
    escaped = true;
    return -1;
  }
  return ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

// Bytes from 0x80 up fail whether char is signed or not: they are either negative or above 0x7e.
bool is_visible_ascii_or_tab(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7f); });
}

}  // namespace

// Only the last component's last extension counts: "app.js.map" is looked up as "map" and falls to
// the generic type. A name that begins with its only dot, such as ".html", has no extension here.
// The comparison is case-sensitive.
std::string_view static_content_type(std::string_view path) {
  const std::string_view name =
      path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
  const std::string_view ext = name.substr(dot + 1);
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"wasm", "application/wasm"},
      {"webmanifest", "application/manifest+json"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},
  };
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  return "application/octet-stream";
}

HttpResponse serve_static_file(const ServerState& state, std::string_view path) {
  if (!state.web_root) return not_found();
  std::string_view raw = path;
  while (raw.starts_with('/')) raw.remove_prefix(1);
  // Checked as sent and again once decoded: "%2e%2e" is as much a step up
  // as "..", and a decoded name must pass the same rules.
  if (unservable_path(raw)) return refused_path(state, path);
  const std::string decoded = percent_decoded(raw);
  std::string_view rest = decoded;
  while (rest.starts_with('/')) rest.remove_prefix(1);
  if (unservable_path(rest)) return refused_path(state, path);
  // Nothing is left for a path of slashes alone, and no index page is substituted here.
  if (rest.empty()) return not_found();
  bool escaped = false;
  const int fd = open_beneath(*state.web_root, std::string(rest), escaped);
  if (fd < 0) return escaped ? refused_path(state, path) : not_found();
  // The answer sends the file from its descriptor as the client reads it.
  auto file = std::make_shared<BodyFile>(fd, 0);
  // From here the descriptor belongs to the BodyFile made above, which is why the early returns do
  // not close it. Checking the open descriptor instead of the name means the type and size are
  // those of the file that will be sent. Directories open without error and are turned away here.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > kMaxStaticFileBytes)
    return not_found();
  // The descriptor was opened without waiting only so that a FIFO could not
  // hold the handler; a regular file is read as usual.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // The BodyFile was created with size 0, before the size was known, so it must be set before the
  // file is handed to the answer.
  file->set_size(size);
  const std::string_view type = static_content_type(rest);
  HttpResponse r{"200 OK", std::string(type), {}, nullptr, nullptr};
  // The answer is built whole once: the event loop that asked keeps it
  // (head and body of a small file in one buffer, so one write sends both;
  // a larger one's head beside its open descriptor).
  r.reusable = true;
  // The limit is inclusive: 49,152 bytes are still read into memory. An empty file skips the loop
  // and is answered with an empty body.
  if (size <= kWholeStaticFileBytes) {
    std::string body(size, '\0');
    std::size_t got = 0;
    while (got < size) {
      // pread may return fewer bytes than asked, so the loop goes on from `got`. A zero means the
      // file ended before the size fstat gave, and leaves the loop with `got` short.
      const ssize_t n = ::pread(fd, body.data() + got, size - got, static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // A file cut short while it was read is answered next time, whole.
    if (got != size) return not_found();
    r.prepared = prepare_answer("200 OK", type, body);
    return r;
  }
  r.prepared = prepare_file_head("200 OK", type, size);
  r.file = std::move(file);
  return r;
}

std::span<const std::string_view> proxy_allowlist() {
  return kAllowlist;
}

bool proxy_host_allowed(std::string_view host) {
  return std::find(std::begin(kAllowlist), std::end(kAllowlist), host) != std::end(kAllowlist);
}

// The upstream's header is never passed through; the answer is one of the literals below, so the
// returned view does not depend on the header's lifetime. Parameters are cut first:
// "application/json; charset=utf-8" is matched as "application/json". HTML is served as plain
// text, so a browser shows its markup instead of running it as a page of this server.
std::string_view proxy_content_type(std::optional<std::string_view> header) {
  if (!header || !is_visible_ascii_or_tab(*header)) return "application/octet-stream";
  std::string_view media = header->substr(0, header->find(';'));
  while (!media.empty() && (media.front() == ' ' || media.front() == '\t')) media.remove_prefix(1);
  while (!media.empty() && (media.back() == ' ' || media.back() == '\t')) media.remove_suffix(1);
  if (media == "application/json" || media == "application/geo+json") return "application/json";
  if (media == "application/xml" || media == "text/xml") return "application/xml";
  if (media == "text/html" || media == "text/plain") return "text/plain; charset=utf-8";
  if (media == "image/png") return "image/png";
  if (media == "image/jpeg") return "image/jpeg";
  if (media == "image/webp") return "image/webp";
  if (media == "application/x-protobuf" || media == "application/vnd.mapbox-vector-tile")
    return "application/x-protobuf";
  return "application/octet-stream";
}

// "token=abc&x=1&y=2" gives "x=1&y=2". The name is compared whole, so "tokens=1" stays, while a
// bare "token" goes. Other pieces keep their order and their encoding.
std::string forwarded_query(std::string_view query) {
  std::string out;
  for (std::size_t start = 0; start <= query.size();) {
    const std::size_t amp = std::min(query.find('&', start), query.size());
    const std::string_view piece = query.substr(start, amp - start);
    if (piece.substr(0, piece.find('=')) != "token") {
      if (!out.empty()) out += '&';
      out += piece;
    }
    // Steps past the '&'. After the last piece this is size + 1, which ends the loop; the `<=` in
    // its condition lets an empty piece after a trailing '&' be seen.
    start = amp + 1;
  }
  return out;
}

// The zero for redirects must stay: a client that followed them itself would reach hosts
// proxy_fetch never got to check.
base::HttpClientOptions proxy_client_options() {
  base::HttpClientOptions o;
  o.max_redirects = 0;  // followed by proxy_fetch, each hop checked against the list
  o.max_body_bytes = kProxyBodyLimit;
  o.connect_timeout = std::chrono::milliseconds(10'000);
  o.timeout = std::chrono::milliseconds(60'000);
  return o;
}

namespace {

// "https://host/..." → host; anything else → empty.
std::string_view https_host(std::string_view url) {
  // The result keeps a port or a user part, as in "host:8443", so such an address fails the exact
  // match against the list. An empty result matches no entry either, which is how a redirect to
  // plain http is refused.
  if (!url.starts_with("https://")) return {};
  url.remove_prefix(8);
  return url.substr(0, url.find_first_of("/?#"));
}

// A redirect's target against the address it came from.
std::string resolve_location(std::string_view from, std::string_view location) {
  if (location.find("://") != std::string_view::npos) return std::string(location);
  if (location.starts_with("//")) return "https:" + std::string(location);
  const std::size_t host_end = from.find('/', 8);
  const std::string origin(from.substr(0, host_end));
  if (location.starts_with('/')) return origin + std::string(location);
  std::string_view dir = host_end == std::string_view::npos ? std::string_view("/") : from.substr(host_end);
  dir = dir.substr(0, dir.find_first_of("?#"));
  dir = dir.substr(0, dir.rfind('/') + 1);
  return origin + std::string(dir) + std::string(location);
}

}  // namespace

namespace {

// A body as it arrives: in memory while small, then in an unnamed file.
class ProxySpill {
 public:
  // Closes the file only while this object still owns it: after into() the descriptor is -1. A
  // body abandoned by a failure or a redirect is released here.
  ~ProxySpill() {
    if (fd_ >= 0) ::close(fd_);
  }
  std::uint64_t size() const { return size_; }
  base::Status add(std::string_view piece) {
    size_ += piece.size();
    // Exactly 262,144 bytes still fit in memory. Once the file is open, every later piece goes
    // there, however small, so the body is never split between the two.
    if (fd_ < 0 && memory_.size() + piece.size() <= kProxyMemoryBytes) {
      memory_ += piece;
      return {};
    }
    if (fd_ < 0) {
      if (auto s = open_file(); !s) return s;
      // The bytes held so far must be written before the new piece to keep the body in order.
      // Swapping with an empty string then frees the buffer, where clear() would normally keep its
      // capacity.
      if (auto s = write_all(memory_); !s) return s;
      std::string().swap(memory_);
    }
    return write_all(piece);
  }
  void into(ProxyBody& out) {
    if (fd_ >= 0) {
      out.file = std::make_shared<BodyFile>(fd_, size_);
      // Ownership has passed to the BodyFile; without this the destructor would close the
      // descriptor the answer is about to read from.
      fd_ = -1;
    } else {
      out.body = std::move(memory_);
    }
  }

 private:
  base::Status open_file() {
    const std::string dir = std::filesystem::temp_directory_path().string();
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      // A file system without unnamed files: a named one, unlinked at once.
      std::string name = dir + "/gustline-proxy-XXXXXX";
      fd_ = ::mkostemp(name.data(), O_CLOEXEC);
      // The open descriptor keeps the unlinked file alive, and its space is freed once the last
      // descriptor is closed, even if the process dies.
      if (fd_ >= 0) ::unlink(name.c_str());
    }
    if (fd_ < 0) return base::fail(fmt::format("no temporary file for the body: {}", std::strerror(errno)));
    return {};
  }
  base::Status write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      // write may take only part of the bytes; the rest is tried again, as is a call interrupted
      // by a signal.
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return base::fail(fmt::format("cannot keep the body: {}", std::strerror(errno)));
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
  }
  std::string memory_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace

// Only redirect targets are checked against the list here; the host of the first `url` must have
// been checked by the caller, as serve_proxy does. An upstream error status is a successful fetch;
// failures are those of the transfer, the size limit, the temporary file or a redirect.
base::Result<ProxyBody> proxy_fetch(const base::HttpClient& client, std::string url) {
  for (int hop = 0;; ++hop) {
    // New for each hop, so the body of a redirect is dropped and does not count toward the next
    // one's size.
    ProxySpill spill;
    std::string stopped;
    base::HttpStreamHooks hooks;
    hooks.on_body = [&](long, std::string_view piece) {
      // Tested before the piece is stored, so nothing beyond the limit is ever kept. A body of
      // exactly 67,108,864 bytes passes.
      if (spill.size() + piece.size() > kProxyBodyLimit) {
        stopped = fmt::format("response over {} bytes", kProxyBodyLimit);
        return false;
      }
      if (auto s = spill.add(piece); !s) {
        stopped = s.error();
        return false;
      }
      return true;
    };
    base::HttpRequest request;
    request.url = url;
    auto r = base::send_streamed(client, request, hooks);
    if (!r) return base::fail(r.error());
    // The hook can only return false, so its reason waits in `stopped`. It must be looked at
    // before the status, or a body cut off midway could be passed on as complete.
    if (!stopped.empty()) return base::fail(stopped);
    // A 3xx without a Location, such as a 304, is not followed and goes to the client as an
    // ordinary answer.
    if (r->status >= 300 && r->status < 400 && r->header("location")) {
      const std::string next = resolve_location(url, *r->header("location"));
      // A redirect may lead anywhere; the proxy goes only where it would go itself.
      if (!proxy_host_allowed(https_host(next)))
        return base::fail(fmt::format("redirect to a host that is not proxied ({})", https_host(next)));
      // hop counts from 0, so five redirects are followed with six requests in all, and a sixth
      // redirect fails.
      if (hop >= kProxyMaxRedirects) return base::fail("too many redirects");
      url = next;
      continue;
    }
    ProxyBody out;
    out.status = r->status;
    out.content_type = std::string(proxy_content_type(r->header("content-type")));
    spill.into(out);
    return out;
  }
}

// Codes outside the table get a general phrase, for instance "418 Client Error" or "599 Server
// Error". Those below 200 or from 600 up cannot stand as a final status and become a 502.
std::string http_status_text(long code) {
  static constexpr std::pair<long, std::string_view> kReasons[] = {
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {206, "Partial Content"},
      {300, "Multiple Choices"},
      {304, "Not Modified"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {413, "Content Too Large"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {422, "Unprocessable Content"},
      {429, "Too Many Requests"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
  };
  for (const auto& [c, reason] : kReasons)
    if (c == code) return fmt::format("{} {}", c, reason);
  // An unusual code keeps its class: the client still reads success or failure.
  if (code >= 200 && code < 600)
    return fmt::format("{} {}", code, code < 300 ? "OK" : code < 500 ? "Client Error" : "Server Error");
  return "502 Bad Gateway";
}

HttpResponse serve_proxy(const ServerState& state, std::string_view path, std::string_view query) {
  const std::string_view rest = path.substr(std::string_view("/proxy/").size());
  const std::size_t slash = rest.find('/');
  std::string_view reason;
  if (slash == std::string_view::npos)
    reason = "no path after host";
  else if (!proxy_host_allowed(rest.substr(0, slash)))
    reason = "host not in allowlist";
  // The log gets the exact reason, while the client sees the same 403 for both cases.
  if (!reason.empty()) {
    log_refusal(state.proxy_refusals.get(), "proxy refusals",
                [&] { base::log_warn(kServeTarget, "proxy refused {}: {}", log_safe(path), reason); });
    return error_answer("403 Forbidden", "host not proxyable");
  }
  std::string url =
      "https://" + std::string(rest.substr(0, slash)) + "/" + std::string(rest.substr(slash + 1));
  // Dropping the `token` pieces keeps them from reaching the upstream host. If nothing else was in
  // the query, no '?' is added.
  const std::string forwarded = forwarded_query(query);
  if (!forwarded.empty()) url += "?" + forwarded;
  auto fetched = proxy_fetch(*state.proxy_client, url);
  // The client learns only that the fetch failed; the detail, which may hold text from upstream,
  // goes to the log through log_safe.
  if (!fetched) {
    base::log_warn(kServeTarget, "proxy fetch of {} failed: {}", log_safe(url), log_safe(fetched.error()));
    return error_answer("502 Bad Gateway", "upstream fetch failed");
  }
  HttpResponse r{http_status_text(fetched->status), std::move(fetched->content_type),
                 std::move(fetched->body), std::move(fetched->file), nullptr};
  return r;
}

}  // namespace gustline
