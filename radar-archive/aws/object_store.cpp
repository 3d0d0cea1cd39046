/*
 * Fetches objects and listings of a bucket over HTTPS and turns the answers into values or typed
 * errors. Both requests go through one client shared by the whole process, each with its own body
 * cap. A listing is decoded to UTF-8 text, parsed to an XML tree, checked for its outer element
 * and then walked by ListingScan, whose result counts only if the walk did not fail. The date
 * helpers touch no network: one reads the Last-Modified header, the other the digit fields of
 * volume names.
 */
#include "radar-archive/aws/object_store.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <fmt/core.h>
#include <pugixml.hpp>

#include "base/log.hpp"
#include "base/utf8.hpp"

namespace radar_archive {

namespace {

constexpr std::string_view kDownloadTarget = "radar_archive::aws::s3::download_object";
constexpr std::string_view kListTarget = "radar_archive::aws::s3::list_objects";

// Invalid sequences become U+FFFD, as a body read as text.
enum class Field { None, IsTruncated, Key, LastModified, Size };

std::string_view field_name(Field f) {
  switch (f) {
    case Field::IsTruncated:
      return "IsTruncated";
    case Field::Key:
      return "Key";
    case Field::LastModified:
      return "LastModified";
    case Field::Size:
      return "Size";
    case Field::None:
      break;
  }
  return "None";
}

// Drops a namespace prefix, so "s3:Key" and "Key" compare equal. The view points into the XML
// document and must not outlive it.
std::string_view local_name(const char* name) {
  std::string_view n(name);
  if (auto colon = n.rfind(':'); colon != std::string_view::npos) n.remove_prefix(colon + 1);
  return n;
}

// On failure the reason goes into why; on success why is left as it was. One leading '+' is
// accepted, so "+12" gives 12, while "+" alone counts as empty. Spaces and '-' are refused as
// non-digits.
std::optional<std::uint64_t> parse_size(std::string_view s, std::string& why) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) {
    why = "cannot parse integer from empty string";
    return std::nullopt;
  }
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') {
      why = "invalid digit found in string";
      return std::nullopt;
    }
    // Tested before multiplying, since unsigned overflow would wrap silently. With v =
    // 1844674407370955161 a next digit 5 still fits and gives exactly UINT64_MAX; a 6 lowers the
    // bound to 1844674407370955160 and is refused.
    if (v > (UINT64_MAX - static_cast<std::uint64_t>(c - '0')) / 10) {
      why = "number too large to fit in target type";
      return std::nullopt;
    }
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

// Walks the tree in document order with the state of a pull reader: the
// current field outlives the end of its element.
struct ListingScan {
  ListObjectsResponse result;
  // The object being filled: set when a Contents element is entered, moved into result when it is
  // left, empty before the first one.
  std::optional<BucketObject> pending;
  // Set by enter from the element name and read by text, which has no other way to know what its
  // characters mean.
  Field field = Field::None;
  // Once set, the walk stops at once and result is incomplete, so the caller must test this before
  // using result.
  bool failed = false;
  std::string why;  // what made it fail, in a user's words

  // Without recursion: a listing nested a hundred thousand levels deep must
  // not take the stack with it.
  void walk(const pugi::xml_node& root) {
    pugi::xml_node node = root.first_child();
    while (node) {
      // Entering comes before descending, so field and pending are set by the time the element's
      // text is reached.
      enter(node);
      if (failed) return;
      // An element without children falls through to the leaving loop, so an empty Contents is
      // still pushed, as an object with an empty key.
      if (node.type() == pugi::node_element && node.first_child()) {
        node = node.first_child();
        continue;
      }
      // Leave this node and each ancestor whose last child it ends.
      for (;;) {
        // In <Contents><Key>a</Key></Contents> the text node has no sibling, so the loop climbs to
        // Key and then to Contents, where the object is stored before the walk moves on to the
        // next sibling.
        if (node.type() == pugi::node_element && local_name(node.name()) == "Contents" && pending) {
          result.objects.push_back(std::move(*pending));
          pending.reset();
        }
        if (node.next_sibling()) {
          node = node.next_sibling();
          break;
        }
        node = node.parent();
        // Back at the starting node everything below it has been left. Testing here also keeps the
        // walk from moving on to siblings of the root.
        if (node == root) return;
      }
    }
  }

