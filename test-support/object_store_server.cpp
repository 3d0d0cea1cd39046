/*
 * Answers S3-style listings and object downloads over loopback from a map held in memory. The
 * constructor points the public bucket addresses at the fixture server and installs one catch-all
 * route, so requests arrive in handle(), which splits the path into bucket and key and either
 * calls list() or builds the download itself. Tests change the objects and the failure, delay and
 * range settings from their own thread while requests are being answered, so both sides take
 * mutex_. That mutex is not recursive: handle() must not hold it when it calls list(), which locks
 * it again.
 */
#include "test-support/object_store_server.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "base/http.hpp"

namespace test_support {

namespace {

// Works character by character on the input, so the ampersand of a replacement is never escaped a
// second time.
std::string xml_escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string iso_millis(base::SysTime t) {
  // Floor rather than truncation keeps the remainder non-negative before 1970 too: with
  // millisecond ticks, -1 ms gives second -1 and 999 ms.
  auto secs = std::chrono::floor<std::chrono::seconds>(t);
  auto ms = (t - secs).count();
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}Z", secs, ms);
}

// Code and message go into the XML unescaped, so callers must pass text without markup characters,
// as the literals below are.
FixtureResponse error_document(int status, std::string_view code, std::string_view message) {
  FixtureResponse r;
  r.status = status;
  r.headers = {{"Content-Type", "application/xml"}};
  r.body = fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>{}</Code><Message>{}</Message></Error>", code,
      message);
  return r;
}

}  // namespace

std::string http_date(base::SysTime t) {
  // Without the floor to whole seconds, %S could print a fraction, which the HTTP date format does
  // not have.
  return fmt::format("{:%a, %d %b %Y %H:%M:%S} GMT", std::chrono::floor<std::chrono::seconds>(t));
}

std::string ObjectStoreServer::public_url(std::string_view bucket) {
  return fmt::format("https://{}.s3.amazonaws.com", bucket);
}

ObjectStoreServer::ObjectStoreServer(std::vector<std::string> buckets, const base::Clock* clock)
    : clock_(clock), buckets_(std::move(buckets)) {
  std::vector<base::HttpRewrite> rewrites;
  for (const auto& b : buckets_) rewrites.push_back({public_url(b), server_.base_url() + "/" + b});
  base::set_process_rewrites(std::move(rewrites));
  server_.route_prefix("*", "/", [this](const FixtureRequest& r) { return handle(r); });
}

ObjectStoreServer::~ObjectStoreServer() {
  // Hands over an empty table, not just one without this store's entries, so two stores alive at
  // once would not keep their rewrites apart.
  base::set_process_rewrites({});
}

void ObjectStoreServer::put(const std::string& bucket, const std::string& key, std::string body,
                            base::SysTime last_modified, std::optional<base::SysTime> published) {
  std::lock_guard lock(mutex_);
  // Replaces the whole entry, so an earlier cut_short() is forgotten and has to be repeated after
  // a second put(). An answer set with answer_instead() is stored elsewhere and stays.
  objects_[bucket][key] = Object{std::move(body), published.value_or(last_modified), published};
}

void ObjectStoreServer::remove(const std::string& bucket, const std::string& key) {
  std::lock_guard lock(mutex_);
  objects_[bucket].erase(key);
}

void ObjectStoreServer::cut_short(const std::string& bucket, const std::string& key, std::size_t missing) {
  std::lock_guard lock(mutex_);
  auto& objects = objects_[bucket];
  // A key that was not put is left alone rather than created, so this call has to come after
  // put().
  if (auto it = objects.find(key); it != objects.end()) it->second.missing_bytes = missing;
}

void ObjectStoreServer::answer_instead(const std::string& bucket, const std::string& key,
                                       std::optional<FixtureResponse> answer) {
  std::lock_guard lock(mutex_);
  if (answer)
    answers_instead_[bucket + "/" + key] = std::move(*answer);
  else
    answers_instead_.erase(bucket + "/" + key);
}

