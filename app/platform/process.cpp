/*
 * Starts other programs with posix_spawn and reports their output, exit status or failure to
 * start. One path runs a child to its end, feeding and draining its pipes in a poll loop; a
 * bounded one adds output caps, a deadline and a private process group; a third hands the caller a
 * running child to read piece by piece. The last two share the lookup and the group spawn, and
 * both kill the group before reaping its leader, because the id is only certain to be ours until
 * then. All three first set SIGPIPE to ignored for the whole process.
 */
#include "app/platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

namespace gustline {
namespace {

// Serves both errno values and the number posix_spawn returns, as both are POSIX error numbers.
std::string process_errno_text(int e) {
  return std::error_code(e, std::generic_category()).message();
}

// Library callers (the test executables among them) may not have come through
// main; a write to a child that already exited must not end them either.
void ignore_broken_pipes_once() {
  static std::once_flag once;
  std::call_once(once, [] { ignore_broken_pipes(); });
}

// Owns one descriptor; -1 means none, and the poll loops read that as "this stream is finished". A
// copy would close the same number twice, so pass it by reference.
struct Fd {
  int fd = -1;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    // Forgetting the number keeps the destructor from closing it again after another open has been
    // given the same one.
    fd = -1;
  }
};

// A bare name in the absolute entries of PATH; relative entries (and the
// empty one) would mean the working directory, which no plug-in names.
std::optional<std::string> search_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  // Only an unset PATH gets the default list; one that is set but empty finds nothing.
  std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // With "/a::bin:/b" the loop tries /a, skips the empty entry and "bin", then tries /b.
    if (dir.empty() || dir.front() != '/') continue;
    std::string candidate = std::string(dir) + "/" + name;
    if (is_absolute_executable(candidate)) return candidate;
  }
  return std::nullopt;
}

// A path as given, or a bare name found in the absolute entries of PATH.
std::expected<std::string, ProcessError> resolve_program(const std::string& program) {
  // A NUL inside the name would cut it short at c_str() and start a different program, so it
  // counts as not found.
  if (program.empty() || program.find('\0') != std::string::npos)
    return std::unexpected(ProcessError{true, process_errno_text(ENOENT)});
  // Not checked here: a path that does not exist comes back as ENOENT from the spawn, which
  // callers also turn into not_found.
  if (program.find('/') != std::string::npos) return program;
  auto found = search_path(program);
  if (!found) return std::unexpected(ProcessError{true, process_errno_text(ENOENT)});
  return std::move(*found);
}

struct Launch {
  std::string resolved;           // the program's path
  std::vector<std::string> argv;  // the program as named, then its arguments
};

// Common start of the bounded run and of ChildOutput. The child sees the name as the caller wrote
// it in argv[0], while the spawn uses the resolved path.
std::expected<Launch, ProcessError> prepare_launch(const std::string& program, const std::vector<std::string>& args) {
  ignore_broken_pipes_once();
  auto where = resolve_program(program);
  if (!where) return std::unexpected(std::move(where.error()));
  Launch l{std::move(*where), {program}};
  l.argv.insert(l.argv.end(), args.begin(), args.end());
  return l;
}

// Starts the child in its own process group, so the whole tree can be ended
// at once, with SIGPIPE at its default, so writes past a closed pipe end the
// writer as usual. Consumes `fa`. The spawn's error number, or 0.
int spawn_grouped(pid_t& pid, const std::string& resolved, posix_spawn_file_actions_t& fa, char** argv,
                  char** envp) {
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The empty mask matters because a child inherits the signals its spawning thread has blocked.
  sigset_t none, pipe_only;
  sigemptyset(&none);
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  // Group 0 means a new group whose id is the child's own pid, which is why killpg(pid) reaches
  // the child and the descendants that stayed in its group.
  posix_spawnattr_setpgroup(&attr, 0);
  // An ignored signal stays ignored across exec, so without this the child would inherit our
  // ignored SIGPIPE.
  posix_spawnattr_setsigdefault(&attr, &pipe_only);
  posix_spawnattr_setsigmask(&attr, &none);
  // Each attribute set above takes effect only if its flag is named here.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const int rc = posix_spawn(&pid, resolved.c_str(), &fa, &attr, argv, envp);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  return rc;
}

// Our own environment with the given names replaced: setting LANG to C drops an inherited
// "LANG=de" and appends "LANG=C" at the end. Names are compared whole, so LANG leaves LANGUAGE
// alone.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string_view entry(*e);
    const auto name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [k, v] : set) replaced = replaced || k == name;
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [k, v] : set) env.push_back(k + "=" + v);
  return env;
}

// The pointers lead into the strings of `texts`, which must stay alive and unchanged until the
// spawn has returned. The closing null is how exec finds the end of the list.
std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

