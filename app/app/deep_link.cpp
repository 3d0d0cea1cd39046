/*
 * Puts a link into the process environment, replacing any value already there.
 */
#include "app/app/deep_link.hpp"

#include <cstdlib>
#include <string>

namespace gustline {

void set_goto_env(std::string_view link) {
  ::setenv("GUSTLINE_GOTO", std::string(link).c_str(), 1);
}

}  // namespace gustline
