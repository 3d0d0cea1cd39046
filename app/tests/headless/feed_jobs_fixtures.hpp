#pragma once
// What the feed jobs' end-to-end tests share: the fixture documents of the
// feed tests, the executable run at a fixed time with services rewritten to
// loopback servers, and the lines of its output.

#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "test-support/data.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace feed_jobs {

// A document of the feed tests' fixtures (dezova/tests/fixtures).
inline std::string fixture(const std::string& name) {
  return test_support::source_fixture("dezova/tests/fixtures/" + name);
}

using test_support::lines_of;

inline std::string last_line(const std::string& text) {
  const auto lines = lines_of(text);
  return lines.empty() ? std::string() : lines.back();
}

// Runs gustline at `now` with each (service base address, server) pair rewritten.
inline test_support::ProgramResult run_job(
    const std::vector<std::string>& args, const std::string& now,
    const std::vector<std::pair<std::string, const test_support::FixtureServer*>>& services) {
  test_support::TempDir dir;
  std::string rewrite;
  for (const auto& [from, server] : services)
    rewrite += fmt::format("{}{}={}", rewrite.empty() ? "" : ",", from, server->base_url());
  return test_support::run_gustline(args, dir.path(),
                                    {{"GUSTLINE_TEST_NOW", now}, {"GUSTLINE_TEST_REWRITE", rewrite}});
}

}  // namespace feed_jobs
