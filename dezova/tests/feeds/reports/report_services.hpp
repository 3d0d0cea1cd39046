#pragma once
// The mesonet, the prediction centre and the weather service API played by
// one loopback server for the report, verification and database tests.

#include <string>

#include "base/http.hpp"
#include "dezova/feeds/feed.hpp"
#include "test-support/data.hpp"
#include "test-support/http_server.hpp"

namespace report_test {

inline std::string fixture(const std::string& name) {
  return test_support::source_fixture("dezova/tests/fixtures/" + name);
}

inline test_support::FixtureResponse answer(int status, std::string body,
                                            std::string type = "application/json") {
  return test_support::FixtureResponse{status, {{"Content-Type", std::move(type)}}, std::move(body)};
}

struct Services {
  test_support::FixtureServer server;
  base::HttpClient client{[this] {
    base::HttpClientOptions o;
    o.user_agent = "gustline-shared";
    for (auto host : {dezova::service::kIem, dezova::service::kSpc, dezova::service::kNwsApi})
      o.rewrites.push_back({std::string(host), server.base_url()});
    return o;
  }()};
  void serve(const std::string& path, int status, std::string body, std::string type = "application/json") {
    server.route("GET", path,
                 [=](const test_support::FixtureRequest&) { return answer(status, body, type); });
  }
};

}  // namespace report_test
