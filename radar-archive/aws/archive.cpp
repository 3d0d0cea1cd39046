/*
 * Turns a site and UTC day, or a volume name, into bucket keys and fetches them through
 * list_objects and download_object. Site and name text is checked before it enters a key, and
 * errors of the store are passed on unchanged. Names from list_files are cut out of the store's
 * keys without a check; download_file checks what it is given.
 */
#include "radar-archive/aws/archive.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "radar-archive/aws/object_store.hpp"

namespace radar_archive {

namespace {

// Plain ranges keep the answer independent of the locale.
bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::optional<std::chrono::sys_seconds> volume_scan_time(std::string_view name) {
  // Four site characters, eight of date, one separator and six of time make 19.
  if (name.size() < 19) return std::nullopt;
  return utc_from_name_fields(name.substr(4, 8), name.substr(13, 6));
}

bool is_site_identifier(std::string_view site) {
  if (site.size() != 4) return false;
  for (char c : site)
    if (!is_ascii_alnum(c)) return false;
  return true;
}

bool is_archive_volume_name(std::string_view name) {
  // Volumes archived before 2016 are gzip files named so.
  if (name.ends_with(".gz")) name.remove_suffix(3);
  if (name.empty()) return false;
  for (char c : name)
    if (!is_ascii_alnum(c) && c != '_') return false;
  return true;
}

std::string archive_day_prefix(std::string_view site, std::chrono::sys_days date) {
  return fmt::format("{:%Y/%m/%d}/{}", date, site);
}

RadarResult<std::vector<std::string>> list_files(std::string_view site, std::chrono::sys_days date) {
  if (!is_site_identifier(site))
    return std::unexpected(RadarDataError(AwsError::InvalidSiteIdentifier{std::string(site)}));
  auto listing = list_objects(kArchiveBucket, archive_day_prefix(site, date));
  if (!listing) return std::unexpected(std::move(listing.error()));
  // A cut listing would pass for the whole day, so none of its names are returned.
  if (listing->truncated) return std::unexpected(RadarDataError(AwsError::TruncatedListObjectsResponse{}));
  std::vector<std::string> names;
  names.reserve(listing->objects.size());
  for (const auto& object : listing->objects) {
    // Everything after year/month/day/site, joined without separators.
    std::string name;
    std::size_t parts = 0;
    std::size_t start = 0;
    std::string_view key = object.key;
    while (true) {
      auto slash = key.find('/', start);
      auto part = key.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
      // Of "2024/05/01/KTLX/A/B" the first four parts are dropped and "AB" is left; a key of fewer
      // than five parts gives an empty name.
      if (++parts > 4) name.append(part);
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    names.push_back(std::move(name));
  }
  return names;
}

RadarResult<Bytes> download_file(std::string_view name) {
  auto scan_time = volume_scan_time(name);
  if (!scan_time) return std::unexpected(RadarDataError(AwsError::DateTime{std::string(name)}));
  // A readable scan time means at least 19 characters, so these four exist.
  auto site = name.substr(0, 4);
  if (!is_site_identifier(site) || !is_archive_volume_name(name))
    return std::unexpected(RadarDataError(AwsError::InvalidSiteIdentifier{std::string(name)}));
  auto key = fmt::format("{:%Y/%m/%d}/{}/{}", std::chrono::floor<std::chrono::days>(*scan_time), site, name);
  auto object = download_object(kArchiveBucket, key, kVolumeBodyCap);
  if (!object) return std::unexpected(std::move(object.error()));
  return std::move(object->data);
}

}  // namespace radar_archive
