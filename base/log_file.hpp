#pragma once
// The log's file beside the records on standard error (base/log.hpp).

#include <cstdint>
#include <filesystem>

#include "base/result.hpp"

namespace base {

// Also writes every record, without colour, to the file at `path` (created
// 0600 with its folder when missing, appended to), which is rotated once it
// passes `max_bytes`: the file becomes `path`.1, that one `path`.2 and so on,
// `keep` old files at most (the oldest goes). Only a regular file is
// written: anything else at the path (a named pipe, a device, a folder) is
// refused without waiting. An error, and no file, when it cannot be opened.
// An empty path stops the file.
Status set_log_file(const std::filesystem::path& path, std::uint64_t max_bytes, int keep);

}  // namespace base