void ObjectStoreServer::fail_listings(std::optional<int> status) {
  std::lock_guard lock(mutex_);
  failing_listings_ = status;
}

void ObjectStoreServer::fail_downloads(std::optional<int> status) {
  std::lock_guard lock(mutex_);
  failing_downloads_ = status;
}

void ObjectStoreServer::set_page_limit(std::size_t n) {
  std::lock_guard lock(mutex_);
  // A request's max-keys can lower this limit but not raise it.
  page_limit_ = n;
}

void ObjectStoreServer::set_download_delay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  download_delay_ = delay;
}

void ObjectStoreServer::set_listing_delay(std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  listing_delay_ = delay;
}

void ObjectStoreServer::set_range_mode(RangeMode mode) {
  std::lock_guard lock(mutex_);
  range_mode_ = mode;
}

std::size_t ObjectStoreServer::max_downloads_in_flight() const {
  std::lock_guard lock(mutex_);
  // The peak since construction; nothing resets it. It stays 0 while no download delay is set,
  // because handle() records downloads only then.
  return max_in_flight_;
}

std::size_t ObjectStoreServer::list_count(std::string_view bucket) const {
  std::size_t n = 0;
  // The path must be exactly the bucket root with its closing slash, so object downloads do not
  // count. Any list-type value does, including one that list() refuses.
  auto root = "/" + std::string(bucket) + "/";
  for (const auto& r : server_.requests())
    if (r.path == root && r.query_param("list-type")) ++n;
  return n;
}

std::size_t ObjectStoreServer::list_count(std::string_view bucket, std::string_view prefix) const {
  std::size_t n = 0;
  auto root = "/" + std::string(bucket) + "/";
  for (const auto& r : server_.requests())
    if (r.path == root && r.query_param("list-type") && r.query_param("prefix").value_or("") == prefix) ++n;
  return n;
}

std::size_t ObjectStoreServer::get_count(std::string_view bucket, std::string_view key) const {
  return server_.request_count("GET", "/" + std::string(bucket) + "/" + std::string(key));
}

bool ObjectStoreServer::visible(const Object& o) const {
  // Evaluated anew for each request, so advancing the clock is enough to publish an object. The
  // publication instant itself already counts as visible.
  return !o.published || !clock_ || clock_->now() >= *o.published;
}

