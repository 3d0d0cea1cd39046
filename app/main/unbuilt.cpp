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

base::Status run_headless_overlay(const std::string&) {
  return unavailable();
}
base::Status run_headless_aviation() {
  return unavailable();
}
base::Status run_headless_gauges(const std::string&) {
  return unavailable();
}
base::Status run_headless_global(const std::string&, const std::string&, const std::string&) {
  return unavailable();
}
base::Status run_headless_indices(double, double) {
  return unavailable();
}
base::Status run_headless_reports(const std::optional<std::pair<std::string, std::string>>&) {
  return unavailable();
}
base::Status run_headless_verify(const std::string&, const std::string&, const std::string&) {
  return unavailable();
}
base::Status run_headless_afd(const std::string&) {
  return unavailable();
}
base::Status run_headless_climatology(double, double) {
  return unavailable();
}
base::Status run_headless_env(const std::string&, const std::string&) {
  return unavailable();
}
base::Status run_headless_metar(const std::string&) {
  return unavailable();
}
base::Status run_headless_rules(const std::string&) {
  return unavailable();
}

base::Status report_status(StatusMode, const std::optional<std::string>&) {
  return unavailable();
}
base::Status serve_without_window(const cmd::Serve&) {
  return unavailable();
}

}  // namespace gustline
