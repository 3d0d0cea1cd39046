// Process entry: logging, the crash hook and the test seams, then exactly one
// run mode chosen from the command line.

#include <cstdlib>

#include "app/crash/crash_hook.hpp"
#include "app/main/modes.hpp"
#include "app/main/options.hpp"
#include "base/http.hpp"
#include "base/log.hpp"
#include "base/test_seams.hpp"

int main(int argc, char** argv) {
  base::init_logging_from_env();
  gustline::install_crash_hook();
  base::install_test_clock_from_env();
  base::set_process_rewrites(base::test_rewrites_from_env());
  base::set_process_loopback_only(std::getenv("GUSTLINE_TEST_REWRITE") != nullptr);
  base::install_test_stall_limit_from_env();

  const gustline::ArgList args = gustline::collect_args(argc, argv);
  gustline::set_process_args(args);
  return gustline::run_command(gustline::read_command_to_run(args));
}
