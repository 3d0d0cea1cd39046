#pragma once
// Runs the built gustline executable as a user would: an argument vector (no
// shell), a working folder, and an environment of the test's choosing.

#include <chrono>
#include <cstdint>
#include <optional>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test_support {

struct ProgramResult {
  int status = -1;  // exit status; -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// The parent's environment without its GUSTLINE_ variables, then `env` on top
// ("" as value sets the empty text).
ProgramResult run_gustline(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           const std::map<std::string, std::string>& env = {});
// The same for another executable of the build.
ProgramResult run_program(const std::filesystem::path& exe, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd,
                          const std::map<std::string, std::string>& env = {});

// A program's output split at line feeds; a final line feed ends the last
// line rather than starting an empty one.
std::vector<std::string> lines_of(const std::string& text);

// A whole file's bytes; empty when it cannot be read.
std::string slurp(const std::filesystem::path& p);

// A loopback port that is bound but not listening: connections to it are
// refused, and nobody else can take it while this lives.
// A loopback port that was free a moment ago, released again for a server
// the test starts (gpsd, a second program instance).
std::uint16_t free_loopback_port();

class ReservedPort {
 public:
  ReservedPort();
  ~ReservedPort();
  ReservedPort(const ReservedPort&) = delete;
  ReservedPort& operator=(const ReservedPort&) = delete;
  const std::string& text() const { return port_; }

 private:
  int fd_ = -1;
  std::string port_;
};

// The gustline executable started in the background (a server), standard
// output and error going to files in `cwd`; ended with SIGTERM and reaped
// when the object goes.
class RunningProgram {
 public:
  RunningProgram(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                 const std::map<std::string, std::string>& env = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  int pid() const { return pid_; }
  std::string err() const;
  // Waits (up to `timeout`) until standard error holds `text`; the whole
  // standard error when it does, none when the time passed or the program ended.
  std::optional<std::string> wait_for_err(const std::string& text,
                                          std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Waits for the program to end by itself; its exit status, -1 when it did
  // not exit normally or is still running after `timeout`.
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Open descriptors of the process (/proc/<pid>/fd).
  std::size_t open_descriptors() const;

 private:
  int pid_ = -1;
  bool reaped_ = false;
  int status_ = -1;
  std::filesystem::path err_path_;
};

}  // namespace test_support
