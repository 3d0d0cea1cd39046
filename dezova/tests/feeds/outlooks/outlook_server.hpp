/*
 * Points a real HTTP client at a loopback server by rewriting the addresses of four services, and
 * supplies stored documents and fixed answers for its routes. The server must be running before
 * the client is made, since its address is copied into the client's options.
 */
#pragma once
// The services of the outlook feeds played by one loopback fixture server.

#include <string>

#include "base/http.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/fixture_files.hpp"
#include "test-support/http_server.hpp"

namespace outlook_test {

inline std::string outlook_doc(const std::string& name) {
  return test_support::fixture_text("outlooks/" + name);
}

inline base::HttpClient outlook_client(const test_support::FixtureServer& server) {
  base::HttpClientOptions o;
  for (auto service : {dezova::service::kSpc, dezova::service::kNoaaMapServices, dezova::service::kMrms,
                       dezova::service::kNwsApi})
    o.rewrites.push_back({std::string(service), server.base_url()});
  return base::HttpClient(o);
}

// Captures by value, so the handler can outlive the arguments and gives the same answer to each
// request.
inline test_support::FixtureHandler outlook_answer(int status, std::string body,
                                                   std::string type = "text/html") {
  return [=](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{status, {{"Content-Type", type}}, body};
  };
}

}  // namespace outlook_test
