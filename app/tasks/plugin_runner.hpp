#pragma once
// Plug-ins: any command that prints a placefile on its standard output. The
// runner starts the configured program with an argument vector (no shell, the
// text never split), hands it the view in four environment variables, reads
// its output under a time limit and output caps, and parses the placefile.
//
// Which plug-ins may run at all is settled before this: those that arrive in
// a synced copy or an imported bundle wait for the user's confirmation on
// this machine (app/settings/foreign_copy.hpp).

#include <array>
#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "base/rfc3339.hpp"
#include "dezova/features/placefile.hpp"

namespace gustline {

struct PluginView {
  std::string site;                // the active pane's radar site; may be empty
  std::string product;             // "REF", "VEL", "SW", "ZDR", "PHI", "KDP" or "CC"
  std::array<double, 4> bounds{};  // west, south, east, north in degrees
  base::UtcTime time{};            // the scan on show, or now
};

inline constexpr std::chrono::seconds PLUGIN_TIME_LIMIT{10};
inline constexpr std::size_t PLUGIN_STDOUT_LIMIT = 10485760;
inline constexpr std::size_t PLUGIN_STDERR_LIMIT = 65536;

struct PluginLimits {
  std::chrono::milliseconds time = PLUGIN_TIME_LIMIT;
  std::size_t output = PLUGIN_STDOUT_LIMIT;
  std::size_t error = PLUGIN_STDERR_LIMIT;
};

// GUSTLINE_SITE, GUSTLINE_BBOX ("-98.5,34,-96.25,36.75"), GUSTLINE_TIME
// (RFC 3339 with +00:00, a fraction only when there is one) and GUSTLINE_PRODUCT.
std::vector<std::pair<std::string, std::string>> plugin_environment(const PluginView& view);

// The last line of a diagnostic stream ("\r\n" and a final "\n" allowed), or
// "no output on stderr" when it is empty.
std::string last_stderr_line(std::string_view error);

// Runs one plug-in and parses what it printed. Errors: "could not run CMD:
// ...", "CMD did not finish within 10s", "stream did not contain valid
// UTF-8" (standard error), "CMD exited with exit code: N: LAST LINE", "CMD
// produced no placefile items (N bytes of output)", "CMD was stopped". Blocks
// until the run ends; run it on the runtime. A stop request ends it at once.
base::Result<dezova::Placefile> run_plugin_command(const std::string& command,
                                                   const std::vector<std::string>& args,
                                                   const PluginView& view, const PluginLimits& limits = {},
                                                   std::stop_token stop = {});

}  // namespace gustline
