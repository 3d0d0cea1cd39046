#pragma once
// A loopback object store for tests of the Level II access layer: answers
// ListObjectsV2 (namespace, prefix, max-keys, delimiter with its
// CommonPrefixes, IsTruncated) and GET of an
// object with its last-modified, and sends the public buckets' https
// addresses to itself through the process rewrite table while it lives.
// Objects may be given a publication time: before the clock reaches it they
// neither list nor download, so a test publishes a live volume chunk by chunk
// by advancing a virtual clock.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "test-support/http_server.hpp"

namespace test_support {

class ObjectStoreServer {
 public:
  // `clock` decides which objects are published; none: all of them.
  explicit ObjectStoreServer(std::vector<std::string> buckets, const base::Clock* clock = nullptr);
  ~ObjectStoreServer();
  ObjectStoreServer(const ObjectStoreServer&) = delete;
  ObjectStoreServer& operator=(const ObjectStoreServer&) = delete;

  // Visible from `published` on (always when absent); last-modified is `published`
  // or, when absent, `last_modified`.
  void put(const std::string& bucket, const std::string& key, std::string body, base::SysTime last_modified,
           std::optional<base::SysTime> published = std::nullopt);
  void remove(const std::string& bucket, const std::string& key);
  // Downloads of the object break off `missing` bytes before the end its head announces.
  void cut_short(const std::string& bucket, const std::string& key, std::size_t missing);
  // Downloads of this one key get `answer` instead (an error status, a web
  // page served as 200) until given none again; it still lists as it was put.
  void answer_instead(const std::string& bucket, const std::string& key, std::optional<FixtureResponse> answer);
  // Listings answer this error status with the store's error document until
  // given none again.
  void fail_listings(std::optional<int> status);
  // Object downloads the same way (a store that lists but will not serve).
  void fail_downloads(std::optional<int> status);
  // The most keys one listing answer holds (the store's own cap is 1000); a
  // truncated answer carries a NextContinuationToken for the next page.
  void set_page_limit(std::size_t n);
  // Object downloads are answered this much later; meanwhile the server keeps
  // taking requests, so a test can see how many downloads were in flight.
  void set_download_delay(std::chrono::milliseconds delay);
  // Listings the same way: a second listing asked while the first is held
  // reaches the store, so a test sees whether callers shared one.
  void set_listing_delay(std::chrono::milliseconds delay);
  // How a GET with a Range header is answered: as the store does (206 with
  // Content-Range, 416 past the end), as a server that ignores ranges (200
  // and the whole object), or with a 206 that runs on past the range's end.
  enum class RangeMode { honour, ignore, overlong };
  void set_range_mode(RangeMode mode);
  // The most object downloads that were waiting for their answer at once.
  std::size_t max_downloads_in_flight() const;

  FixtureServer& server() { return server_; }
  std::vector<FixtureRequest> requests() const { return server_.requests(); }
  // Listing requests of a bucket only.
  std::size_t list_count(std::string_view bucket) const;
  // Listing requests of a bucket under exactly this prefix (a day's folder).
  std::size_t list_count(std::string_view bucket, std::string_view prefix) const;
  // Downloads (GET) of one object.
  std::size_t get_count(std::string_view bucket, std::string_view key) const;

  // "https://BUCKET.s3.amazonaws.com".
  static std::string public_url(std::string_view bucket);

 private:
  struct Object {
    std::string body;
    base::SysTime last_modified;
    std::optional<base::SysTime> published;
    std::size_t missing_bytes = 0;
  };
  bool visible(const Object& o) const;
  FixtureResponse handle(const FixtureRequest& request);
  FixtureResponse list(const std::string& bucket, const FixtureRequest& request);

  const base::Clock* clock_;
  std::vector<std::string> buckets_;
  mutable std::mutex mutex_;
  std::map<std::string, std::map<std::string, Object>> objects_;  // bucket -> key (sorted as the store does)
  std::size_t page_limit_ = 1000;
  std::optional<int> failing_listings_;
  std::optional<int> failing_downloads_;
  std::map<std::string, FixtureResponse> answers_instead_;  // "bucket/key"
  std::chrono::milliseconds download_delay_{0};
  std::chrono::milliseconds listing_delay_{0};
  std::vector<std::chrono::steady_clock::time_point> download_answers_;  // when each delayed answer goes out
  std::size_t max_in_flight_ = 0;
  RangeMode range_mode_ = RangeMode::honour;
  FixtureServer server_;
};

// "Sat, 28 Mar 2026 20:14:57 GMT".
std::string http_date(base::SysTime t);

}  // namespace test_support
