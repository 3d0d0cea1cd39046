#pragma once
// The Storage page: what each disk cache holds, "Clear" and "Open" for the
// capped ones, a re-measure, and the two cache limits. Measuring and
// clearing walk whole trees, so the frame runs them off the UI thread and
// the page only draws the last result.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "app/settings/settings.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"
#include "base/result.hpp"

namespace gustline {

// "1023 B", "1.0 KB", "1.5 MB"; a terabyte and more stays in gigabytes.
std::string cache_size_text(std::uint64_t bytes);
std::uint64_t cache_total_bytes(std::span<const CacheUsageRow> rows);

// Deletes `folder` and everything in it, only when it lies inside
// `cache_root` (after resolving links above it) and is not itself a link;
// links inside go as links, never what they point to. Blocks.
base::Status clear_cache_folder(const std::filesystem::path& cache_root, const std::filesystem::path& folder);

// The page; "Refresh" and "Clear" drop the result, so the next frame
// measures again.
void show_storage_page(SettingsWindowState& state, Settings& s, SettingsWindowOutcome& out);

}  // namespace gustline
