#pragma once
// The archive library's only network layer: anonymous reads of the public
// Level II buckets of the object store, one object by key or one page of a
// key listing. Calls block; run them on the runtime.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "radar-archive/error.hpp"
#include "radar-archive/volume/records.hpp"

namespace radar_archive {

inline constexpr std::string_view kArchiveBucket = "unidata-nexrad-level2";
inline constexpr std::string_view kChunksBucket = "unidata-nexrad-level2-chunks";
// Public buckets are addressed virtual-hosted style: https://BUCKET + domain.
inline constexpr std::string_view kObjectStoreDomain = ".s3.amazonaws.com";

struct BucketObject {
  std::string key;
  std::optional<base::SysTime> last_modified;
  std::uint64_t size = 0;

  bool operator==(const BucketObject&) const = default;
};

struct DownloadedObject {
  BucketObject object;
  Bytes data;
};

struct ListObjectsResponse {
  std::vector<BucketObject> objects;  // in the order of the answer
  // With a delimiter: the key prefixes up to it that stand for many keys
  // (the "folders"), in the order of the answer.
  std::vector<std::string> common_prefixes;
  bool truncated = false;
};

// The most one answer of each kind may hold, off the wire and decoded; each
// is several times the biggest real one, so only a body that is not what it
// claims to be (an endless stream, a gzip bomb) reaches it.
// A listing page of 1000 keys is under half a MiB.
inline constexpr std::uint64_t kListingBodyCap = std::uint64_t{4} << 20;
// A whole Level II volume: a few MB in clear air, some tens of MB with
// every cut of a storm at full resolution.
inline constexpr std::uint64_t kVolumeBodyCap = std::uint64_t{96} << 20;
// One real-time chunk, a part of one elevation: about 0.1 MB, under 2 MB
// for the busiest cut.
inline constexpr std::uint64_t kChunkBodyCap = std::uint64_t{8} << 20;

// The process-wide client of the object store, built on first use.
const base::HttpClient& object_store_client();

std::string bucket_url(std::string_view bucket);
std::string object_url(std::string_view bucket, std::string_view key);
std::string list_objects_url(std::string_view bucket, std::string_view prefix,
                             std::optional<std::uint64_t> max_keys,
                             std::optional<std::string_view> delimiter = std::nullopt);

// One object, its body held to `max_body_bytes` (one of the caps above).
RadarResult<DownloadedObject> download_object(std::string_view bucket, std::string_view key,
                                              std::uint64_t max_body_bytes);
// One request; a truncated answer comes back with `truncated` set. With a
// delimiter, keys that go on past it after the prefix come back rolled up
// as `common_prefixes`.
RadarResult<ListObjectsResponse> list_objects(std::string_view bucket, std::string_view prefix,
                                              std::optional<std::uint64_t> max_keys = std::nullopt,
                                              std::optional<std::string_view> delimiter = std::nullopt);

// The ListObjectsV2 document read into objects. A document that does not
// parse, an object field outside any Contents and a size that is not an
// unsigned number are S3ListObjectsDecoding.
RadarResult<ListObjectsResponse> parse_list_objects(std::string_view xml);

// An HTTP date ("Tue, 15 Nov 1994 08:12:31 GMT"), as UTC; nothing when it is not one.
std::optional<base::SysTime> parse_http_date(std::string_view text);

// The value of a run of ASCII digits; nothing if any other byte is in it.
std::optional<unsigned> fixed_digits(std::string_view s);
// The UTC second of the "YYYYMMDD" and "HHMMSS" fields of an object name
// (a leap second 60 is accepted, as the store's names may carry one).
std::optional<std::chrono::sys_seconds> utc_from_name_fields(std::string_view yyyymmdd, std::string_view hhmmss);

}  // namespace radar_archive
