// Plug-ins as users write them: small shell and Python programs that print a
// placefile, fail, talk on standard error, hang or flood their output.

#include "app/tasks/plugin_runner.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "base/fs.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace gustline;
using namespace std::chrono_literals;
namespace ps = dezova::placefile_shape;

class PluginRunner : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  PluginView view{"KTLX",
                  "REF",
                  {-98.5, 34, -96.25, 36.75},
                  base::UtcTime(std::chrono::sys_days{std::chrono::May / 6 / 2024} + 22h + 10min)};

  std::string script(const std::string& name, const std::string& body,
                     const std::string& interpreter = "/bin/sh") {
    const auto path = dir.path() / name;
    std::ofstream(path, std::ios::binary) << "#!" << interpreter << "\n" << body;
    ::chmod(path.c_str(), 0755);
    return path.string();
  }
};

TEST_F(PluginRunner, HandsTheViewOverAndParsesWhatComesBack) {
  const auto cmd = script("view.sh", R"(
printf 'Title: %s|%s|%s|%s|%s|%s\n' "$GUSTLINE_SITE" "$GUSTLINE_BBOX" "$GUSTLINE_TIME" "$GUSTLINE_PRODUCT" "$#" "$2"
echo "Place: 35.2, -97.4, \"${GUSTLINE_SITE-unset}\""
)");
  auto p = run_plugin_command(cmd, {"--site", "two words", "*"}, view);
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->title, "KTLX|-98.5,34,-96.25,36.75|2024-05-06T22:10:00+00:00|REF|3|two words");
  ASSERT_EQ(p->items.size(), 1u);

  // An empty site is passed as an empty variable, not left out; a fraction is written.
  view.site.clear();
  view.time += 500ms;
  p = run_plugin_command(cmd, {}, view);
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->title, "|-98.5,34,-96.25,36.75|2024-05-06T22:10:00.500+00:00|REF|0|");
  EXPECT_EQ(std::get<ps::Icon>(p->items[0].shape).label, "");

  // Inherited variables of the same names are replaced.
  ::setenv("GUSTLINE_PRODUCT", "inherited", 1);
  p = run_plugin_command(cmd, {}, view);
  ::unsetenv("GUSTLINE_PRODUCT");
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->title.ends_with("|REF|0|")) << p->title;
}

TEST_F(PluginRunner, ExitCodesAndTheLastLineOfStandardError) {
  struct Case {
    std::string body, error;
  };
  const std::vector<Case> cases = {
      {"echo 'loading' >&2\necho 'no API key' >&2\nexit 3\n", "exited with exit code: 3: no API key"},
      {"exit 3\n", "exited with exit code: 3: no output on stderr"},
      {"printf 'first\\r\\nsecond\\r\\n' >&2\nexit 1\n", "exited with exit code: 1: second"},
      {"printf 'tail without newline' >&2\nexit 2\n", "exited with exit code: 2: tail without newline"},
      {"kill -9 $$\n", "exited with signal: 9: no output on stderr"},
      {"exit 0\n", "produced no placefile items (0 bytes of output)"},
      {"echo 'Title: nothing to draw'\n", "produced no placefile items (23 bytes of output)"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto cmd = script("exit" + std::to_string(i) + ".sh", cases[i].body);
    auto p = run_plugin_command(cmd, {}, view);
    ASSERT_FALSE(p) << cases[i].body;
    EXPECT_EQ(p.error(), cmd + " " + cases[i].error) << cases[i].body;
  }
}

TEST_F(PluginRunner, ProgramsThatCannotStart) {
  auto p = run_plugin_command((dir.path() / "missing.sh").string(), {}, view);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(),
            "could not run " + (dir.path() / "missing.sh").string() + ": No such file or directory");
  p = run_plugin_command("gustline-no-such-plugin", {}, view);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(), "could not run gustline-no-such-plugin: No such file or directory");
  // The text is one program name, never split or given to a shell.
  p = run_plugin_command("echo Place: 1, 1, x", {}, view);
  ASSERT_FALSE(p);
  EXPECT_TRUE(p.error().starts_with("could not run echo Place: 1, 1, x: ")) << p.error();
  const auto plain = dir.path() / "not-executable.sh";
  std::ofstream(plain) << "#!/bin/sh\necho Place: 1, 1, x\n";
  p = run_plugin_command(plain.string(), {}, view);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(), "could not run " + plain.string() + ": Permission denied");
  // A name is looked up on the search path.
  p = run_plugin_command("sh", {"-c", "echo 'Place: 1, 2, x'"}, view);
  ASSERT_TRUE(p) << p.error();
}