// Holds for the whole process: a write to a pipe without a reader then returns EPIPE instead of
// ending the program.
void ignore_broken_pipes() {
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGPIPE, &ign, nullptr);
}

// Blocks until the child has exited. A nonzero exit or a signal is still a result, not an error;
// callers must look at exit_code and signal themselves.
std::expected<ProcessOutput, ProcessError> run_process(const std::string& program,
                                                       const std::vector<std::string>& args,
                                                       const ProcessOptions& options) {
  ignore_broken_pipes_once();
  std::vector<std::string> argv_s{program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1};
  // Close-on-exec keeps the pipe's original ends out of the child, which gets just the duplicates
  // made by dup2. If it also held the write end of its own input, it would never see that input
  // end.
  if (options.input && ::pipe2(in_pipe, O_CLOEXEC) != 0)
    return std::unexpected(ProcessError{false, process_errno_text(errno)});
  // Wrapped right away, so a failure of the second pipe closes the first on return.
  Fd in_r{in_pipe[0]}, in_w{in_pipe[1]};
  if (options.capture_output && ::pipe2(out_pipe, O_CLOEXEC) != 0)
    return std::unexpected(ProcessError{false, process_errno_text(errno)});
  Fd out_r{out_pipe[0]}, out_w{out_pipe[1]};

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Without input there is no action for descriptor 0, so the child shares our standard input.
  if (options.input) posix_spawn_file_actions_adddup2(&fa, in_r.fd, 0);
  if (options.capture_output)
    posix_spawn_file_actions_adddup2(&fa, out_w.fd, 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // A bare name is left to posix_spawnp's own PATH lookup here, not to search_path.
  const bool search = program.find('/') == std::string::npos;
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &pipe_only);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  const int rc = search ? posix_spawnp(&pid, program.c_str(), &fa, &attr, argv.data(), environ)
                        : posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return std::unexpected(ProcessError{rc == ENOENT, process_errno_text(rc)});
  // Our copies of the child's ends must go: while we hold the write end of the output pipe,
  // reading it can never reach the end.
  in_r.reset();
  out_w.reset();
  // Killed at a stop; the callback is gone before the child is reaped below,
  // so it can never hit another process that took the number meanwhile.
  std::optional<std::stop_callback<std::function<void()>>> on_stop;
  // If the stop was requested before this point, emplace runs the callback at once and the new
  // child is killed straight away.
  if (options.stop.stop_possible())
    on_stop.emplace(options.stop, std::function<void()>([pid] { ::kill(pid, SIGKILL); }));

  // Feed and drain at once: a child that writes more than a pipe holds
  // before it has read all its input would otherwise block us both.
  ProcessOutput result;
  std::string_view pending = options.input ? std::string_view(*options.input) : std::string_view();
  // Empty input still means a pipe, closed at once so the child reads an immediate end. Left open,
  // the first write of zero bytes would be taken for a failure.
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
      // POLLERR is how a pipe reports that its reader is gone. The write then fails and closes our
      // end; ignoring the event would make poll return at once forever.
      if (fds[i].fd == in_w.fd && (fds[i].revents & (POLLOUT | POLLERR | POLLHUP))) {
        const ssize_t w = ::write(in_w.fd, pending.data(), pending.size());
        if (w <= 0) {
          if (w < 0 && errno == EINTR) continue;
          write_error = w < 0 ? process_errno_text(errno) : "write accepted nothing";
          // Only the input side ends; the loop goes on collecting what the child still prints.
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
  if (on_stop) {
    siginfo_t info{};
    // WNOWAIT waits for the exit without reaping, so the pid stays the child's while the stop
    // callback can still fire. Destroying the callback then waits for one already running on
    // another thread.
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    on_stop.reset();
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(ProcessError{false, process_errno_text(errno)});
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  // A child that failed before it read all its input closed the pipe under
  // us: its own exit says why, the broken pipe only echoes it. Whether our
  // write lost that race depends on the scheduler, so the exit must win.
  const bool failed = result.signal != 0 || result.exit_code != 0;
  if (write_error && !failed) return std::unexpected(ProcessError{false, *write_error});
  return result;
}

// Hitting the deadline or a stop is a result with timed_out or stopped set and the output so far;
// errors are kept for a run that could not start or be followed.
std::expected<BoundedRunOutput, ProcessError> run_bounded_process(const std::string& program,
                                                                  const std::vector<std::string>& args,
                                                                  const BoundedRunOptions& options) {
  // The lookup uses our own PATH, even when options.environment gives the child another.
  auto launch = prepare_launch(program, args);
  if (!launch) return std::unexpected(std::move(launch.error()));
  const std::string& resolved = launch->resolved;
  std::vector<std::string>& argv_s = launch->argv;
  std::vector<std::string> env_s = child_environment(options.environment);
  auto argv = c_strings(argv_s);
  auto envp = c_strings(env_s);

  int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1}, wake_pipe[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0)
    return std::unexpected(ProcessError{false, process_errno_text(errno)});
  Fd out_r{out_pipe[0]}, out_w{out_pipe[1]};
  if (::pipe2(err_pipe, O_CLOEXEC) != 0)
    return std::unexpected(ProcessError{false, process_errno_text(errno)});
  Fd err_r{err_pipe[0]}, err_w{err_pipe[1]};
  if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    return std::unexpected(ProcessError{false, process_errno_text(errno)});
  Fd wake_r{wake_pipe[0]}, wake_w{wake_pipe[1]};

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out_w.fd, 1);
  posix_spawn_file_actions_adddup2(&fa, err_w.fd, 2);
  pid_t pid = 0;
  const int rc = spawn_grouped(pid, resolved, fa, argv.data(), envp.data());
  if (rc != 0) return std::unexpected(ProcessError{rc == ENOENT, process_errno_text(rc)});
  out_w.reset();
  err_w.reset();
  Fd exit_fd{static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))};  // readable once the child has exited

  // Wakes poll out of its sleep. Being declared after the wake pipe, the callback is destroyed
  // before it, so it can't write to a closed descriptor. The pipe is non-blocking so that whoever
  // requests the stop is not held up.
  std::stop_callback on_stop(options.stop, [&] {
    const char byte = 1;
    [[maybe_unused]] auto w = ::write(wake_w.fd, &byte, 1);
  });

  BoundedRunOutput result;
  bool exited = false;
  const auto deadline = std::chrono::steady_clock::now() + options.time_limit;
  char buf[65536];
  // One read into a capped buffer. With a cap of 100 and 90 bytes held, at most 10 are read, and
  // reaching 100 closes the stream. End of stream and a failed read close it too.
  auto drain = [&](Fd& fd, std::string& into, std::size_t cap) {
    const std::size_t room = cap - into.size();
    const ssize_t r = ::read(fd.fd, buf, std::min(room, sizeof buf));
    if (r < 0 && errno == EINTR) return;
    if (r <= 0) {
      fd.reset();
      return;
    }
    into.append(buf, static_cast<std::size_t>(r));
    if (into.size() >= cap) fd.reset();  // the rest stays unread; the child's writes fail
  };
  auto child_gone = [&] {
    // Zeroed because with WNOHANG waitid also returns 0 when nothing has exited; only si_pid tells
    // the cases apart. WNOWAIT leaves the child for the waitpid after the loop.
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
  };
  // All three must be over: a descendant holding a pipe open keeps the run going after the
  // leader's exit, until the deadline or a stop at the latest.
  while (out_r.fd >= 0 || err_r.fd >= 0 || !exited) {
    if (options.stop.stop_requested()) {
      result.stopped = true;
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      result.timed_out = true;
      break;
    }
    // Rounded up, so that 0.4 ms left waits 1 ms; rounded down, it would be 0 and the loop would
    // spin until the deadline.
    auto wait_ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    pollfd fds[4];
    int n = 0;
    if (out_r.fd >= 0) fds[n++] = {out_r.fd, POLLIN, 0};
    if (err_r.fd >= 0) fds[n++] = {err_r.fd, POLLIN, 0};
    if (!exited && exit_fd.fd >= 0) fds[n++] = {exit_fd.fd, POLLIN, 0};
    if (!exited && exit_fd.fd < 0) wait_ms = std::min<long long>(wait_ms, 20);  // no pidfd: look now and then
    // The byte is never read: the check at the top of the loop sees the stop and leaves.
    fds[n++] = {wake_r.fd, POLLIN, 0};
    // Sleeps a minute at most, which keeps any time limit within poll's int; the next round works
    // out the rest anew.
    if (::poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::min<long long>(wait_ms, 60'000))) < 0) {
      if (errno == EINTR) continue;
      // Saved first, since the calls below may overwrite errno.
      const int e = errno;
      ::killpg(pid, SIGKILL);
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      return std::unexpected(ProcessError{false, process_errno_text(e)});
    }
    for (int i = 0; i < n; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
      if (fds[i].fd == out_r.fd)
        drain(out_r, result.output, options.output_limit);
      else if (fds[i].fd == err_r.fd)
        drain(err_r, result.error, options.error_limit);
      else if (fds[i].fd == exit_fd.fd)
        exited = true;
    }
    if (!exited && exit_fd.fd < 0) exited = child_gone();
  }
  // Reaching the limit counts as cut, as reading stopped there.
  result.error_cut = result.error.size() >= options.error_limit;
  // The leader is not yet reaped, so its id still names this group: end
  // whatever the run left behind, then collect the leader.
  ::killpg(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(ProcessError{false, process_errno_text(errno)});
  }
  // If the leader had already exited, the group kill does not change its status. After a timeout
  // or a stop the signal is usually our own SIGKILL, so look at timed_out and stopped first.
  if (WIFEXITED(status)) result.status.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.status.signal = WTERMSIG(status);
  return result;
}

