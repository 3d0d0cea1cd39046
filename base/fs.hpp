#pragma once
// Whole-file replacement: a reader never sees half a file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace base {

// The temporary sibling of an atomic write: the extension replaced by "tmp"
// ("settings.json" -> "settings.tmp", "report" -> "report.tmp").
std::filesystem::path atomic_temp_path(const std::filesystem::path& target);

// Writes `bytes` to the temporary sibling, flushes it to disk and renames it
// over `target`. On failure the target is left as it was; a temporary file
// that was created stays where it is. The error is the system's message with
// the path it concerns.
Status write_file_atomic(const std::filesystem::path& target, std::span<const std::byte> bytes);
Status write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// The same for files that hold secrets (service keys, passwords, tokens):
// the file is readable and writable by its owner only (mode 0600), also
// when an older temporary file of another mode was left behind.
Status write_private_file_atomic(const std::filesystem::path& target, std::string_view bytes);

// Creates a folder and its missing parents; the folders it creates are
// accessible to their owner only (0700). Existing folders are left as they are.
Status create_private_dirs(const std::filesystem::path& dir);

// Reads a whole file. Errors name the path.
Result<std::string> read_file(const std::filesystem::path& path);
// The same as bytes, for binary files handed on to a decoder.
Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path);

}  // namespace base