TEST_F(PluginRunner, AHangingPluginEndsWithItsWholeProcessGroup) {
  const auto pid_file = dir.path() / "helper.pid";
  const auto cmd = script(
      "hang.sh", "sleep 600 &\necho $! > " + pid_file.string() + "\necho 'Place: 1, 1, x'\nsleep 600\n");
  const auto start = std::chrono::steady_clock::now();
  auto p = run_plugin_command(cmd, {}, view, PluginLimits{1s});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(), cmd + " did not finish within 1s");
  EXPECT_LT(took, 30s);
  // The helper it started in the background is gone too (or a zombie waiting
  // for whoever adopted it).
  const auto helper = base::read_build_tree_file(pid_file);
  ASSERT_TRUE(helper) << helper.error();
  const pid_t pid = std::stoi(*helper);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    const auto stat = base::read_build_tree_file("/proc/" + std::to_string(pid) + "/stat");
    gone = !stat || stat->find(") Z ") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << "helper " << pid << " still runs";
  if (!gone) ::kill(pid, SIGKILL);
}

TEST_F(PluginRunner, AStopRequestEndsTheRunAtOnce) {
  const auto cmd = script("slow.sh", "sleep 600\n");
  std::stop_source source;
  std::thread stopper([&] {
    std::this_thread::sleep_for(200ms);
    source.request_stop();
  });
  auto p = run_plugin_command(cmd, {}, view, PluginLimits{60s}, source.get_token());
  stopper.join();
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(), cmd + " was stopped");
}

TEST_F(PluginRunner, OutputCapsAndFloodedPipes) {
  // 18 bytes a line: 227 whole lines fit in 4096 bytes, and the cut 228th
  // reads as no point. The program goes on writing into a closed pipe, which
  // ends it with SIGPIPE, so it writes through a shell that ignores that.
  const auto flood =
      script("flood.sh", "trap '' PIPE\nyes 'Place: 35, -97, x' 2>/dev/null | head -c 100000\nexit 0\n");
  auto p = run_plugin_command(flood, {}, view, PluginLimits{10s, 4096, PLUGIN_STDERR_LIMIT});
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->items.size(), 227u);

  // A megabyte on standard error before any output (its cap raised so that
  // all of it is read): both pipes are read together, so the full one does
  // not stall the plug-in while the runner waits for the other.
  const auto chatty = script("chatty.py", R"(
import sys
sys.stderr.write("progress line\n" * 80000)
sys.stderr.flush()
sys.stdout.write("Place: 35, -97, x\n" * 10)
)",
                             "/usr/bin/python3");
  const auto start = std::chrono::steady_clock::now();
  p = run_plugin_command(chatty, {}, view, PluginLimits{8s, PLUGIN_STDOUT_LIMIT, 2u << 20});
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->items.size(), 10u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);

  // A cap that cuts the last character of standard error in two is ours, not
  // the plug-in's: the run reports its exit, not a UTF-8 failure.
  const auto cut = script("cut.py", R"(
import os
try:
    os.write(2, b"a" * 65535 + "\u00e9".encode())
except OSError:
    pass
os._exit(4)
)",
                          "/usr/bin/python3");
  p = run_plugin_command(cut, {}, view);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(), cut + " exited with exit code: 4: " + std::string(65535, 'a'));
  EXPECT_EQ(PLUGIN_STDOUT_LIMIT, 10u << 20);
  EXPECT_EQ(PLUGIN_STDERR_LIMIT, 64u << 10);
  EXPECT_EQ(PluginLimits{}.time, 10s);
}

TEST_F(PluginRunner, LegacyEncodedOutputParsesWhileTheSameBytesOnStandardErrorFail) {
  const auto out = script("latin.sh", "printf 'Title: Caf\\351\\nPlace: 35, -97, \"Caf\\351\"\\n'\n");
  auto p = run_plugin_command(out, {}, view);
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->title, "Caf\xEF\xBF\xBD");
  const auto err = script("latin-err.sh", "printf 'Caf\\351\\n' >&2\necho 'Place: 35, -97, x'\n");
  p = run_plugin_command(err, {}, view);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error(), "stream did not contain valid UTF-8");
}

TEST(PluginEnvironment, Texts) {
  PluginView v{"",
               "CC",
               {-180, -85.5, 0.1, 1e21},
               base::UtcTime(std::chrono::sys_days{std::chrono::January / 1 / 2025})};
  const auto env = plugin_environment(v);
  ASSERT_EQ(env.size(), 4u);
  EXPECT_EQ(env[0], (std::pair<std::string, std::string>{"GUSTLINE_SITE", ""}));
  EXPECT_EQ(env[1].second, "-180,-85.5,0.1,1000000000000000000000");
  EXPECT_EQ(env[2].second, "2025-01-01T00:00:00+00:00");
  EXPECT_EQ(env[3].second, "CC");
  EXPECT_EQ(last_stderr_line(""), "no output on stderr");
  EXPECT_EQ(last_stderr_line("a\nb\n"), "b");
  EXPECT_EQ(last_stderr_line("a\n\n"), "");
}

}  // namespace
