#pragma once
// Child processes started with an argument vector (posix_spawn, never a
// shell), so no text a user or a feed supplies can become a command.

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace gustline {

struct ProcessOptions {
  // Written to the child's standard input, which is then closed; none: the
  // child inherits ours.
  std::optional<std::string> input{};
  bool capture_output = false;  // otherwise standard output is discarded
  // A stop request kills the child (SIGKILL) and the run returns with that
  // signal: a closing program never waits for a long utterance to end.
  std::stop_token stop{};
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

// A peer that closes its end (a browser that stops reading an answer, a child
// that exits before it read its input) must never end this process: every
// send path, sendfile included, then fails with EPIPE instead. The window and
// the server call it before they open a socket; children started here get
// SIGPIPE back at its default.
void ignore_broken_pipes();

// Runs `program` (looked up on PATH when it holds no '/') with `args` and
// waits for it. Standard error is discarded. A child that ends in failure
// before it has read all of `input` is reported by its exit; one that ends
// well without reading it all is an error (the text never arrived).
std::expected<ProcessOutput, ProcessError> run_process(const std::string& program,
                                                       const std::vector<std::string>& args,
                                                       const ProcessOptions& options = {});

// "exit code: N" (N in hexadecimal with 0x when the code's top bit is set),
// or "signal: N".
std::string describe_exit(const ProcessOutput& out);

// Hands `address` to the desktop's opener (xdg-open) and waits for it; the
// reason when nothing took it: no opener, or one that failed (no browser).
std::optional<std::string> open_with_desktop(const std::string& address);
// What the user reads when an address did not open: "Couldn't open <what> —
// <why>", a file address named by its path, so it can be opened by hand.
std::string open_failure_text(std::string_view address, std::string_view error);

// A run of outside code (a plug-in) under limits: its own process group,
// standard input from the null device, standard output and standard error
// read together (neither can fill its pipe and stall the other), each up to
// its cap, after which our end of that pipe is closed.
struct BoundedRunOptions {
  // Set in the child's environment, replacing inherited values of the names.
  std::vector<std::pair<std::string, std::string>> environment;
  std::chrono::milliseconds time_limit{10'000};
  std::size_t output_limit = 10u << 20;
  std::size_t error_limit = 64u << 10;
  // A stop request ends the run at once, like the time limit.
  std::stop_token stop;
};

struct BoundedRunOutput {
  ProcessOutput status;  // exit code or signal; meaningless when timed out or stopped
  std::string output;
  std::string error;
  bool error_cut = false;  // standard error reached its cap
  bool timed_out = false;
  bool stopped = false;
};

// `program` is a path, or a name looked up in the absolute entries of PATH
// (never the working directory). When the run ends for any reason, whatever
// is left of the child's process group is killed, so nothing it started
// lives on.
std::expected<BoundedRunOutput, ProcessError> run_bounded_process(const std::string& program,
                                                                  const std::vector<std::string>& args,
                                                                  const BoundedRunOptions& options);

// A long-running child whose standard output is read as it comes (a video
// decoder): standard input from the null device, standard error discarded,
// its own process group. Ending it (or dropping it) kills the group and
// waits for the child, so nothing it started lives on.
class ChildOutput {
 public:
  // `program` as for run_bounded_process: a path, or a name in the absolute entries of PATH.
  static std::expected<ChildOutput, ProcessError> start(const std::string& program,
                                                        const std::vector<std::string>& args);
  ChildOutput(ChildOutput&& o) noexcept;
  ChildOutput& operator=(ChildOutput&&) = delete;
  ~ChildOutput();

  enum class Read { data, timeout, end };
  // Up to `room` bytes into `into`, waiting at most `wait`; `got` is the
  // count read. Interrupted reads are retried. Errors are the system's text.
  std::expected<Read, std::string> read_some(char* into, std::size_t room, std::size_t& got,
                                             std::chrono::milliseconds wait);
  void end();

 private:
  ChildOutput(int pid, int fd) : pid_(pid), fd_(fd) {}
  int pid_ = -1;
  int fd_ = -1;
};

// An absolute path naming an existing regular file we may execute.
bool is_absolute_executable(const std::string& path);

}  // namespace gustline