  void enter(const pugi::xml_node& node) {
    switch (node.type()) {
      case pugi::node_element: {
        // A key, time or size is text: one holding elements (however deep
        // they nest) is no listing, and read as one it would give empty keys.
        if (const auto parent = node.parent(); parent.type() == pugi::node_element) {
          const auto outer = local_name(parent.name());
          if (outer == "Key" || outer == "LastModified" || outer == "Size" || outer == "IsTruncated") {
            base::log_warn(kListTarget, "Object field {} holds the element {}", outer, local_name(node.name()));
            why = fmt::format("its {} holds other elements instead of text", outer);
            failed = true;
            return;
          }
        }
        const auto name = local_name(node.name());
        if (name == "Contents") {
          // Starts from a fresh object, so nothing of the one before it carries over when this one
          // lacks a field.
          pending = BucketObject{};
        } else if (name == "IsTruncated") {
          field = Field::IsTruncated;
        } else if (name == "Key") {
          field = Field::Key;
        } else if (name == "LastModified") {
          field = Field::LastModified;
        } else if (name == "Size") {
          field = Field::Size;
        } else {
          // Text of other elements must be ignored: without this reset the characters of an ETag
          // following the Key would be appended to the key.
          field = Field::None;
        }
        break;
      }
      case pugi::node_pcdata:
        text(node.value());
        break;
      default:
        break;
    }
  }

  void text(std::string_view t) {
    switch (field) {
      case Field::None:
        return;
      case Field::IsTruncated:
        // Exactly "true" counts; any other text reads as not truncated and is no failure.
        result.truncated = t == "true";
        if (result.truncated) base::log_trace(kListTarget, "  List objects truncated: {}", result.truncated);
        return;
      default:
        break;
    }
    // Key, time and size belong to an object. Before the first Contents, or after one was stored,
    // there is nowhere to put them, and the whole listing is refused.
    if (!pending) {
      base::log_warn(kListTarget, "Expected item for object field: {}", field_name(field));
      why = fmt::format("it has a {} outside any object", field_name(field));
      failed = true;
      return;
    }
    if (field == Field::Key) {
      // Appended rather than assigned, because a comment inside the element splits its text into
      // two nodes.
      pending->key.append(t);
    } else if (field == Field::LastModified) {
      auto parsed = base::parse_rfc3339(t);
      // An unreadable time just leaves the object without one, whereas an unreadable size fails
      // the listing.
      pending->last_modified = parsed ? std::optional(*parsed) : std::nullopt;
    } else {
      // Hides the member of the same name, which is why the message below is stored through
      // this->why.
      std::string why;
      auto size = parse_size(t, why);
      if (!size) {
        base::log_warn(kListTarget, "Error parsing object size: {}", why);
        // At most 40 bytes of the bad text are quoted, to keep the message short.
        this->why = fmt::format("an object's size '{}' is no number of bytes", t.substr(0, 40));
        failed = true;
        return;
      }
      pending->size = *size;
    }
  }
};

// Gives 1 for "Jan" up to 12 for "Dec", and 0 for anything else. The match is exact, so "JAN"
// gives 0.
int month_number(std::string_view m) {
  static constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (std::size_t i = 0; i < kMonths.size(); ++i)
    if (kMonths[i] == m) return static_cast<int>(i) + 1;
  return 0;
}

