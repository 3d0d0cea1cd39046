#pragma once
// Whole-file replacement: a reader never sees half a file.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace base {

// The stem of an atomic write's temporary sibling: the extension replaced by
// "tmp" ("settings.json" -> "settings.tmp", "report" -> "report.tmp"). Each
// write adds "." and eight hex digits of its own ("settings.tmp.1f03a9c2").
std::filesystem::path atomic_temp_path(const std::filesystem::path& target);

// Writes `bytes` to a temporary sibling created for this write alone, flushes
// it to disk and renames it over `target`; two writers of one target at once
// each rename a whole file, and the last rename wins. On failure the target
// is left as it was and the temporary file is removed. The error is the
// system's message with the path it concerns.
Status write_file_atomic(const std::filesystem::path& target, std::span<const std::byte> bytes);
Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// The same for files that hold secrets (service keys, passwords, tokens):
// the file is readable and writable by its owner only (mode 0600) from the
// moment it is created.
Status write_private_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// Creates a folder and its missing parents; the folders it creates are
// accessible to their owner only (0700). Existing folders are left as they are.
Status create_private_dirs(const std::filesystem::path& dir);

// Removes the temporaries that atomic writes of `target` left behind when
// they were killed before their rename: the siblings named like
// "settings.tmp.1f03a9c2" whose last change is at least `age` ago (a younger
// one may belong to a write still going on). Other files, this pattern's
// folders and links are left alone. Returns how many were removed.
std::size_t remove_stale_atomic_temps(const std::filesystem::path& target, std::chrono::seconds age);

// Opens a file the program keeps under a fixed name (its log, a crash
// report, a download's part file) for writing, with `flags` besides
// O_WRONLY and O_CLOEXEC: only a regular file, after links, or none that is
// then created with `mode`. A named pipe in its place would hold the open
// until a reader came, so the open does not wait (O_NONBLOCK, cleared again
// on the file), and anything but a regular file is closed and refused
// ("<path> is not a regular file"). The descriptor, the caller's to close.
Result<int> open_regular_for_writing(const std::filesystem::path& path, int flags, int mode);
// Reads a whole file of the source or build tree: the tests' fixtures and
// what a test or tool wrote itself. Errors name the path. It waits on a pipe
// and reads a device without end, so a file a user or another program can
// place (settings, state, caches, a file named on the command line) goes
// through read_regular_file.
Result<std::string> read_build_tree_file(const std::filesystem::path& path);
// A file the user names or another program may have replaced: only a regular
// file (after links) of at most `max_bytes` is read. A named pipe would hold
// the reader for ever and a device such as /dev/zero never ends: both are
// refused ("<path> is not a regular file") without waiting, and so is a file
// that is or grows larger than the cap ("<path> is larger than N bytes").
Result<std::string> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes);
// The same for a file the program keeps under a fixed name (state, tokens,
// caches): none, and no error, when nothing is there; an error when something
// is there that read_regular_file refuses, for the caller to say once.
Result<std::optional<std::string>> read_regular_file_if_present(const std::filesystem::path& path,
                                                                std::uint64_t max_bytes);
// The same as bytes, for binary files handed on to a decoder.
Result<std::vector<std::uint8_t>> read_regular_file_bytes(const std::filesystem::path& path,
                                                          std::uint64_t max_bytes);

}  // namespace base