// Returns while the child is still running; the object then owns both the process and the read end
// of its output. Its error output is discarded.
std::expected<ChildOutput, ProcessError> ChildOutput::start(const std::string& program,
                                                            const std::vector<std::string>& args) {
  auto launch = prepare_launch(program, args);
  if (!launch) return std::unexpected(std::move(launch.error()));
  const std::string& resolved = launch->resolved;
  std::vector<std::string>& argv_s = launch->argv;
  auto argv = c_strings(argv_s);
  int out_pipe[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0)
    return std::unexpected(ProcessError{false, process_errno_text(errno)});
  Fd out_r{out_pipe[0]}, out_w{out_pipe[1]};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out_w.fd, 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = spawn_grouped(pid, resolved, fa, argv.data(), environ);
  if (rc != 0) return std::unexpected(ProcessError{rc == ENOENT, process_errno_text(rc)});
  ChildOutput child(pid, out_r.fd);
  // The new object closes this descriptor from now on; without the reset, out_r would close it on
  // return.
  out_r.fd = -1;
  return child;
}

// The source is emptied, or its destructor would kill the group that the new object now owns.
ChildOutput::ChildOutput(ChildOutput&& o) noexcept : pid_(o.pid_), fd_(o.fd_) {
  o.pid_ = -1;
  o.fd_ = -1;
}