// Offset from UTC in minutes, positive to the east: "EST" gives -300 and "+0530" gives 330. Names
// are matched exactly, and an unknown zone gives no value rather than UTC.
std::optional<int> zone_minutes(std::string_view z) {
  if (z == "GMT" || z == "UT" || z == "UTC" || z == "Z") return 0;
  struct Named {
    std::string_view name;
    int hours;
  };
  static constexpr std::array<Named, 8> kZones = {{{"EST", -5},
                                                   {"EDT", -4},
                                                   {"CST", -6},
                                                   {"CDT", -5},
                                                   {"MST", -7},
                                                   {"MDT", -6},
                                                   {"PST", -8},
                                                   {"PDT", -7}}};
  for (const auto& n : kZones)
    if (n.name == z) return n.hours * 60;
  if (z.size() == 5 && (z[0] == '+' || z[0] == '-')) {
    int v = 0;
    for (char c : z.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    // The four digits are read as one number and split again: "0530" is 530, so 5 * 60 + 30 = 330.
    int minutes = (v / 100) * 60 + v % 100;
    // The last two digits are minutes, so "+0175" is refused instead of being taken as 2:15.
    if (v % 100 >= 60) return std::nullopt;
    return z[0] == '-' ? -minutes : minutes;
  }
  return std::nullopt;
}

// Splits at runs of spaces and tabs, so no word is empty. The words are views into s and live no
// longer than its text.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

std::optional<int> number(std::string_view s, std::size_t min_digits, std::size_t max_digits) {
  if (s.size() < min_digits || s.size() > max_digits) return std::nullopt;
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must fill the whole text: from_chars would read "1x" as 1 and stop at the 'x'.
  if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

const base::HttpClient& object_store_client() {
  // Never dropped: chunk downloads of the live stream reuse its connections
  // until the process ends.
  static const base::HttpClient* client = [] {
    base::HttpClientOptions options;
    options.connect_timeout = std::chrono::seconds(10);
    options.timeout = std::chrono::seconds(60);
    // Every request names its own cap; this is the biggest of them.
    options.max_body_bytes = kVolumeBodyCap;
    return new base::HttpClient(std::move(options));
  }();
  return *client;
}

// The bucket is part of the host name, not of the path. Nothing is put between it and the domain,
// so the constant has to bring its own dot.
std::string bucket_url(std::string_view bucket) {
  std::string url = "https://";
  url.append(bucket);
  url.append(kObjectStoreDomain);
  return url;
}

// The key goes in as written, which keeps its slashes as path separators.
std::string object_url(std::string_view bucket, std::string_view key) {
  std::string url = bucket_url(bucket);
  url += '/';
  url.append(key);
  return url;
}

// Asks for version 2 of the listing protocol. The two optional parameters are left out of the URL
// when unset, which leaves page size and grouping to the store. The prefix is put in as written,
// the delimiter form-encoded.
std::string list_objects_url(std::string_view bucket, std::string_view prefix,
                             std::optional<std::uint64_t> max_keys, std::optional<std::string_view> delimiter) {
  std::string url = bucket_url(bucket);
  url += "/?list-type=2&prefix=";
  url.append(prefix);
  if (max_keys) url += "&max-keys=" + std::to_string(*max_keys);
  if (delimiter) url += "&delimiter=" + base::form_encode(*delimiter);
  return url;
}

// Reads dates such as "Tue, 15 Nov 1994 08:12:31 GMT", also without the weekday or the seconds.
// The other layouts of HTTP dates give no value.
std::optional<base::SysTime> parse_http_date(std::string_view text) {
  for (unsigned char c : text)
    if (c != '\t' && (c < 32 || c > 126)) return std::nullopt;
  auto w = words(text);
  // An optional "Tue," leads.
  if (!w.empty() && w.front().back() == ',') {
    // Three characters and the comma. The weekday is dropped without being compared with the date.
    if (w.front().size() != 4) return std::nullopt;
    w.erase(w.begin());
  }
  // Day, month, year, clock and zone, in that order; the indexes below rely on there being five.
  if (w.size() != 5) return std::nullopt;
  auto day = number(w[0], 1, 2);
  int month = month_number(w[1]);
  auto year = number(w[2], 4, 4);
  auto zone = zone_minutes(w[4]);
  if (!day || month == 0 || !year || !zone) return std::nullopt;
  auto clock = w[3];
  // Either "08:12" or "08:12:31". This must come before the fixed positions below are read, as a
  // shorter word would put them out of range.
  if (clock.size() != 5 && clock.size() != 8) return std::nullopt;
  auto hh = number(clock.substr(0, 2), 2, 2);
  auto mm = number(clock.substr(3, 2), 2, 2);
  // Stays 0 when the clock has no seconds.
  std::optional<int> ss = 0;
  if (clock[2] != ':') return std::nullopt;
  if (clock.size() == 8) {
    if (clock[5] != ':') return std::nullopt;
    ss = number(clock.substr(6, 2), 2, 2);
  }
  // Second 60 is let through for leap seconds and lands on the next minute: 23:59:60 becomes
  // 00:00:00 of the following day.
  if (!hh || !mm || !ss || *hh > 23 || *mm > 59 || *ss > 60) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(month)),
                                  std::chrono::day(static_cast<unsigned>(*day))};
  // Refuses days the month does not have, such as 30 Feb.
  if (!ymd.ok()) return std::nullopt;
  // The zone is subtracted to reach UTC: 08:12 at -0500 has zone -300, and taking that away gives
  // 13:12.
  auto t = std::chrono::sys_days(ymd) + std::chrono::hours(*hh) + std::chrono::minutes(*mm) +
           std::chrono::seconds(*ss) - std::chrono::minutes(*zone);
  return std::chrono::time_point_cast<std::chrono::milliseconds>(t);
}

