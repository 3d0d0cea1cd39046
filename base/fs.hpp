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

// Reads a whole file. Errors name the path.
Result<std::string> read_file(const std::filesystem::path& path);
// The same as bytes, for binary files handed on to a decoder.
Result<std::vector<std::uint8_t>> read_file_bytes(const std::filesystem::path& path);

}  // namespace base