FixtureResponse ObjectStoreServer::handle(const FixtureRequest& request) {
  if (request.method != "GET" && request.method != "HEAD")
    return error_document(405, "MethodNotAllowed", "The specified method is not allowed");
  std::string_view path = request.path;
  path.remove_prefix(1);
  auto slash = path.find('/');
  std::string bucket(path.substr(0, slash));
  // Only the first slash separates: "/radar/2026/a" gives bucket "radar" and key "2026/a". Both
  // "/radar" and "/radar/" give an empty key, which means a listing.
  std::string key = slash == std::string_view::npos ? "" : std::string(path.substr(slash + 1));
  {
    // The inner scope releases the lock before list() is called below.
    std::lock_guard lock(mutex_);
    if (std::find(buckets_.begin(), buckets_.end(), bucket) == buckets_.end())
      return error_document(404, "NoSuchBucket", "The specified bucket does not exist");
  }
  if (key.empty()) {
    FixtureResponse r = list(bucket, request);
    std::lock_guard lock(mutex_);
    r.delay = listing_delay_;  // failed listings too
    return r;
  }
  std::lock_guard lock(mutex_);
  auto& objects = objects_[bucket];
  auto it = objects.find(key);
  // An unpublished object gets the same answer as an absent one. This check comes before the
  // forced failures, so those affect only keys that exist and are visible.
  if (it == objects.end() || !visible(it->second))
    return error_document(404, "NoSuchKey", "The specified key does not exist.");
  if (failing_downloads_)
    return error_document(*failing_downloads_, "SlowDown", "Please reduce your request rate.");
  if (const auto instead = answers_instead_.find(bucket + "/" + key); instead != answers_instead_.end())
    return instead->second;
  FixtureResponse r;
  r.headers = {{"Last-Modified", http_date(it->second.last_modified)},
               {"Content-Type", "application/octet-stream"}};
  r.body = it->second.body;
  // Copied before the range is looked at, so a shortened object is also cut short in its 206
  // answers.
  r.missing_bytes = it->second.missing_bytes;
  if (const auto range = request.header("range"); range && range_mode_ != RangeMode::ignore) {
    // "bytes=FIRST-LAST" or "bytes=FIRST-", as the model fetches send them.
    const auto spec = std::string_view(*range);
    // For "bytes=10-19" the dash is at 8, so a is "10" and b is "19". The "bytes=" check puts the
    // first dash at 6 or later, so dash - 6 cannot wrap.
    const auto dash = spec.find('-');
    std::uint64_t first = 0, last = 0;
    const auto total = static_cast<std::uint64_t>(r.body.size());
    const bool bytes = spec.starts_with("bytes=") && dash != std::string_view::npos;
    const auto a = bytes ? spec.substr(6, dash - 6) : std::string_view{};
    const auto b = bytes ? spec.substr(dash + 1) : std::string_view{};
    // The parse must reach the end of the text, which refuses "12x". Empty text would pass that
    // test as well, so it is excluded separately.
    const bool first_ok = bytes &&
                          std::from_chars(a.data(), a.data() + a.size(), first).ptr == a.data() + a.size() &&
                          !a.empty();
    const bool last_ok =
        b.empty() || std::from_chars(b.data(), b.data() + b.size(), last).ptr == b.data() + b.size();
    // An open range runs to the last byte. The zero case avoids wrapping below 0; an empty object
    // then fails first >= total and gets a 416 for any range.
    if (b.empty()) last = total == 0 ? 0 : total - 1;
    if (!first_ok || !last_ok || first >= total || last < first) {
      auto e = error_document(416, "InvalidRange", "The requested range is not satisfiable");
      e.headers.emplace_back("Content-Range", fmt::format("bytes */{}", total));
      return e;
    }
    // An end past the object is clamped, not refused: "bytes=90-500" of 100 bytes becomes 90-99.
    last = std::min(last, total - 1);
    // An overlong answer claims the asked range but carries a few bytes more.
    const std::uint64_t extra =
        range_mode_ == RangeMode::overlong ? std::min<std::uint64_t>(16, total - 1 - last) + 1 : 0;
    r.status = 206;
    r.headers.emplace_back("Content-Range", fmt::format("bytes {}-{}/{}", first, last, total));
    // In overlong mode, "bytes=10-19" of 100 bytes has extra = min(16, 80) + 1 = 17, so 27 bytes
    // follow a header that announces 10.
    r.body = r.body.substr(first, last - first + 1 + extra);
  }
  if (download_delay_.count() > 0) {
    // Answers still held back when this request came in were in flight with it.
    const auto now = std::chrono::steady_clock::now();
    // Drops the answers already due, so the vector's size is the number in flight. With a 100 ms
    // delay and requests at 0, 50 and 120 ms, the sizes are 1, 2 and 2. This runs on real time,
    // not on clock_, and error answers returned above are not counted.
    std::erase_if(download_answers_, [&](auto t) { return t <= now; });
    download_answers_.push_back(now + download_delay_);
    max_in_flight_ = std::max(max_in_flight_, download_answers_.size());
    r.delay = download_delay_;
  }
  return r;
}