// A request that got no answer, a 404 and any other status than 200 end in three different errors,
// so a caller can tell a missing object from a failing store.
RadarResult<DownloadedObject> download_object(std::string_view bucket, std::string_view key,
                                              std::uint64_t max_body_bytes) {
  base::log_debug(kDownloadTarget, "Downloading object key \"{}\" from bucket \"{}\"", key, bucket);
  base::HttpRequest request;
  request.url = object_url(bucket, key);
  request.max_body_bytes = max_body_bytes;
  auto response = object_store_client().send(request);
  if (!response) return std::unexpected(RadarDataError(AwsError::S3GetObjectRequest{response.error()}));
  base::log_trace(kDownloadTarget, "  Object \"{}\" download response status: {}", key, response->status);
  if (response->status == 404) return std::unexpected(RadarDataError(AwsError::S3ObjectNotFound{}));
  // The error carries the body as text, since the store explains a refusal there, together with
  // the status and the URL.
  if (response->status != 200)
    return std::unexpected(RadarDataError(
        AwsError::S3GetObject{base::decode_utf8_lossy(response->body), response->status, object_url(bucket, key)}));
  std::optional<base::SysTime> last_modified;
  // A missing or unreadable header leaves the time empty; the download still succeeds.
  if (auto header = response->header("last-modified")) last_modified = parse_http_date(*header);
  base::log_trace(kDownloadTarget, "  Object \"{}\" last modified: {}", key,
                  last_modified ? base::format_rfc3339(*last_modified) : std::string("None"));
  DownloadedObject out;
  out.object.key = std::string(key);
  out.object.last_modified = last_modified;
  out.data.assign(response->body.begin(), response->body.end());
  // Counted from the bytes received, not taken from a header.
  out.object.size = out.data.size();
  base::log_trace(kDownloadTarget, "  Object \"{}\" data length: {}", key, out.object.size);
  return out;
}

// Needs UTF-8 text. Broken XML, a different outer element and a failed scan are all errors, so a
// result without objects means that the store really listed none.
RadarResult<ListObjectsResponse> parse_list_objects(std::string_view xml) {
  pugi::xml_document doc;
  // Whitespace-only runs between elements are not text here; CDATA is kept
  // as its own node kind and skipped.
  auto parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    base::log_warn(kListTarget, "Error parsing list objects response: {}", parsed.description());
    return std::unexpected(RadarDataError(AwsError::S3ListObjectsDecoding{
        fmt::format("the answer is no readable XML ({} at byte {})", parsed.description(), parsed.offset)}));
  }
  // Any other document (an error page, a hostile nest of elements) would
  // read as a listing of nothing, and an unreadable answer as an empty day.
  const auto root = doc.document_element();
  if (!root || local_name(root.name()) != "ListBucketResult") {
    base::log_warn(kListTarget, "List objects response is no ListBucketResult document");
    return std::unexpected(RadarDataError(AwsError::S3ListObjectsDecoding{
        root ? fmt::format("the answer is no bucket listing (its outer element is <{}>)",
                           std::string(local_name(root.name())).substr(0, 40))
             : std::string("the answer holds no XML element")}));
  }
  ListingScan scan;
  // Starts at the document, not at its outer element, so that element is entered like the others
  // and resets field.
  scan.walk(doc);
  if (scan.failed)
    return std::unexpected(RadarDataError(AwsError::S3ListObjectsDecoding{"the listing is damaged: " + scan.why}));
  // Folders are children of the root only; their Prefix is not the listing's own.
  for (const auto& folder : root.children()) {
    if (folder.type() != pugi::node_element || local_name(folder.name()) != "CommonPrefixes") continue;
    for (const auto& field : folder.children())
      if (field.type() == pugi::node_element && local_name(field.name()) == "Prefix")
        scan.result.common_prefixes.emplace_back(field.text().get());
  }
  // A member is not moved out of a local by itself; without the move the whole listing would be
  // copied.
  return std::move(scan.result);
}

