#include "app/platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

extern char** environ;

namespace gustline {
namespace {

std::string errno_text(int e) {
  return std::error_code(e, std::generic_category()).message();
}

// A child that exits before reading all its input must not kill us with
// SIGPIPE; the write then fails with EPIPE instead.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction old {};
    if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
      struct sigaction ign {};
      ign.sa_handler = SIG_IGN;
      sigemptyset(&ign.sa_mask);
      sigaction(SIGPIPE, &ign, nullptr);
    }
  });
}

struct Fd {
  int fd = -1;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

}  // namespace

std::expected<ProcessOutput, ProcessError> run_process(const std::string& program,
                                                       const std::vector<std::string>& args,
                                                       const ProcessOptions& options) {
  ignore_sigpipe_once();
  std::vector<std::string> argv_s{program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1};
  if (options.input && ::pipe2(in_pipe, O_CLOEXEC) != 0)
    return std::unexpected(ProcessError{false, errno_text(errno)});
  Fd in_r{in_pipe[0]}, in_w{in_pipe[1]};
  if (options.capture_output && ::pipe2(out_pipe, O_CLOEXEC) != 0)
    return std::unexpected(ProcessError{false, errno_text(errno)});
  Fd out_r{out_pipe[0]}, out_w{out_pipe[1]};

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (options.input) posix_spawn_file_actions_adddup2(&fa, in_r.fd, 0);
  if (options.capture_output)
    posix_spawn_file_actions_adddup2(&fa, out_w.fd, 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const bool search = program.find('/') == std::string::npos;
  const int rc = search ? posix_spawnp(&pid, program.c_str(), &fa, nullptr, argv.data(), environ)
                        : posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return std::unexpected(ProcessError{rc == ENOENT, errno_text(rc)});
  in_r.reset();
  out_w.reset();

  // Feed and drain at once: a child that writes more than a pipe holds
  // before it has read all its input would otherwise block us both.
  ProcessOutput result;
  std::string_view pending = options.input ? std::string_view(*options.input) : std::string_view();
  if (options.input && pending.empty()) in_w.reset();
  std::optional<std::string> write_error;
  char buf[65536];
  while (in_w.fd >= 0 || out_r.fd >= 0) {
    pollfd fds[2];
    int n = 0;
    if (in_w.fd >= 0) fds[n++] = {in_w.fd, POLLOUT, 0};
    if (out_r.fd >= 0) fds[n++] = {out_r.fd, POLLIN, 0};
    if (::poll(fds, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].fd == in_w.fd && (fds[i].revents & (POLLOUT | POLLERR | POLLHUP))) {
        const ssize_t w = ::write(in_w.fd, pending.data(), pending.size());
        if (w <= 0) {
          if (w < 0 && errno == EINTR) continue;
          write_error = w < 0 ? errno_text(errno) : "write accepted nothing";
          in_w.reset();
        } else {
          pending.remove_prefix(static_cast<std::size_t>(w));
          if (pending.empty()) in_w.reset();  // the child sees the end of the text
        }
      } else if (fds[i].fd == out_r.fd && (fds[i].revents & (POLLIN | POLLERR | POLLHUP))) {
        const ssize_t r = ::read(out_r.fd, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0)
          out_r.reset();
        else
          result.output.append(buf, static_cast<std::size_t>(r));
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(ProcessError{false, errno_text(errno)});
  }
  if (write_error) return std::unexpected(ProcessError{false, *write_error});
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string describe_exit(const ProcessOutput& out) {
  if (out.signal != 0) return fmt::format("signal: {}", out.signal);
  const auto code = static_cast<std::uint32_t>(out.exit_code);
  if (code & 0x8000'0000u) return fmt::format("exit code: 0x{:x}", code);
  return fmt::format("exit code: {}", out.exit_code);
}

bool is_absolute_executable(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

}  // namespace gustline
