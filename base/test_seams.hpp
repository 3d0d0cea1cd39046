#pragma once
// Environment seams that let end-to-end tests run the executable against
// loopback servers at a fixed time. Honoured only as described; a warning is
// logged whenever they are in force.

#include <string_view>
#include <vector>

#include "base/http.hpp"

namespace base {

// True for http URLs whose host is a loopback address (127.x.y.z, localhost, [::1]).
bool is_loopback_http(std::string_view url);

// Parses GUSTLINE_TEST_REWRITE ("https://host=http://127.0.0.1:PORT[/prefix]",
// comma-separated). Only loopback http targets are taken; other entries are
// logged and skipped.
std::vector<HttpRewrite> parse_test_rewrites(std::string_view spec);

// The rewrite table from the environment (empty when GUSTLINE_TEST_REWRITE is
// unset), with a warning logged when it is set.
std::vector<HttpRewrite> test_rewrites_from_env();

// When GUSTLINE_TEST_NOW (RFC 3339) is set together with GUSTLINE_TEST_REWRITE,
// the process clock starts at that instant and runs on from there. False when
// the clock was left alone.
bool install_test_clock_from_env();

// When GUSTLINE_TEST_STALL_MS (a whole number of milliseconds) is set together
// with GUSTLINE_TEST_REWRITE, every client's stall limit is that instead of
// its own, so a window case sees a stalled download end without waiting 30 s.
void install_test_stall_limit_from_env();

}  // namespace base