// Fetches a single page. If more keys exist, the result has truncated set and it is up to the
// caller to refuse it, as list_files does.
RadarResult<ListObjectsResponse> list_objects(std::string_view bucket, std::string_view prefix,
                                              std::optional<std::uint64_t> max_keys,
                                              std::optional<std::string_view> delimiter) {
  auto url = list_objects_url(bucket, prefix, max_keys, delimiter);
  base::log_debug(kListTarget, "Listing objects in bucket \"{}\" with prefix \"{}\"", bucket, prefix);
  base::HttpRequest request;
  request.url = url;
  // A page holds at most 1000 keys of a few hundred bytes each; a bigger
  // answer is no page of this store (an endless body, a gzip bomb).
  request.max_body_bytes = kListingBodyCap;
  auto response = object_store_client().send(request);
  if (!response) return std::unexpected(RadarDataError(AwsError::S3ListObjects{response.error()}));
  base::log_trace(kListTarget, "  List objects response status: {}", response->status);
  // An error document read as a listing would pass for an empty day.
  if (!response->ok()) {
    // Falls back to the bare status number when the helper has no text for this answer.
    auto status = base::http_status_error(*response, url);
    return std::unexpected(RadarDataError(
        AwsError::S3ListObjects{status ? *status : "HTTP status " + std::to_string(response->status)}));
  }
  // Decoded first, because the parser below is told to expect UTF-8 and the body may hold any
  // bytes.
  auto text = base::decode_utf8_lossy(response->body);
  base::log_trace(kListTarget, "  List objects response body length: {}", text.size());
  auto result = parse_list_objects(text);
  if (result) base::log_trace(kListTarget, "  List objects found: {}", result->objects.size());
  return result;
}

// Takes digits alone, with no sign or space, and "08" gives 8. Neither length nor overflow is
// checked here, so callers pass short slices of known length; empty text would give 0.
std::optional<unsigned> fixed_digits(std::string_view s) {
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v;
}

// Reads "20240501" and "123456" as 2024-05-01 12:34:56 UTC. Text that is no real date or time
// gives no value.
std::optional<std::chrono::sys_seconds> utc_from_name_fields(std::string_view yyyymmdd,
                                                             std::string_view hhmmss) {
  // With the lengths fixed, each slice below is complete and none can start past the end.
  if (yyyymmdd.size() != 8 || hhmmss.size() != 6) return std::nullopt;
  auto y = fixed_digits(yyyymmdd.substr(0, 4));
  auto mo = fixed_digits(yyyymmdd.substr(4, 2));
  auto d = fixed_digits(yyyymmdd.substr(6, 2));
  auto hh = fixed_digits(hhmmss.substr(0, 2));
  auto mm = fixed_digits(hhmmss.substr(2, 2));
  auto ss = fixed_digits(hhmmss.substr(4, 2));
  if (!y || !mo || !d || !hh || !mm || !ss) return std::nullopt;
  std::chrono::year_month_day ymd{std::chrono::year(static_cast<int>(*y)), std::chrono::month(*mo),
                                  std::chrono::day(*d)};
  // Must come before the sum below, which would turn an impossible date or hour into some other
  // valid time. Second 60 is allowed and counts as the start of the next minute.
  if (!ymd.ok() || *hh > 23 || *mm > 59 || *ss > 60) return std::nullopt;
  return std::chrono::sys_days(ymd) + std::chrono::hours(*hh) + std::chrono::minutes(*mm) +
         std::chrono::seconds(*ss);
}

}  // namespace radar_archive
