/*
 * Finds the newest file of an MRMS product in its public S3 bucket, downloads it and decodes it
 * into a model grid. Today's listing is asked first and yesterday's second, and the last key seen
 * for a product is remembered across calls so that the next listing can start after it. That cache
 * is shared by the whole process and is reached only under its mutex. The downloaded body is
 * inflated and its header checked before the GRIB decoder sees it.
 */
#include "dezova/feeds/models/mrms.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>
#include <tbb/parallel_for.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include "base/bytes.hpp"
#include "base/decompress.hpp"
#include "grib/message.hpp"
#include "grib/metadata.hpp"

namespace dezova {

namespace {

std::mutex& cache_mutex() {
  static std::mutex m;
  return m;
}
// The transparent comparator lets find take a string_view without building a string. Callers must
// hold cache_mutex.
std::map<std::string, std::string, std::less<>>& key_cache() {
  static std::map<std::string, std::string, std::less<>> c;
  return c;
}

// Returns a copy, as a reference into the map could be changed by another thread once the lock is
// released.
std::optional<std::string> cached_key(std::string_view product) {
  std::lock_guard lock(cache_mutex());
  const auto it = key_cache().find(product);
  if (it == key_cache().end()) return std::nullopt;
  return it->second;
}

void remember_key(std::string_view product, std::string key) {
  std::lock_guard lock(cache_mutex());
  key_cache()[std::string(product)] = std::move(key);
}

std::string bucket_base() {
  return fmt::format("https://{}.s3.amazonaws.com", kMrmsBucket);
}

// The key of the last <Key> element, or nothing.
std::optional<std::string> last_key(std::string_view body) {
  // S3 lists keys in ascending order, so the last one in the answer has the highest name.
  const auto at = body.rfind("<Key>");
  if (at == std::string_view::npos) return std::nullopt;
  const auto from = at + 5;
  const auto end = body.find("</Key>", from);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(body.substr(from, end - from));
}

// A listing answer that is not a listing (an error page served with 200, an
// error document) says nothing about which files exist.
base::Result<std::string> list_day(const base::HttpClient& client, const std::string& prefix,
                                   const std::string& start_after) {
  base::HttpRequest req;
  // `start_after` is either empty or a finished query part with its own "&start-after=" and an
  // escaped key.
  req.url = fmt::format("{}/?list-type=2&prefix={}&max-keys=2000{}", bucket_base(), prefix, start_after);
  req.max_body_bytes = kMaxMrmsListingBytes;
  auto resp = client.send(req);
  if (!resp) return base::fail(fmt::format("MRMS listing of {} failed: {}", prefix, resp.error()));
  if (auto err = base::http_status_error(*resp, bucket_base()))
    return base::fail(fmt::format("MRMS listing of {} failed: {}", prefix, *err));
  // A listing without files still has this element and passes, which lets the caller tell an empty
  // day from a bad answer.
  if (resp->body.find("<ListBucketResult") == std::string::npos)
    return base::fail(fmt::format("MRMS listing of {} failed: the answer is not a bucket listing", prefix));
  return std::move(resp->body);
}

// Keys come from the listing: every byte outside the plain set of the
// bucket's names is escaped, so a key can only name an object, never change
// the address or its query.
std::string escape_key(std::string_view key) {
  std::string out;
  // The unsigned type matters: isalnum is undefined for negative values, and a byte above 127
  // would not format as two hex digits. A plus sign becomes %2B.
  for (unsigned char c : key) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-')
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

}  // namespace

void clear_mrms_key_cache() {
  std::lock_guard lock(cache_mutex());
  key_cache().clear();
}

base::Result<ModelGrid> decode_mrms_gzip(std::string_view body) {
  std::vector<std::uint8_t> data;
  const auto z = base::decompress(base::Compression::gzip,
                                  {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()}, data,
                                  kMaxMrmsInflatedBytes);
  if (z.status == base::DecompressStatus::over_cap)
    return base::fail(fmt::format("MRMS file inflates to more than {} bytes", kMaxMrmsInflatedBytes));
  if (!z.ok()) return base::fail(z.message.empty() ? "gzip stream is damaged" : z.message);
  // Cut to the bytes really produced, so that the length check below compares against the file's
  // content and not spare buffer space.
  data.resize(z.produced);
  // Sixteen bytes are the whole GRIB2 indicator section; the reads of byte 7 and of the length at
  // bytes 8 to 15 rely on this check.
  if (data.size() < 16 || std::string_view(reinterpret_cast<const char*>(data.data()), 4) != "GRIB")
    return base::fail("not a GRIB2 message");
  // Byte 7 is the edition: an edition 1 file read as edition 2 would give a
  // length made of its first section's bytes.
  if (data[7] != 2)
    return base::fail(fmt::format("a GRIB edition {} file, not the GRIB2 an MRMS product is", data[7]));
  const std::uint64_t declared = base::read_be_u64(data, 8);
  // Bytes after the message are accepted; only a message longer than the data, or shorter than its
  // own header, is refused.
  if (declared < 16 || declared > data.size())
    return base::fail(fmt::format("GRIB2 message claims {} bytes; {} are present", declared, data.size()));
  const auto msg = grib::read_grib_message(data);
  if (!msg) return base::fail("no GRIB2 message");
  const auto valid = grib::message_valid_time(*msg);
  if (!valid) return base::fail(grib_decode_error(valid.error()));
  const auto md = grib::grib_message_metadata(*msg);
  if (!md) return base::fail(grib_decode_error(md.error()));
  auto values = grib::unpack_message_values(*msg);
  if (!values) return base::fail(grib_decode_error(values.error()));
  // MRMS writes -99 (no coverage) and -999 (missing) into the values themselves.
  tbb::parallel_for(std::size_t{0}, values->size(), [&](std::size_t i) {
    // One threshold catches both markers, and NaN keeps them from being taken for readings. An
    // iteration touches only its own element, so no lock is needed.
    if ((*values)[i] < -90.0) (*values)[i] = std::numeric_limits<double>::quiet_NaN();
  });
  return model_grid_from_grib(*md, *values, std::chrono::time_point_cast<std::chrono::nanoseconds>(*valid));
}

// The cache holds keys and not grids, so the file is downloaded and decoded on every call, even
// when the key has not changed.
base::Result<ModelGrid> fetch_latest_mrms_grid(const base::HttpClient& client, std::string_view product,
                                               const base::Clock& clock) {
  const auto cached = cached_key(product);
  const auto today = std::chrono::floor<std::chrono::days>(clock.now());
  std::optional<std::string> key;
  // Days are in UTC. Shortly after midnight today's folder may still be empty, and yesterday's
  // then supplies the newest file.
  for (const auto day : {today, today - std::chrono::days{1}}) {
    const std::string prefix = fmt::format("{}/{:%Y%m%d}/", product, std::chrono::sys_days{day});
    // A remembered key helps only on the day it belongs to; for the other day the listing runs
    // from the start.
    const bool after = cached && cached->starts_with(prefix);
    const std::string start_after = after ? "&start-after=" + escape_key(*cached) : "";
    auto listing = list_day(client, prefix, start_after);
    // A failed listing ends the search, because falling back to yesterday could present an old
    // file as the latest.
    if (!listing) return base::fail(listing.error());
    if (auto k = last_key(*listing)) {
      if (!k->starts_with(prefix) || k->find("..") != std::string::npos)
        return base::fail(fmt::format("MRMS listing of {} names a key outside it", prefix));
      remember_key(product, *k);
      key = std::move(k);
      break;
    }
    // An empty answer here means that nothing newer than the remembered key exists, so that key is
    // still the latest and not a sign of an empty day.
    if (after) {
      key = cached;
      break;
    }
  }
  if (!key) return base::fail("no MRMS objects found for today or yesterday");

  base::HttpRequest req;
  req.url = bucket_base() + "/" + escape_key(*key);
  req.max_body_bytes = kMaxMrmsObjectBytes;
  auto resp = client.send(req);
  if (!resp) return base::fail(resp.error());
  if (auto err = base::http_status_error(*resp, req.url)) return base::fail(*err);
  return decode_mrms_gzip(resp->body);
}

}  // namespace dezova
