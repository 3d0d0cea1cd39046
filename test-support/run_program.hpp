#pragma once
// Runs the built gustline executable as a user would: an argument vector (no
// shell), a working folder, and an environment of the test's choosing.

#include <filesystem>
#include <map>
#include <cstdint>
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

// A report split into its lines ("\n"), without the empty piece after a final newline.
std::vector<std::string> output_lines(const std::string& text);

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

}  // namespace test_support
