#pragma once
// HTTP client settings for tests: the default client with a rewrite table
// that sends services to loopback fixture servers.

#include <string>
#include <vector>

#include "base/http.hpp"

namespace test_support {

inline base::HttpClientOptions rewritten_client_options(std::vector<base::HttpRewrite> rewrites,
                                                        std::string user_agent = {}) {
  base::HttpClientOptions o;
  o.rewrites = std::move(rewrites);
  o.user_agent = std::move(user_agent);
  return o;
}

// For its lifetime no client of the process reaches anything but loopback: a
// request that no rewrite sent to a fixture fails at once. Tests of the window
// record use it, since the record starts its standing feed fetches itself.
struct LoopbackOnly {
  LoopbackOnly() { base::set_process_loopback_only(true); }
  ~LoopbackOnly() { base::set_process_loopback_only(false); }
  LoopbackOnly(const LoopbackOnly&) = delete;
  LoopbackOnly& operator=(const LoopbackOnly&) = delete;
};

}  // namespace test_support