ChildOutput::~ChildOutput() {
  end();
}

// Kills rather than waits for a child that is still running, and then reaps it. Calling it again
// does nothing, as both members are back at -1.
void ChildOutput::end() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (pid_ > 0) {
    ::killpg(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

// Waits for output, then does a single read, so `got` may be well below `room`. `room` must be
// above 0, since a read of zero bytes looks like the end. A timeout leaves the child running and
// the call can be repeated.
std::expected<ChildOutput::Read, std::string> ChildOutput::read_some(char* into, std::size_t room, std::size_t& got,
                                                                     std::chrono::milliseconds wait) {
  got = 0;
  if (fd_ < 0) return Read::end;
  pollfd p{fd_, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return std::unexpected(process_errno_text(errno));
    if (ready == 0) return Read::timeout;
    break;
  }
  for (;;) {
    const ssize_t r = ::read(fd_, into, room);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::unexpected(process_errno_text(errno));
    if (r == 0) return Read::end;
    got = static_cast<std::size_t>(r);
    return Read::data;
  }
}

// A signal takes precedence over the exit code. Codes with the top bit set print as hexadecimal:
// -1 gives "exit code: 0xffffffff", while 3 gives "exit code: 3". WEXITSTATUS yields 0 to 255, so
// exits collected here print in decimal.
std::string describe_exit(const ProcessOutput& out) {
  if (out.signal != 0) return fmt::format("signal: {}", out.signal);
  const auto code = static_cast<std::uint32_t>(out.exit_code);
  if (code & 0x8000'0000u) return fmt::format("exit code: 0x{:x}", code);
  return fmt::format("exit code: {}", out.exit_code);
}

// Nothing on success, else the reason as text. Blocks until xdg-open itself has exited.
std::optional<std::string> open_with_desktop(const std::string& address) {
  auto r = run_process("xdg-open", {address});
  if (!r)
    return r.error().not_found ? std::string("no desktop opener (xdg-open) is installed") : r.error().text;
  if (r->signal != 0 || r->exit_code != 0) return "the opener failed, " + describe_exit(*r);
  return std::nullopt;
}

std::string open_failure_text(std::string_view address, std::string_view error) {
  std::string what;
  if (address.starts_with("file://")) {
    // The file addresses we build percent-encode every byte outside the unreserved set.
    const std::string_view path = address.substr(7);
    const auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
      // Needs two hexadecimal digits after the percent sign; an incomplete or malformed escape
      // such as "%2" at the end is copied as it stands.
      if (path[i] == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 && hex(path[i + 2]) >= 0) {
        // Each escape gives one byte: "%C3" is 12 * 16 + 3 = 195. A UTF-8 character of several
        // bytes comes together as its escapes follow one another.
        what += static_cast<char>(hex(path[i + 1]) * 16 + hex(path[i + 2]));
        i += 2;
      } else {
        what += path[i];
      }
    }
  } else {
    what = address;
  }
  return fmt::format("Couldn't open {} \u2014 {}", what, error);
}

bool is_absolute_executable(const std::string& path) {
  if (path.empty() || path.front() != '/') return false;
  struct stat st {};
  // stat follows symbolic links, so a link to a program passes. Directories must be ruled out here
  // because their execute bit, which means search permission, would satisfy access.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

}  // namespace gustline
