/*
 * Starts the built gustline executable through a shell and checks its exit status and output for a
 * version request and for an unknown argument.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "test-support/data.hpp"

namespace {

struct Run {
  int status;
  std::string out;
};

// Runs the built executable; the arguments are fixed literals of these tests.
Run run_gustline(const std::string& args) {
  // Stderr joins stdout, so the tests find the usage text on whichever stream it was printed.
  const std::string cmd = (test_support::binary_dir() / "gustline").string() + " " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 256> buf;
  while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
  const int st = ::pclose(p);
  // A process ended by a signal gives -1, which matches neither of the statuses the tests expect.
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

TEST(Executable, VersionIsFoundAnywhereInTheArguments) {
  for (const char* args : {"--version", "-V", "--serve --version", "x -V y"}) {
    auto r = run_gustline(args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.out, "gustline 0.12.0-beta.1\n") << args;
  }
}

TEST(Executable, AnythingElseIsAUsageError) {
  auto r = run_gustline("--bogus");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("usage: gustline"), std::string::npos) << r.out;
}

}  // namespace
