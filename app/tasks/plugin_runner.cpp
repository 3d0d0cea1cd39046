/*
 * Turns one run of a command into a placefile, judging the run in a fixed order. A failed start, a
 * stop and a timeout are answered first, then the encoding of the error stream, then the exit
 * status; the output is parsed only after all of these pass. A placefile without items is an error
 * as well.
 */
#include "app/tasks/plugin_runner.hpp"

#include <fmt/core.h>

#include "app/platform/process.hpp"
#include "base/number_text.hpp"
#include "base/utf8.hpp"

namespace gustline {
namespace {

// A cap can cut the last character of a stream in two; that is our doing,
// not the plug-in's, so the cut-off tail is left out of the check.
std::string_view without_cut_character(std::string_view s) {
  // Three steps back are enough, since a cut character keeps at most three of its four bytes. For
  // "ab" followed by E2 82 the walk stops at E2, which needs 3 bytes and has 2, so "ab" is
  // returned; with E2 82 AC nothing is cut.
  std::size_t start = s.size();
  for (int back = 0; back < 3 && start > 0; ++back) {
    const auto c = static_cast<unsigned char>(s[start - 1]);
    --start;
    if ((c & 0xC0) != 0x80) break;  // a lead byte (or ASCII)
  }
  // Only an empty input leaves `start` at the end; reading s[start] would then be out of range.
  if (start >= s.size()) return s;
  const auto lead = static_cast<unsigned char>(s[start]);
  const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return s.size() - start < need ? s.substr(0, start) : s;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> plugin_environment(const PluginView& view) {
  std::string time = base::format_rfc3339_precise(view.time);
  if (time.ends_with('Z')) time.replace(time.size() - 1, 1, "+00:00");
  const auto& b = view.bounds;
  return {{"GUSTLINE_SITE", view.site},
          {"GUSTLINE_BBOX", fmt::format("{},{},{},{}", base::plain_number(b[0]), base::plain_number(b[1]),
                                        base::plain_number(b[2]), base::plain_number(b[3]))},
          {"GUSTLINE_TIME", std::move(time)},
          {"GUSTLINE_PRODUCT", view.product}};
}

std::string last_stderr_line(std::string_view error) {
  if (error.empty()) return "no output on stderr";
  // Only one final newline is dropped: "a\nb\n" gives "b", while "a\n\n" gives an empty text.
  if (error.ends_with('\n')) error.remove_suffix(1);
  std::string_view line =
      error.substr(error.rfind('\n') == std::string_view::npos ? 0 : error.rfind('\n') + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(line);
}

base::Result<dezova::Placefile> run_plugin_command(const std::string& command,
                                                   const std::vector<std::string>& args,
                                                   const PluginView& view, const PluginLimits& limits,
                                                   std::stop_token stop) {
  BoundedRunOptions options;
  options.environment = plugin_environment(view);
  options.time_limit = limits.time;
  options.output_limit = limits.output;
  options.error_limit = limits.error;
  options.stop = std::move(stop);
  auto run = run_bounded_process(command, args, options);
  if (!run) return base::fail(fmt::format("could not run {}: {}", command, run.error().text));
  // Tested before the timeout, so a run with both marks is reported as stopped.
  if (run->stopped) return base::fail(fmt::format("{} was stopped", command));
  // The cast drops fractions of a second: a limit of 1500 ms reads as 1s.
  if (run->timed_out)
    return base::fail(fmt::format("{} did not finish within {}s", command,
                                  std::chrono::duration_cast<std::chrono::seconds>(limits.time).count()));
  // `err` is a view into `run`, which has to outlive it. A stream that was not cut is checked
  // whole, so a broken last character there is the plug-in's own.
  const std::string_view err =
      run->error_cut ? without_cut_character(run->error) : std::string_view(run->error);
  // Comes before the exit status because the message below quotes this text; a run that exited
  // with 0 fails here too.
  if (!base::is_valid_utf8(err)) return base::fail("stream did not contain valid UTF-8");
  if (run->status.signal != 0 || run->status.exit_code != 0)
    return base::fail(
        fmt::format("{} exited with {}: {}", command, describe_exit(run->status), last_stderr_line(err)));
  dezova::Placefile placefile = dezova::parse_placefile(base::decode_utf8_lossy(run->output));
  if (placefile.items.empty())
    return base::fail(
        fmt::format("{} produced no placefile items ({} bytes of output)", command, run->output.size()));
  return placefile;
}

}  // namespace gustline
