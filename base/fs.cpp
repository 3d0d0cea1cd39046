#include "base/fs.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>

#include <fmt/core.h>

#include "base/frame_thread.hpp"

namespace base {
namespace {

std::string sys_error(std::string_view what, const std::filesystem::path& p, int err) {
  return fmt::format("{} {}: {}", what, p.string(), std::strerror(err));
}

}  // namespace

std::filesystem::path atomic_temp_path(const std::filesystem::path& target) {
  std::filesystem::path tmp = target;
  tmp.replace_extension("tmp");
  return tmp;
}

namespace {

// Eight hex digits that no other write of this process uses, nor (with high
// likelihood) a write of another process: a per-process counter mixed with
// random bits drawn once.
std::string unique_suffix() {
  static const std::uint32_t seed = [] {
    std::uint32_t r = 0;
    if (::getrandom(&r, sizeof r, 0) != sizeof r) r = static_cast<std::uint32_t>(::getpid()) * 2654435761u;
    return r;
  }();
  static std::atomic<std::uint32_t> counter{0};
  const std::uint32_t n = counter.fetch_add(1, std::memory_order_relaxed);
  return fmt::format("{:08x}", seed ^ (n * 2654435761u));
}

// Creates a temporary file of its own next to the target. O_EXCL makes the
// name ours alone, so a second writer of the same target can never truncate
// or rename this file.
int create_temp_file(const std::filesystem::path& target, bool owner_only, std::filesystem::path& tmp,
                     int& err) {
  const std::filesystem::path stem = atomic_temp_path(target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    tmp = stem;
    tmp += "." + unique_suffix();
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner_only ? 0600 : 0644);
    if (fd >= 0 || errno != EEXIST) {
      err = errno;
      return fd;
    }
  }
  err = EEXIST;
  return -1;
}

Status write_atomic(const std::filesystem::path& target, std::span<const std::byte> bytes, bool owner_only) {
  note_frame_thread_work(FrameThreadWork::FileWrite);
  std::filesystem::path tmp;
  int err = 0;
  const int fd = create_temp_file(target, owner_only, tmp, err);
  if (fd < 0) return fail(sys_error("cannot create", tmp, err));

  Status result;
  const auto* p = reinterpret_cast<const char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0 && result) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      result = fail(sys_error("cannot write", tmp, errno));
    } else {
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  if (result && ::fsync(fd) != 0) result = fail(sys_error("cannot flush", tmp, errno));
  // Renamed while still open, as the writer promises: the name switches in one step.
  if (result && ::rename(tmp.c_str(), target.c_str()) != 0)
    result = fail(sys_error("cannot replace", target, errno));
  if (::close(fd) != 0 && result) result = fail(sys_error("cannot close", tmp, errno));
  // Every write has a temporary name of its own, so one left behind would
  // never be reused or replaced: failed writes take theirs away.
  if (!result) ::unlink(tmp.c_str());

  if (result) {
    // Make the rename itself durable; a failure here loses nothing already written.
    std::filesystem::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
  }
  return result;
}

}  // namespace

Status write_file_atomic(const std::filesystem::path& target, std::span<const std::byte> bytes) {
  return write_atomic(target, bytes, false);
}

Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes) {
  return write_atomic(target, std::as_bytes(std::span(bytes.data(), bytes.size())), false);
}

Status write_private_file_atomic(const std::filesystem::path& target, std::string_view bytes) {
  return write_atomic(target, std::as_bytes(std::span(bytes.data(), bytes.size())), true);
}

Status create_private_dirs(const std::filesystem::path& dir) {
  std::filesystem::path so_far;
  for (const auto& part : dir) {
    so_far /= part;
    if (::mkdir(so_far.c_str(), 0700) != 0 && errno != EEXIST)
      return fail(sys_error("cannot create", so_far, errno));
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return fail(sys_error("cannot create", dir, ENOTDIR));
  return {};
}

namespace {

std::string file_over_read_cap(const std::filesystem::path& path, std::uint64_t max_bytes) {
  return fmt::format("{} is larger than {} bytes", path.string(), max_bytes);
}

// The whole file into one buffer sized from the file's length, then whatever
// a file that grew (or has no length, like a pipe) still holds. With a cap,
// only a regular file of at most that many bytes; the open does not wait for
// a pipe's writer, so a pipe is refused at once.
template <class Buffer>
Result<Buffer> read_whole(const std::filesystem::path& path, std::optional<std::uint64_t> regular_cap) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regular_cap ? O_NONBLOCK : 0));
  if (fd < 0) return fail(sys_error("cannot open", path, errno));
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close_fd{fd};
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular_cap) {
    if (!regular) return fail(fmt::format("{} is not a regular file", path.string()));
    if (static_cast<std::uint64_t>(st.st_size) > *regular_cap)
      return fail(file_over_read_cap(path, *regular_cap));
  }
  Buffer data;
  if (regular && st.st_size > 0) data.resize(static_cast<std::size_t>(st.st_size));
  std::size_t used = 0;
  for (;;) {
    if (used == data.size()) {
      std::size_t grown = std::max<std::size_t>(data.size() * 2, 64 * 1024);
      // One byte past the cap is enough to know the file has outgrown it.
      if (regular_cap) grown = static_cast<std::size_t>(std::min<std::uint64_t>(grown, *regular_cap + 1));
      data.resize(grown);
    }
    const ssize_t n = ::read(fd, reinterpret_cast<char*>(data.data()) + used, data.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(sys_error("cannot read", path, errno));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (regular_cap && used > *regular_cap) return fail(file_over_read_cap(path, *regular_cap));
  }
  data.resize(used);
  return data;
}

}  // namespace

Result<int> open_regular_for_writing(const std::filesystem::path& path, int flags, int mode) {
  // A pipe without a reader refuses a non-blocking open for writing (ENXIO)
  // rather than waiting; one with a reader opens and is refused below.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | flags, mode);
  if (fd < 0) {
    if (errno == ENXIO) return fail(fmt::format("{} is not a regular file", path.string()));
    return fail(sys_error("cannot open", path, errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(fmt::format("{} is not a regular file", path.string()));
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

Result<std::string> read_build_tree_file(const std::filesystem::path& path) {
  return read_whole<std::string>(path, std::nullopt);
}

Result<std::string> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  return read_whole<std::string>(path, max_bytes);
}

Result<std::optional<std::string>> read_regular_file_if_present(const std::filesystem::path& path,
                                                                std::uint64_t max_bytes) {
  auto text = read_whole<std::string>(path, max_bytes);
  if (text) return std::optional<std::string>(std::move(*text));
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return std::optional<std::string>();
  return fail(std::move(text.error()));
}

Result<std::vector<std::uint8_t>> read_regular_file_bytes(const std::filesystem::path& path,
                                                          std::uint64_t max_bytes) {
  return read_whole<std::vector<std::uint8_t>>(path, max_bytes);
}

std::size_t remove_stale_atomic_temps(const std::filesystem::path& target, std::chrono::seconds age) {
  const std::string stem = atomic_temp_path(target).filename().string() + ".";
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  const auto now = std::chrono::system_clock::now();
  std::size_t removed = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Exactly the names create_temp_file gives: the stem, ".", eight hex digits.
    if (name.size() != stem.size() + 8 || !name.starts_with(stem)) continue;
    if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
      continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const auto changed =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    if (now - changed < age) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace base
