/*
 * Checks the bucket-listing parser, the HTTP date parser, the URL builders and the name rules as
 * plain functions, then runs the download and listing calls against a local fixture store. Those
 * calls are given only a bucket and a key or prefix; the fixture answers them and records each
 * request, so a test can check both the result and the path or query that was sent. Failures are
 * compared by error kind and often by their text from describe(). Tests that expect a refusal
 * before any traffic compare the request count before and after the call.
 */
#include "radar-archive/aws/object_store.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "radar-archive/aws/archive.hpp"
#include "radar-archive/aws/realtime/chunks.hpp"
#include "test-support/compress.hpp"
#include "test-support/object_store_server.hpp"

namespace radar_archive {
namespace {

using namespace std::chrono;

constexpr std::string_view kNs = "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">";

// Wraps the inner elements in the root element the parser insists on, so a refusal in a test comes
// from the inner part and not from a wrong root.
std::string listing(std::string_view inner) {
  return std::string(kNs) + std::string(inner) + "</ListBucketResult>";
}

template <class V>
bool is_aws(const RadarDataError& e) {
  // The error is nested twice: the outer alternative must be AWS before the inner one can be asked
  // for V. Another outer kind gives false here, not a crash.
  auto aws = e.get_if<RadarDataError::AWS>();
  return aws && aws->error.is<V>();
}

// Collects log lines for the length of a scope. The sink captures this, so the destructor has to
// replace it before lines is gone; a later log call would otherwise write into a dead object.
struct Warnings {
  std::vector<std::string> lines;
  Warnings() {
    base::set_log_filter(base::parse_log_filter("warn", [](std::string_view) {}));
    // The sink receives a view, so the text is copied into an owned string to stay readable after
    // the log call returns.
    base::set_log_output([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~Warnings() { base::set_log_output({}); }
  bool any_contains(std::string_view s) const {
    for (const auto& l : lines)
      if (l.find(s) != std::string::npos) return true;
    return false;
  }
};

TEST(ListObjectsXml, ReadsObjectsInOrderWithNamespace) {
  auto r = parse_list_objects(
      listing("<Name>b</Name><IsTruncated>false</IsTruncated>"
              "<Contents><Key>2024/05/01/KTLX/KTLX20240501_000523_V06</Key>"
              "<LastModified>2024-05-01T00:09:12.000Z</LastModified><Size>+42</Size></Contents>"
              "<Contents><Key>a&amp;<![CDATA[x]]>b</Key><Size>7</Size></Contents>"
              "<Contents></Contents>"));
  ASSERT_TRUE(r.has_value());
  // The third Contents is empty and still counts as an object, so a reader of listings has to
  // expect entries whose key is empty.
  ASSERT_EQ(r->objects.size(), 3u);
  EXPECT_EQ(r->objects[0].key, "2024/05/01/KTLX/KTLX20240501_000523_V06");
  // The text was "+42": one leading plus sign is accepted and dropped.
  EXPECT_EQ(r->objects[0].size, 42u);
  ASSERT_TRUE(r->objects[0].last_modified);
  EXPECT_EQ(*r->objects[0].last_modified, sys_days(2024y / May / 1) + 9min + 12s);
  // Text runs concatenate; CDATA is not text.
  EXPECT_EQ(r->objects[1].key, "a&b");
  EXPECT_FALSE(r->objects[1].last_modified);
  // With no child elements each field keeps its default: an empty key, size 0 and no time.
  EXPECT_EQ(r->objects[2], BucketObject{});
  EXPECT_FALSE(r->truncated);
}

// The flag is compared as exact text. "True" and "1" are not errors either; they read as not
// truncated, just like "false".
TEST(ListObjectsXml, TruncatedOnlyForLowerCaseTrue) {
  for (auto [text, want] : std::vector<std::pair<std::string, bool>>{
           {"true", true}, {"True", false}, {"1", false}, {"false", false}}) {
    auto r = parse_list_objects(listing("<IsTruncated>" + text + "</IsTruncated>"));
    ASSERT_TRUE(r.has_value()) << text;
    EXPECT_EQ(r->truncated, want) << text;
  }
}

TEST(ListObjectsXml, SizeTexts) {
  auto one = [](std::string size) {
    return parse_list_objects(listing("<Contents><Key>k</Key><Size>" + size + "</Size></Contents>"));
  };
  // This is 2^64 - 1, the largest size that fits. The value one higher is among the refused texts
  // below, which shows that overflow is caught and does not wrap to 0.
  ASSERT_TRUE(one("18446744073709551615").has_value());
  EXPECT_EQ(one("18446744073709551615")->objects[0].size, UINT64_MAX);
  EXPECT_EQ(one("")->objects.at(0).size, 0u);  // an empty element delivers no text
  // In turn: a minus sign, a fraction, one past the 64-bit range, a leading space, and a plus sign
  // with no digits after it.
  for (std::string bad : {"-1", "4.0", "18446744073709551616", " 4", "+"}) {
    // A fresh collector for each text means each refusal must log its own warning; one from an
    // earlier pass cannot satisfy the check.
    Warnings w;
    auto r = one(bad);
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_TRUE(is_aws<AwsError::S3ListObjectsDecoding>(r.error())) << bad;
    EXPECT_TRUE(w.any_contains("Error parsing object size: ")) << bad;
  }
}

TEST(ListObjectsXml, FieldOutsideContentsFails) {
  Warnings w;
  // Code is no field of an object and is passed over, so it is the Key, a known field with no open
  // Contents, that causes the refusal.
  auto r = parse_list_objects(listing("<Code>AccessDenied</Code><Key>secret</Key>"));
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(is_aws<AwsError::S3ListObjectsDecoding>(r.error()));
  EXPECT_TRUE(w.any_contains("Expected item for object field: Key"));
}

TEST(ListObjectsXml, SecondContentsStartDiscardsTheFirst) {
  // The current field survives the end of <Key>, so the stray text after it is key text too.
  auto r = parse_list_objects(listing("<Contents><Key>a</Key><Contents><Key>b</Key></Contents></Contents>"));
  ASSERT_TRUE(r.has_value());
  // The inner start replaces the object holding "a", the inner end stores "b", and the outer end
  // then has no open object to add. That leaves one entry, not two.
  ASSERT_EQ(r->objects.size(), 1u);
  EXPECT_EQ(r->objects[0].key, "b");
}

// A hostile listing nested 100,000 levels deep is read like any other, an
// object at the bottom included, and the objects on the way out keep their order.
TEST(ListObjectsXml, DeepNestingIsWalkedWithoutRecursion) {
  constexpr int kDepth = 100'000;
  std::string doc = "<Contents><Key>first</Key></Contents>";
  for (int i = 0; i < kDepth; ++i) doc += "<a>";
  // The object sits below all the opened elements. Reading it right shows that Contents is
  // recognised at any depth, not just directly under the root.
  doc += "<Contents><Key>deep</Key><Size>3</Size></Contents>";
  for (int i = 0; i < kDepth; ++i) doc += "</a>";
  doc += "<Contents><Key>last</Key></Contents>";
  const auto r = parse_list_objects(listing(doc));
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->objects.size(), 3u);
  EXPECT_EQ(r->objects[0].key, "first");
  EXPECT_EQ(r->objects[1].key, "deep");
  EXPECT_EQ(r->objects[1].size, 3u);
  EXPECT_EQ(r->objects[2].key, "last");
}

// A key, time or size is text in a listing: one holding elements, nested
// however deep, refuses the listing and says so, instead of giving objects
// with empty keys. The other refusals say what is wrong too.
TEST(ListObjectsXml, AFieldHoldingElementsRefusesTheListingAndSaysWhy) {
  // The key text is present, but 100,000 elements down, so the parser must refuse the element
  // children and not pick up the text beneath them.
  std::string deep_key = "<Contents><Key>";
  for (int i = 0; i < 100'000; ++i) deep_key += "<b>";
  deep_key += "2022/03/17/KLOT/KLOT20220317_000842_V06";
  for (int i = 0; i < 100'000; ++i) deep_key += "</b>";
  deep_key += "</Key></Contents>";
  struct Case {
    std::string doc;
    std::string text;
  };
  const Case cases[] = {
      {listing(deep_key),
       "error decoding S3 list objects response: the listing is damaged: its Key holds other elements instead of "
       "text"},
      {listing("<Contents><Key>a</Key><Size><i>3</i></Size></Contents>"),
       "error decoding S3 list objects response: the listing is damaged: its Size holds other elements instead of "
       "text"},
      {listing("<Contents><LastModified><x/></LastModified></Contents>"),
       "error decoding S3 list objects response: the listing is damaged: its LastModified holds other elements "
       "instead of text"},
      {listing("<Key>stray</Key>"),
       "error decoding S3 list objects response: the listing is damaged: it has a Key outside any object"},
      {listing("<Contents><Size>-1</Size></Contents>"),
       "error decoding S3 list objects response: the listing is damaged: an object's size '-1' is no number of "
       "bytes"},
      {"<html><body>Sign in</body></html>",
       "error decoding S3 list objects response: the answer is no bucket listing (its outer element is <html>)"},
  };
  for (const Case& c : cases) {
    const auto r = parse_list_objects(c.doc);
    // The deep document takes about 700,000 characters (3 for each opening tag, 4 for each closing
    // one), so a failure prints only its start.
    ASSERT_FALSE(r.has_value()) << c.doc.substr(0, 80);
    EXPECT_TRUE(is_aws<AwsError::S3ListObjectsDecoding>(r.error()));
    EXPECT_EQ(describe(r.error()), c.text);
  }
  // Elements beside the fields, however deep, are no fault: the keys are read.
  const auto beside = parse_list_objects(listing("<Contents><Key>k</Key><Owner><ID><x>1</x></ID></Owner></Contents>"));
  ASSERT_TRUE(beside.has_value());
  ASSERT_EQ(beside->objects.size(), 1u);
  EXPECT_EQ(beside->objects[0].key, "k");
}

TEST(ListObjectsXml, DocumentsThatDoNotParseAreErrors) {
  std::string cut =
      listing("<Contents><Key>a</Key></Contents><Contents><Key>b</Key></Contents><Contents><Ke");
  // listing() has put the closing root tag after "<Ke", so the text is cut again right behind
  // those three characters. The document then ends inside a tag, after two complete objects, and
  // must give an error, not those two objects.
  cut.resize(cut.find("<Ke", cut.rfind("<Contents>")) + 3);
  for (std::string doc : {std::string(), std::string("not xml at all"), cut}) {
    auto r = parse_list_objects(doc);
    ASSERT_FALSE(r.has_value()) << doc;
    EXPECT_TRUE(is_aws<AwsError::S3ListObjectsDecoding>(r.error()));
  }
}

// A document of another root, however deep, is no listing of nothing: its
// reader says it could not read the answer.
TEST(ListObjectsXml, OnlyAListBucketResultIsAListing) {
  std::string deep;
  for (int i = 0; i < 100'000; ++i) deep += "<a>";
  deep += "<Contents><Key>x</Key></Contents>";
  for (int i = 0; i < 100'000; ++i) deep += "</a>";
  // The last document also holds a Key, but its root already rules it out.
  for (const std::string& doc : {deep, std::string("<ListAllMyBucketsResult/>"),
                                 std::string("<Error><Code>AccessDenied</Code><Key>secret</Key></Error>")}) {
    auto r = parse_list_objects(doc);
    ASSERT_FALSE(r.has_value()) << doc.substr(0, 40);
    EXPECT_TRUE(is_aws<AwsError::S3ListObjectsDecoding>(r.error()));
  }
  // An empty root is a valid listing of no objects, and the namespace attribute is not required.
  EXPECT_TRUE(parse_list_objects("<ListBucketResult/>").has_value());
}

TEST(HttpDate, ParsesHttpDatesOnly) {
  // The three accepted spellings name this one instant: 03:12:31 at -0500 is five hours later in
  // UTC, 08:12:31, and 00:12:31 PST is eight hours later, the same time. The second one also shows
  // that the weekday may be left out.
  auto t = sys_days(1994y / November / 15) + 8h + 12min + 31s;
  EXPECT_EQ(parse_http_date("Tue, 15 Nov 1994 08:12:31 GMT"), t);
  EXPECT_EQ(parse_http_date("15 Nov 1994 03:12:31 -0500"), t);
  EXPECT_EQ(parse_http_date("Tue, 15 Nov 1994 00:12:31 PST"), t);
  // Calendar and clock values are checked, not carried over: 31 February does not become March and
  // hour 25 does not become the next day. A single byte after the zone is refused too.
  for (std::string bad : {"", "1994-11-15T08:12:31Z", "Tue, 31 Feb 1994 08:12:31 GMT",
                          "Tue, 15 Nov 1994 25:12:31 GMT", "Tue, 15 Foo 1994 08:12:31 GMT",
                          "Tue, 15 Nov 1994 08:12:31 XYZ", "Tue, 15 Nov 1994 08:12:31 GMT\x01"})
    EXPECT_FALSE(parse_http_date(bad)) << bad;
}

TEST(ObjectStoreUrls, VirtualHostedForms) {
  // Keys and prefixes go into the URL as they are, with the space and the slashes unescaped.
  EXPECT_EQ(object_url(kArchiveBucket, "2024/05/01/KTLX/x y"),
            "https://unidata-nexrad-level2.s3.amazonaws.com/2024/05/01/KTLX/x y");
  // Without a limit the max-keys parameter is left out altogether, which leaves the page size to
  // the store.
  EXPECT_EQ(list_objects_url(kArchiveBucket, "2024/05/01/KTLX", std::nullopt),
            "https://unidata-nexrad-level2.s3.amazonaws.com/?list-type=2&prefix=2024/05/01/KTLX");
  EXPECT_EQ(list_objects_url(kChunksBucket, "KLOT/", 1000),
            "https://unidata-nexrad-level2-chunks.s3.amazonaws.com/?list-type=2&prefix=KLOT/&max-keys=1000");
}

// The test framework builds a new fixture for each test, so objects, routes, page limits and
// recorded requests do not carry over. The time t0 is the one spelled in the volume names,
// 20240501_000523.
class ObjectStoreTest : public ::testing::Test {
 protected:
  base::SysTime t0 = sys_days(2024y / May / 1) + 5min + 23s;
  test_support::ObjectStoreServer store{{std::string(kArchiveBucket), std::string(kChunksBucket)}};
};

TEST_F(ObjectStoreTest, DownloadCarriesBytesAndLastModified) {
  // The length is given because the data starts with a zero byte, which would otherwise end the
  // string at once. The bytes 0 and 0xff show that the body is not handled as text.
  store.put(std::string(kArchiveBucket), "a/b", std::string("\0\x01\xff", 3), t0);
  auto r = download_object(kArchiveBucket, "a/b", kVolumeBodyCap);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->data, (Bytes{0, 1, 0xff}));
  EXPECT_EQ(r->object.key, "a/b");
  EXPECT_EQ(r->object.size, 3u);
  EXPECT_EQ(r->object.last_modified, t0);
  // The fixture is addressed with the bucket as the first path segment, unlike object_url(), which
  // puts it in the host name.
  EXPECT_EQ(store.requests().back().path, "/unidata-nexrad-level2/a/b");
}

TEST_F(ObjectStoreTest, DownloadStatuses) {
  auto missing = download_object(kArchiveBucket, "nope", kVolumeBodyCap);
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(is_aws<AwsError::S3ObjectNotFound>(missing.error()));

  // The route replaces the store's own answer for this path. A 403 must stay distinct from a
  // missing object and keep the response body as its text.
  store.server().route("GET", "/unidata-nexrad-level2/denied", [](const auto&) {
    return test_support::FixtureResponse{403, {}, "<Error><Code>AccessDenied</Code></Error>"};
  });
  auto denied = download_object(kArchiveBucket, "denied", kVolumeBodyCap);
  ASSERT_FALSE(denied.has_value());
  auto aws = denied.error().get_if<RadarDataError::AWS>();
  ASSERT_TRUE(aws);
  auto get = std::get_if<AwsError::S3GetObject>(&aws->error.value);
  ASSERT_TRUE(get);
  EXPECT_EQ(get->text, "<Error><Code>AccessDenied</Code></Error>");

  // A Last-Modified that cannot be read does not fail the download; the data is delivered and the
  // time is left unset.
  store.server().route("GET", "/unidata-nexrad-level2/undated", [](const auto&) {
    return test_support::FixtureResponse{200, {{"Last-Modified", "yesterday"}}, "x"};
  });
  auto undated = download_object(kArchiveBucket, "undated", kVolumeBodyCap);
  ASSERT_TRUE(undated.has_value());
  EXPECT_FALSE(undated->object.last_modified);
}

TEST_F(ObjectStoreTest, ListingSendsPrefixAndMaxKeysAndReadsTruncation) {
  for (int i = 0; i < 3; ++i)
    store.put(std::string(kChunksBucket), "KLOT/" + std::to_string(i), "x", t0 + seconds(i));
  // This key differs from the prefix in its fourth letter only, so it would show up if the prefix
  // were not applied.
  store.put(std::string(kChunksBucket), "KLOX/0", "x", t0);
  auto all = list_objects(kChunksBucket, "KLOT/");
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->objects.size(), 3u);
  EXPECT_EQ(all->objects[2].key, "KLOT/2");
  EXPECT_EQ(all->objects[2].last_modified, t0 + 2s);
  EXPECT_FALSE(all->truncated);
  EXPECT_EQ(store.requests().back().query, "list-type=2&prefix=KLOT/");

  // Two of three matching objects fit the page. The call returns that one page with the flag set
  // and does not fetch the rest, so following on is up to the caller.
  auto page = list_objects(kChunksBucket, "KLOT/", 2);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->objects.size(), 2u);
  EXPECT_TRUE(page->truncated);
  EXPECT_EQ(store.requests().back().query, "list-type=2&prefix=KLOT/&max-keys=2");
}

TEST_F(ObjectStoreTest, ListingErrorStatusIsAnError) {
  // A listing asks for the bucket's root path with the prefix in the query. A bad status is
  // reported as S3ListObjects, apart from the decoding error for an answer that cannot be read.
  store.server().route("GET", "/unidata-nexrad-level2/", [](const auto&) {
    return test_support::FixtureResponse{503, {}, "<Error><Code>SlowDown</Code></Error>"};
  });
  auto r = list_objects(kArchiveBucket, "2024/05/01/KTLX");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(is_aws<AwsError::S3ListObjects>(r.error()));
}

// An answer bigger than any page of the store ends at the listing's cap.
TEST_F(ObjectStoreTest, AListingAnswerPastTheCapIsRefused) {
  // The body is a well-formed listing with status 200, so its size is the only ground for refusing
  // it.
  store.server().route("GET", "/unidata-nexrad-level2/", [](const auto&) {
    return test_support::FixtureResponse{
        200, {}, listing("<Name>" + std::string(kListingBodyCap, 'n') + "</Name>")};
  });
  auto r = list_objects(kArchiveBucket, "2024/05/01/KTLX");
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(describe(r.error()).find(fmt::format("is larger than {} bytes", kListingBodyCap)), std::string::npos)
      << describe(r.error());
}

// Each kind of answer of the store ends at its own cap, sized to the real
// objects of that kind, whether the body never ends or is a small gzip
// stream that inflates past the cap; none is read to the client's default.
TEST_F(ObjectStoreTest, EachKindOfAnswerEndsAtItsOwnCap) {
  // The chunk name must match what make_chunk_id() composes below from t0, sequence 2 and the
  // intermediate position; otherwise the fetch would miss the route.
  const std::string volume = "KTLX20240501_000523_V06";
  const std::string chunk = "20240501-000523-002-I";
  // Pairs the path an answer is served on with the call that requests it and the cap that should
  // stop it.
  struct Kind {
    const char* what;
    std::string path;
    std::uint64_t cap;
    std::function<std::string()> fetch;  // the error text, empty on success
  };
  const auto text_of = [](const auto& r) { return r ? std::string() : describe(r.error()); };
  const Kind kinds[] = {
      {"volume", "/unidata-nexrad-level2/2024/05/01/KTLX/" + volume, kVolumeBodyCap,
       [&] { return text_of(download_file(volume)); }},
      {"chunk", "/unidata-nexrad-level2-chunks/" + chunk_key("KTLX", 7, chunk), kChunkBodyCap,
       [&] { return text_of(download_chunk("KTLX", make_chunk_id("KTLX", 7, floor<seconds>(t0), 2,
                                                                   ChunkPosition::Intermediate))); }},
      {"listing", "/unidata-nexrad-level2/", kListingBodyCap,
       [&] { return text_of(list_objects(kArchiveBucket, "2024/05/01/KTLX")); }},
  };
  for (const auto& kind : kinds) {
    // One byte past the cap once inflated, yet small when sent because it is all zeros. Counting
    // only the received bytes would let it through.
    const auto bomb = test_support::pack(test_support::Packing::gzip, std::vector<std::uint8_t>(kind.cap + 1, 0), 9);
    const std::pair<const char*, test_support::FixtureResponse> bodies[] = {
        {"endless", test_support::FixtureResponse{200, {}, std::string(1000, 'x'), {}, {}, false,
                                                  std::string(64 << 10, 'x')}},
        {"gzip bomb", test_support::FixtureResponse{
                          200, {{"Content-Encoding", "gzip"}}, std::string(bomb.begin(), bomb.end())}},
    };
    for (const auto& [body, response] : bodies) {
      // The handler refers to response and does not copy it, so the fetch has to run within this
      // pass. Setting the route again replaces the body of the pass before.
      store.server().route("GET", kind.path, [&response](const auto&) { return response; });
      // A fetch that wrongly succeeds gives an empty text, which fails the search below as well.
      const std::string error = kind.fetch();
      EXPECT_NE(error.find(fmt::format("is larger than {} bytes", kind.cap)), std::string::npos)
          << kind.what << ", " << body << ": " << error;
    }
  }
}

TEST(VolumeNames, ScanTimeAndNaming) {
  EXPECT_EQ(volume_scan_time("KTLX20240501_000523_V06"), sys_days(2024y / May / 1) + 5min + 23s);
  // Date and time may be joined by a dash as well as an underscore, and the version suffix is not
  // needed.
  EXPECT_EQ(volume_scan_time("KTLX20240501-000523"), sys_days(2024y / May / 1) + 5min + 23s);
  for (std::string bad : {"abc", "KTLX20240231_000523_V06", "KTLX20240501_246000_V06", "KTLX2024050"})
    EXPECT_FALSE(volume_scan_time(bad)) << bad;
  EXPECT_TRUE(is_site_identifier("KTLX"));
  EXPECT_TRUE(is_site_identifier("ktl1"));
  // Four letters or digits are required, so a slash or dots cannot enter the key path through the
  // site.
  for (std::string bad : {"KTL", "KTLXX", "K/LX", "..", "KT X"}) EXPECT_FALSE(is_site_identifier(bad)) << bad;
  EXPECT_TRUE(is_archive_volume_name("KTLX20240501_000523_V06"));
  // One lower-case ".gz" at the end is the only use of a dot accepted here; a second one, upper
  // case or a bare ".gz" is refused.
  EXPECT_TRUE(is_archive_volume_name("KTLX20130520_201643_V06.gz"));
  for (std::string bad : {"", "../x", "a/b", "a.b", "a b", ".gz", "x.gz.gz", "x.GZ", "x.gz/"})
    EXPECT_FALSE(is_archive_volume_name(bad)) << bad;
}

TEST_F(ObjectStoreTest, ListFilesMapsKeysToNames) {
  const std::string b(kArchiveBucket);
  store.put(b, "2024/05/01/KTLX/KTLX20240501_000523_V06", "v", t0);
  store.put(b, "2024/05/01/KTLX/sub/file", "v", t0);
  store.put(b, "2024/05/01/KTLXA", "v", t0);
  store.put(b, "2024/05/02/KTLX/KTLX20240502_000523_V06", "v", t0);
  auto names = list_files("KTLX", sys_days(2024y / May / 1));
  ASSERT_TRUE(names.has_value());
  // The prefix has no closing slash, so KTLXA matches too. A name is what follows the fourth path
  // segment with the slashes removed: "sub/file" becomes "subfile", and KTLXA, having just four
  // segments, gives an empty name.
  EXPECT_EQ(*names, (std::vector<std::string>{"KTLX20240501_000523_V06", "subfile", ""}));
  EXPECT_EQ(store.requests().back().query, "list-type=2&prefix=2024/05/01/KTLX");

  // With three matches and one per page the answer is incomplete. list_files() then fails rather
  // than return part of the day.
  store.set_page_limit(1);
  auto truncated = list_files("KTLX", sys_days(2024y / May / 1));
  ASSERT_FALSE(truncated.has_value());
  EXPECT_TRUE(is_aws<AwsError::TruncatedListObjectsResponse>(truncated.error()));
  EXPECT_EQ(describe(truncated.error()), "unexpected truncated S3 list objects response");

  auto count = store.requests().size();
  auto bad = list_files("KT/X", sys_days(2024y / May / 1));
  ASSERT_FALSE(bad.has_value());
  EXPECT_TRUE(is_aws<AwsError::InvalidSiteIdentifier>(bad.error()));
  // An unchanged count shows that the site was refused before a request was sent.
  EXPECT_EQ(store.requests().size(), count);
}

TEST_F(ObjectStoreTest, DownloadFileBuildsTheDayKey) {
  // The caller gives only the file name; the day and the site in the stored key have to be derived
  // from it.
  store.put(std::string(kArchiveBucket), "2024/05/01/KTLX/KTLX20240501_000523_V06", "volume", t0);
  auto bytes = download_file("KTLX20240501_000523_V06");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "volume");

  auto count = store.requests().size();
  auto undated = download_file("abc");
  ASSERT_FALSE(undated.has_value());
  EXPECT_TRUE(is_aws<AwsError::DateTime>(undated.error()));
  EXPECT_EQ(describe(undated.error()), "error decoding date/time");
  // The date at its usual offset is valid here, so the refusal comes from the first four
  // characters, "K/TX".
  auto odd = download_file("K/TX20240501_000523_V06");
  ASSERT_FALSE(odd.has_value());
  EXPECT_TRUE(is_aws<AwsError::InvalidSiteIdentifier>(odd.error()));
  EXPECT_EQ(store.requests().size(), count);

  // A well-formed name passes the local checks, so this failure comes from the store's answer.
  auto missing = download_file("KTLX20240501_010000_V06");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(describe(missing.error()), "AWS S3 object not found");
}

}  // namespace
}  // namespace radar_archive