FixtureResponse ObjectStoreServer::list(const std::string& bucket, const FixtureRequest& request) {
  if (request.query_param("list-type") != "2")
    return error_document(400, "InvalidArgument", "Only list-type=2 is served here");
  auto prefix = request.query_param("prefix").value_or("");
  std::lock_guard lock(mutex_);
  if (failing_listings_)
    return error_document(*failing_listings_, "InternalError",
                          "We encountered an internal error. Please try again.");
  std::size_t max_keys = page_limit_;
  if (auto m = request.query_param("max-keys")) {
    // Unsigned parsing refuses a minus sign, and the two checks refuse empty text, trailing
    // characters and overflow.
    std::size_t v = 0;
    auto [p, ec] = std::from_chars(m->data(), m->data() + m->size(), v);
    if (ec != std::errc{} || p != m->data() + m->size())
      return error_document(400, "InvalidArgument",
                            "Provided max-keys not an integer or within integer range");
    max_keys = std::min(v, page_limit_);
  }
  // The store's tokens are opaque; this one carries the last key of the page before.
  constexpr std::string_view kTokenMark = "page-after:";
  std::optional<std::string> after;
  if (auto token = request.query_param("continuation-token")) {
    if (!token->starts_with(kTokenMark))
      return error_document(400, "InvalidArgument", "The continuation token provided is incorrect");
    after = token->substr(kTokenMark.size());
  }
  // With a delimiter, the keys that go on past it after the prefix roll up
  // into one common prefix each (a "folder"), counted as one key.
  const auto delimiter = request.query_param("delimiter");
  std::string contents, folders;
  std::size_t count = 0;
  bool truncated = false;
  std::string last_key, last_folder;
  // The map's sorted order is what paging rests on: a page resumes at the first key greater than
  // the token's. It also keeps the keys of one folder adjacent, so remembering the last folder is
  // enough to report it once.
  for (const auto& [key, object] : objects_[bucket]) {
    if (!key.starts_with(prefix) || !visible(object) || (after && key <= *after)) continue;
    std::optional<std::string> folder;
    // The search starts behind the prefix, so delimiters inside it do not count. With prefix
    // "2026/03/" and delimiter "/", key "2026/03/AB/a" rolls up into "2026/03/AB/". An empty
    // delimiter groups nothing.
    if (delimiter && !delimiter->empty())
      if (const auto at = key.find(*delimiter, prefix.size()); at != std::string::npos)
        folder = key.substr(0, at + delimiter->size());
    // Must precede the limit check: further keys of a folder already reported would otherwise mark
    // a full page as truncated with nothing new to follow.
    if (folder && *folder == last_folder) continue;
    // Tested before counting, so truncation needs one more entry than fits: with a limit of 2, two
    // keys give false and three give true.
    if (count == max_keys) {
      truncated = true;
      break;
    }
    ++count;
    last_key = key;
    if (folder) {
      last_folder = *folder;
      folders += fmt::format("<CommonPrefixes><Prefix>{}</Prefix></CommonPrefixes>", xml_escape(*folder));
      continue;
    }
    contents += fmt::format(
        "<Contents><Key>{}</Key><LastModified>{}</LastModified><ETag>&quot;{:016x}&quot;</ETag>"
        "<Size>{}</Size><StorageClass>STANDARD</StorageClass></Contents>",
        xml_escape(key), iso_millis(object.last_modified), std::hash<std::string>{}(object.body),
        object.body.size());
  }
  FixtureResponse r;
  r.headers = {{"Content-Type", "application/xml"}};
  // KeyCount covers objects and folders together, and MaxKeys reports the limit applied after
  // capping, not the one asked for.
  r.body = fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>{}</Name><Prefix>{}</Prefix>"
      "<KeyCount>{}</KeyCount><MaxKeys>{}</MaxKeys><IsTruncated>{}</IsTruncated>{}{}{}</ListBucketResult>",
      xml_escape(bucket), xml_escape(prefix), count, max_keys, truncated ? "true" : "false",
      truncated ? fmt::format("<NextContinuationToken>{}</NextContinuationToken>",
                              xml_escape(std::string(kTokenMark) + last_key))
                : std::string(),
      contents, folders);
  return r;
}

}  // namespace test_support
