#pragma once
// Child processes started with an argument vector (posix_spawn, never a
// shell), so no text a user or a feed supplies can become a command.

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace gustline {

struct ProcessOptions {
  // Written to the child's standard input, which is then closed; none: the
  // child inherits ours.
  std::optional<std::string> input;
  bool capture_output = false;  // otherwise standard output is discarded
};

struct ProcessOutput {
  int exit_code = 0;   // meaningful when !signalled
  int signal = 0;      // the signal that ended the child, or 0
  std::string output;  // standard output when captured
};

struct ProcessError {
  bool not_found = false;  // no such program (on the search path or at the path)
  std::string text;
};

// Runs `program` (looked up on PATH when it holds no '/') with `args` and
// waits for it. Standard error is discarded.
std::expected<ProcessOutput, ProcessError> run_process(const std::string& program,
                                                       const std::vector<std::string>& args,
                                                       const ProcessOptions& options = {});

// "exit code: N" (N in hexadecimal with 0x when the code's top bit is set),
// or "signal: N".
std::string describe_exit(const ProcessOutput& out);

// An absolute path naming an existing regular file we may execute.
bool is_absolute_executable(const std::string& path);

}  // namespace gustline
