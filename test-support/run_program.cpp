/*
 * Runs programs for tests and hands out loopback ports for them. Launch builds the argument and
 * environment arrays and spawns the child with stdout and stderr sent to files in its working
 * directory. run_program() waits for the end and reads those files back, while RunningProgram
 * leaves the child running and polls its stderr file or its exit. A child can be reaped only once,
 * so RunningProgram's methods share reaped_ and status_, and whichever sees the exit first records
 * it for the others.
 */
#include "test-support/run_program.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "test-support/data.hpp"

extern char** environ;

namespace test_support {

// A closing newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b". Empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t start = 0; start < text.size();) {
    const auto end = text.find('\n', start);
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// A file that cannot be opened reads as empty text, not as an error.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

std::filesystem::path gustline_exe() {
  return binary_dir() / "gustline";
}

// argv and envp point into the strings of argv_s and env_s, so a copy of this object would still
// point into the original.
struct Launch {
  std::string exe;
  std::vector<std::string> argv_s, env_s;
  std::vector<char*> argv, envp;

  Launch(const std::filesystem::path& program, const std::vector<std::string>& args,
         const std::map<std::string, std::string>& env)
      : exe(program.string()) {
    argv_s.push_back(exe);
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    // Pointers are taken only once the string vector is complete; a later push_back could
    // reallocate it and leave them dangling.
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e) {
      const std::string kv = *e;
      const std::string key = kv.substr(0, kv.find('='));
      // Drops inherited variables that env sets itself, which avoids duplicates, and those
      // starting with GUSTLINE_, so settings of the surrounding shell do not reach the child. A
      // GUSTLINE_ variable given in env is still added below.
      if (!env.contains(key) && !key.starts_with("GUSTLINE_")) env_s.push_back(kv);
    }
    for (const auto& [k, v] : env) env_s.push_back(k + "=" + v);
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
  }

  pid_t spawn(const std::filesystem::path& cwd, const std::filesystem::path& out_path,
              const std::filesystem::path& err_path) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so relative output paths are opened against
    // the parent's directory, before the change to cwd.
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    pid_t pid = 0;
    // Makes no PATH search, so exe has to be a path. The result is an error number, not -1 with
    // errno.
    const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start " << exe;
      return -1;
    }
    return pid;
  }
};

}  // namespace

ProgramResult run_gustline(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                           const std::map<std::string, std::string>& env) {
  return run_program(gustline_exe(), args, cwd, env);
}

ProgramResult run_program(const std::filesystem::path& exe, const std::vector<std::string>& args,
                          const std::filesystem::path& cwd, const std::map<std::string, std::string>& env) {
  Launch launch(exe, args, env);
  // Fixed names, so two runs at the same time need different directories. Files, unlike pipes,
  // cannot fill up and block the child while the parent only waits.
  const auto out_path = cwd / ".stdout";
  const auto err_path = cwd / ".stderr";
  ProgramResult r;
  const pid_t pid = launch.spawn(cwd, out_path, err_path);
  if (pid < 0) return r;
  int st = 0;
  // Waits without a time limit; a program that does not end holds the test here.
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = slurp(out_path);
  r.err = slurp(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return r;
}

RunningProgram::RunningProgram(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                               const std::map<std::string, std::string>& env)
    : err_path_(cwd / ".running-stderr") {
  Launch launch(gustline_exe(), args, env);
  // After a failed start pid_ is -1: the waiting methods then return at once and the destructor
  // has nothing to signal.
  pid_ = launch.spawn(cwd, cwd / ".running-stdout", err_path_);
}

RunningProgram::~RunningProgram() {
  // Once the child is reaped the system may give its pid to another process, so it must not be
  // signalled then.
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, SIGTERM);
    int st = 0;
    waitpid(pid_, &st, 0);
  }
}

std::string RunningProgram::err() const {
  return slurp(err_path_);
}

std::string RunningProgram::out() const {
  return slurp(err_path_.parent_path() / ".running-stdout");
}

// Returns -1 on a timeout, on death by a signal and when the program never started. A timeout
// leaves the program running, so the call can be repeated.
int RunningProgram::wait_exit(std::chrono::milliseconds timeout) {
  if (reaped_) return status_;
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (pid_ > 0) {
    int st = 0;
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      return status_;
    }
    if (std::chrono::steady_clock::now() > until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// Returns everything written to stderr so far, not just the match. If the program exits meanwhile,
// its status is kept for wait_exit().
std::optional<std::string> RunningProgram::wait_for_err(const std::string& text,
                                                        std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (pid_ > 0) {
    std::string e = err();
    if (e.find(text) != std::string::npos) return e;
    // Comes after the read, so text already present is found even when the program has ended or
    // the time is up.
    if (reaped_ || std::chrono::steady_clock::now() > until) return std::nullopt;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      reaped_ = true;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      continue;  // one last look at what it wrote
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

std::size_t RunningProgram::open_descriptors() const {
  std::size_t n = 0;
  std::error_code ec;
  // The error_code overloads do not throw, so a process that is already gone gives 0.
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

std::uint16_t free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // The port is left at 0, which makes the kernel choose a free one; getsockname() then tells
  // which.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  // The socket is closed by now so that the caller can bind the number; nothing holds it in
  // between.
  return ntohs(a.sin_port);
}

SharedBindPort::SharedBindPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  // Has to be set before bind(). On Linux, another socket with the same option can then bind and
  // listen on this port while this one, which never listens, keeps it held.
  EXPECT_EQ(::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one), 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

SharedBindPort::~SharedBindPort() {
  ::close(fd_);
}

// Holds the port without SO_REUSEADDR, so another bind to it fails, and without listening, so
// connections to it are refused.
ReservedPort::ReservedPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = std::to_string(ntohs(a.sin_port));
}

ReservedPort::~ReservedPort() {
  ::close(fd_);
}

}  // namespace test_support
