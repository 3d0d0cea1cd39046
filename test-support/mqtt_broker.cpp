/*
 * Runs external programs for tests, either to completion with their output collected or, for
 * mosquitto, as a background broker tied to an object's lifetime. Both go through spawn, which
 * sends output to files and reports failure as pid 0. The broker's constructor writes a
 * configuration, starts the process and polls the port until it answers; stop ends and reaps it. A
 * pid_ of 0 means there is no child left to signal or wait for.
 */
#include "test-support/mqtt_broker.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

extern char** environ;

namespace test_support {
namespace {

bool port_accepts(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// program has to be a path, since posix_spawn does not search PATH; find_tool supplies one.
pid_t spawn(const std::filesystem::path& program, const std::vector<std::string>& args,
            const std::filesystem::path& out, const std::filesystem::path& err) {
  std::vector<std::string> argv_s{program.string()};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into argv_s, which therefore must not change until the spawn is done.
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn returns an error number rather than -1, so any nonzero result counts as failure.
  if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

}  // namespace

std::optional<std::filesystem::path> find_tool(const std::string& name) {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Added last, so that PATH entries win; daemons are often installed in directories that a user's
  // PATH leaves out.
  path += ":/usr/sbin:/usr/local/sbin";
  for (std::size_t start = 0; start <= path.size();) {
    const auto end = std::min(path.find(':', start), path.size());
    const std::filesystem::path candidate = std::filesystem::path(path.substr(start, end - start)) / name;
    // end > start skips empty entries, which would otherwise look in the current directory.
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

ToolResult run_tool(const std::filesystem::path& program, const std::vector<std::string>& args) {
  TempDir dir;
  const auto out = dir.path() / "out", err = dir.path() / "err";
  ToolResult r;
  const pid_t pid = spawn(program, args, out, err);
  if (pid <= 0) return r;
  int st = 0;
  ::waitpid(pid, &st, 0);
  // A program that exits with 3 gives 3; one killed by a signal gives -1. The files are read
  // before dir goes out of scope.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

MosquittoBroker::MosquittoBroker(std::filesystem::path dir, std::uint16_t port, std::string config)
    : dir_(std::move(dir)), port_(port) {
  const auto program = find_tool("mosquitto");
  if (!program) return;
  {
    // The inner scope closes the file, so that its text is on disk before the broker reads it.
    std::ofstream conf(dir_ / "mosquitto.conf");
    conf << "listener " << port << " 127.0.0.1\n"
         << "log_dest file " << (dir_ / "broker.log").string() << "\nlog_type all\nuser root\n"
         << config;
  }
  pid_ =
      spawn(*program, {"-c", (dir_ / "mosquitto.conf").string()}, dir_ / "broker.out", dir_ / "broker.err");
  // Waits up to about five seconds (200 * 25 ms). When that runs out the constructor still
  // returns, with pid_ set, so stop can end the process.
  for (int i = 0; pid_ > 0 && i < 200; ++i) {
    if (port_accepts(port_)) return;
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) {
      pid_ = 0;  // the broker gave up (a bad configuration); broker.err says why
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

MosquittoBroker::~MosquittoBroker() {
  stop();
}

std::string MosquittoBroker::log() const {
  return slurp(dir_ / "broker.log") + slurp(dir_ / "broker.err");
}

void MosquittoBroker::stop() {
  // Makes repeated calls harmless, as when the destructor follows an explicit stop. It also
  // matters for kill, where pid 0 would signal the test's own process group.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // Allows about five seconds for an orderly exit before SIGKILL. WNOHANG reaps the child as soon
  // as it has ended, and pid_ is cleared then because the system may reuse the number.
  for (int i = 0; i < 200; ++i) {
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) {
      pid_ = 0;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = 0;
}

}  // namespace test_support
