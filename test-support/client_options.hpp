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

}  // namespace test_support
