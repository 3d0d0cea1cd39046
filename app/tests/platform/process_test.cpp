/*
 * Drives run_process with real /bin/sh children to pin down which result wins when the child
 * leaves its input unread: a failing exit or a signal hides the broken write, while a clean exit
 * lets it surface as the error. The last test covers a child that reads its whole input and a
 * program that is not found.
 */
#include "app/platform/process.hpp"

#include <gtest/gtest.h>

namespace gustline {
namespace {

// More than any pipe holds, so a child that never reads makes our write fail.
const std::string kLargeInput(4u << 20, 'x');

TEST(RunProcess, AChildThatFailsUnreadIsReportedByItsExit) {
  const auto r = run_process("/bin/sh", {"-c", "exit 3"}, {.input = kLargeInput});
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_EQ(describe_exit(*r), "exit code: 3");

  // `$$` is the shell's own pid, so the child ends by a signal and not by an exit code.
  const auto killed = run_process("/bin/sh", {"-c", "kill -9 $$"}, {.input = kLargeInput});
  ASSERT_TRUE(killed) << killed.error().text;
  EXPECT_EQ(killed->signal, 9);
}

TEST(RunProcess, AChildThatSucceedsUnreadIsAnError) {
  const auto r = run_process("/bin/sh", {"-c", "exit 0"}, {.input = kLargeInput});
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().not_found);
  EXPECT_EQ(r.error().text, "Broken pipe");
}

TEST(RunProcess, InputAndOutputPassThroughWhole) {
  const auto r = run_process("/bin/sh", {"-c", "wc -c"}, {.input = kLargeInput, .capture_output = true});
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(std::stoul(r->output), kLargeInput.size());

  const auto missing = run_process("gustline-no-such-program", {}, {.input = "x"});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().not_found);
}

}  // namespace
}  // namespace gustline
