#pragma once
// The Level II archive bucket: one site's volumes of a UTC day and one volume
// by name. Keys are YYYY/MM/DD/SITE/NAME with NAME = SITEYYYYMMDD_HHMMSS_V06.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "radar-archive/error.hpp"
#include "radar-archive/volume/records.hpp"

namespace radar_archive {

// The scan time written in a volume name (characters 4-11 the date, 13-18 the time).
std::optional<std::chrono::sys_seconds> volume_scan_time(std::string_view name);

// Four ASCII letters or digits: the only site text put into a key.
bool is_site_identifier(std::string_view site);
// Letters, digits and '_' only, not empty, perhaps with ".gz" after them: the
// only volume names used in keys and paths.
bool is_archive_volume_name(std::string_view name);

// "2024/05/01/KTLX": the listing prefix of a site's day.
std::string archive_day_prefix(std::string_view site, std::chrono::sys_days date);
// Names in the order of the store's answer; a truncated answer is an error.
RadarResult<std::vector<std::string>> list_files(std::string_view site, std::chrono::sys_days date);
// The bytes of one archived volume.
RadarResult<Bytes> download_file(std::string_view name);

}  // namespace radar_archive
