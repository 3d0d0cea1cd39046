// Process entry. For now: logging, the test seams and --version; the run-mode
// dispatch grows here.

#include <cstdio>
#include <string_view>

#include "app/version.hpp"
#include "base/http.hpp"
#include "base/log.hpp"
#include "base/test_seams.hpp"

int main(int argc, char** argv) {
  base::init_logging_from_env();
  base::install_test_clock_from_env();
  base::set_process_rewrites(base::test_rewrites_from_env());

  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--version" || arg == "-V") {
      std::printf("%.*s\n", static_cast<int>(gustline::version_line().size()), gustline::version_line().data());
      return 0;
    }
  }
  std::fprintf(stderr, "usage: gustline [--version | -V]\n");
  return 2;
}
