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

// A loopback port that was free a moment ago, released again for a server
// the test starts (a second program instance). Between the release and the
// server's bind any other process may take the number, so a test run beside
// others that must reach its own server holds a SharedBindPort instead.
std::uint16_t free_loopback_port();

// A loopback port held for a server the test starts that binds it with
// SO_REUSEADDR (gpsd does): a bound socket that never listens, with that
// option set. The server may bind and listen beside it, while the kernel
// hands the number to no port-0 bind and no outgoing connection, and a plain
// bind of it is refused, as long as this lives: across the server's start
// and restarts a connection to the number reaches that server or nothing.
class SharedBindPort {
 public:
  SharedBindPort();
  ~SharedBindPort();
  SharedBindPort(const SharedBindPort&) = delete;
  SharedBindPort& operator=(const SharedBindPort&) = delete;
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// A loopback port that is bound but not listening: connections to it are
// refused, and nobody else can take it while this lives.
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
  std::string out() const;  // standard output so far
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
