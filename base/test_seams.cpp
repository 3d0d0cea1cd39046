/*
 * Turns environment variables into test settings: a table of request rewrites, a shifted clock and
 * a process-wide stall limit. The rewrite variable gates the other two, which change nothing
 * unless it is present; presence is enough, whether or not an entry in it is accepted. A rewrite
 * target must pass the loopback check to enter the table, and malformed values are logged and
 * skipped, not thrown.
 */
#include "base/test_seams.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#include "base/clock.hpp"
#include "base/log.hpp"
#include "base/number_text.hpp"

namespace base {
namespace {

constexpr std::string_view kTarget = "gustline::test";

}  // namespace

// Curl's parser picks out the host, so text before an '@' counts as user info and cannot pass for
// a loopback host. It returns an IPv6 host with its brackets, hence "[::1]" below.
bool is_loopback_http(std::string_view url) {
  const std::string text(url);
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  bool ok = false;
  if (curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    const std::string_view s(scheme), h(host);
    ok = s == "http" && (h == "localhost" || h == "[::1]" || h.starts_with("127."));
    if (ok && h.starts_with("127.")) {
      // 127.x.y.z only: reject names like 127.evil.example.
      int dots = 0;
      for (char c : h) {
        if (c == '.') ++dots;
        else if (c < '0' || c > '9') ok = false;
      }
      ok = ok && dots == 3;
    }
  }
  // A part curl did not give is still null, which curl_free accepts. The views into both strings
  // are out of scope by now.
  curl_free(scheme);
  curl_free(host);
  return ok;
}

std::vector<HttpRewrite> parse_test_rewrites(std::string_view spec) {
  std::vector<HttpRewrite> out;
  while (!spec.empty()) {
    const auto comma = spec.find(',');
    std::string_view entry = spec.substr(0, comma);
    spec = comma == std::string_view::npos ? std::string_view{} : spec.substr(comma + 1);
    if (entry.empty()) continue;
    // The separator is the '=' before the target's scheme, so a source with
    // '=' in its query still parses.
    const auto eq = entry.rfind("=http");
    // At 0 there is no source before the '='. An https target matches too, and the loopback check
    // below then turns it down.
    if (eq == std::string_view::npos || eq == 0) {
      log_warn(kTarget, "ignoring test rewrite '{}': expected FROM=TO", entry);
      continue;
    }
    HttpRewrite r{std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1))};
    if (!is_loopback_http(r.to)) {
      log_warn(kTarget, "ignoring test rewrite '{}': the target must be a loopback http address", entry);
      continue;
    }
    while (r.from.size() > 1 && r.from.back() == '/') r.from.pop_back();
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<HttpRewrite> test_rewrites_from_env() {
  const char* env = std::getenv("GUSTLINE_TEST_REWRITE");
  if (!env) return {};
  log_warn(kTarget, "GUSTLINE_TEST_REWRITE is set: requests are redirected to loopback test servers");
  return parse_test_rewrites(env);
}

bool install_test_clock_from_env() {
  const char* now = std::getenv("GUSTLINE_TEST_NOW");
  if (!now) return false;
  if (!std::getenv("GUSTLINE_TEST_REWRITE")) {
    log_warn(kTarget, "GUSTLINE_TEST_NOW is ignored without GUSTLINE_TEST_REWRITE");
    return false;
  }
  auto t = parse_rfc3339(now);
  if (!t) {
    log_warn(kTarget, "ignoring GUSTLINE_TEST_NOW: {}", t.error());
    return false;
  }
  // A difference, not a fixed instant: asked for 12:00 at a real 15:30, the offset is minus 3.5
  // hours and the clock still advances.
  const auto offset = *t - SystemClock().now();
  set_clock(std::make_shared<SystemClock>(offset));
  log_warn(kTarget, "GUSTLINE_TEST_NOW is set: the clock starts at {}", format_rfc3339(*t));
  return true;
}

void install_test_stall_limit_from_env() {
  const char* text = std::getenv("GUSTLINE_TEST_STALL_MS");
  if (!text || !std::getenv("GUSTLINE_TEST_REWRITE")) return;
  const auto ms = parse_u64(text);
  // Both ends count: 1 and 3600000 are taken, 0 and 3600001 are logged and leave the limit alone.
  if (!ms || *ms == 0 || *ms > 3'600'000) {
    log_warn(kTarget, "ignoring GUSTLINE_TEST_STALL_MS '{}': expected milliseconds from 1 to 3600000", text);
    return;
  }
  set_process_stall_timeout(std::chrono::milliseconds(*ms));
  log_warn(kTarget, "GUSTLINE_TEST_STALL_MS is set: transfers fail after {} ms without progress", *ms);
}

}  // namespace base
