// Modes whose subsystems are not part of this build yet. Each answers that it
// is not available; a definition goes away when the real one lands.

#include <string>

#include "app/headless/jobs.hpp"
#include "app/main/modes.hpp"

namespace gustline {
namespace {

base::Status unavailable() {
  return base::fail(std::string(kNotInThisBuild));
}

}  // namespace

base::Status serve_without_window(const cmd::Serve&) {
  return unavailable();
}

}  // namespace gustline
