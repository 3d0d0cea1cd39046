// The placefile layer fetched from a loopback server standing in for a
// placefile host, and place search against the place-search service.

#include <gtest/gtest.h>

#include "dezova/features/placefile.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/geocode.hpp"
#include "test-support/http_server.hpp"

namespace {

using namespace dezova;
using test_support::FixtureRequest;
using test_support::FixtureResponse;

// Requests under this prefix are rewritten to the loopback server, so the tests can use ordinary
// https URLs without reaching a real host.
constexpr std::string_view kHost = "https://placefiles.example.org";

// Both the placefile host and the place-search service are mapped to the same server. Its base URL
// is read here, so the server must exist before the client is made.
base::HttpClient placefile_client(const test_support::FixtureServer& server) {
  base::HttpClientOptions o;
  o.rewrites = {{std::string(kHost), server.base_url()},
                {std::string(service::kPlaceSearch), server.base_url()}};
  return base::HttpClient(o);
}

TEST(PlacefileFetch, IconSheetNamesFollowTheUrl) {
  Placefile p;
  // Each pair is the name as given and the name expected after resolving. Leading "./" parts are
  // removed, even repeated ones, while "../" is kept as written. A name that starts with
  // lower-case "http" is left alone, which covers "httpicon.png" too; upper-case "HTTP" does not
  // match and is joined to the base like a relative name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"./icons/hail.png", "https://h.example/pf/icons/hail.png"},
      {"././hail.png", "https://h.example/pf/hail.png"},
      {"../hail.png", "https://h.example/pf/../hail.png"},
      {"hail.png", "https://h.example/pf/hail.png"},
      {"https://cdn.example/x.png", "https://cdn.example/x.png"},
      {"http://cdn.example/x.png", "http://cdn.example/x.png"},
      {"httpicon.png", "httpicon.png"},
      {"HTTP://cdn.example/x.png", "https://h.example/pf/HTTP://cdn.example/x.png"},
  };
  // The case index serves as the icon file number, so the expected name is found under the same
  // index after resolving.
  for (std::uint32_t i = 0; i < cases.size(); ++i) p.icon_files[i] = IconFile{cases[i].first, 1, 1, 0, 0};
  // Resolving changes the names in place, so the second check needs a copy taken before the first
  // call.
  Placefile no_base = p;
  resolve_icon_file_names(p, "https://h.example/pf/storms.txt");
  for (std::uint32_t i = 0; i < cases.size(); ++i) EXPECT_EQ(p.icon_files[i].file_name, cases[i].second) << i;
  // Without a slash there is no directory to join to, so the names stay as given, "./" included.
  resolve_icon_file_names(no_base, "storms.txt");
  for (std::uint32_t i = 0; i < cases.size(); ++i) EXPECT_EQ(no_base.icon_files[i].file_name, cases[i].first);
  // The icon loader fetches only http and https addresses.
  EXPECT_TRUE(base::is_http_url(p.icon_files[0].file_name));
  EXPECT_FALSE(base::is_http_url("file:///etc/passwd"));
  // The resolver lets this name through unchanged, and this check is what keeps it from being
  // fetched.
  EXPECT_FALSE(base::is_http_url("httpicon.png"));
  EXPECT_FALSE(base::is_http_url("https://"));
}

TEST(PlacefileFetch, DecodesByCharsetParsesAndResolves) {
  test_support::FixtureServer server;
  // Windows-1252 bytes: e acute (0xE9) and a right quote (0x92) in the title.
  server.file("/pf/latin.txt",
              "Title: Caf\xE9 \x92reports\x92\r\nIconFile: 1, 16, 16, 8, 8, ./i.png\r\nPlace: 35, -97, x\r\n",
              {{"Content-Type", "text/plain; charset=\"ISO-8859-1\""}});
  // The same accented byte as above, but with no charset in the header.
  server.file("/pf/plain.txt", "Title: Caf\xE9\nPlace: 35, -97, x\n", {{"Content-Type", "text/plain"}});
  server.file("/pf/empty.txt", "", {{"Content-Type", "text/plain; charset=utf-8"}});
  server.file("/pf/odd.txt", "Title: \xE9",
              {{"Content-Type", "text/plain; charset=x-no-such-set//TRANSLIT"}});
  auto client = placefile_client(server);

  auto latin = fetch_placefile_layer(client, std::string(kHost) + "/pf/latin.txt");
  ASSERT_TRUE(latin) << latin.error();
  // The header says ISO-8859-1, in which 0x92 is a control character, yet the title gets a right
  // quote: the label is read as Windows-1252, as browsers do. The quotes around the charset value
  // are not part of the name.
  EXPECT_EQ(latin->title, "Caf\xC3\xA9 \xE2\x80\x99reports\xE2\x80\x99");
  EXPECT_EQ(latin->items.size(), 1u);
  // The sheet name is resolved against the URL that was asked for, not against the loopback
  // address the request was rewritten to.
  EXPECT_EQ(latin->icon_files.at(1).file_name, std::string(kHost) + "/pf/i.png");
  const auto req = server.requests().at(0);
  EXPECT_EQ(req.target, "/pf/latin.txt");  // the URL as written, nothing added

  auto plain = fetch_placefile_layer(client, std::string(kHost) + "/pf/plain.txt");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->title, "Caf\xEF\xBF\xBD");  // no charset: UTF-8, the bad byte replaced

  // An empty body is a valid placefile with no items.
  auto empty = fetch_placefile_layer(client, std::string(kHost) + "/pf/empty.txt");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->items.empty());
  auto odd = fetch_placefile_layer(client, std::string(kHost) + "/pf/odd.txt");
  ASSERT_TRUE(odd);
  // An unknown charset name is no error. The text is read as UTF-8, where a lone 0xE9 is invalid
  // and becomes U+FFFD.
  EXPECT_EQ(odd->title, "\xEF\xBF\xBD");
}

TEST(PlacefileFetch, FailuresAndCaps) {
  test_support::FixtureServer server;
  server.route("GET", "/pf/gone.txt", [](const FixtureRequest&) {
    return FixtureResponse{404, {{"Content-Type", "text/html"}}, "<html><body>Not Found</body></html>"};
  });
  // The body is one byte over the limit. It consists of semicolons, which the parser would take as
  // a comment, so the size alone makes the fetch fail.
  server.route("GET", "/pf/huge.txt", [](const FixtureRequest&) {
    return FixtureResponse{200, {{"Content-Type", "text/plain"}}, std::string(kPlacefileBodyLimit + 1, ';')};
  });
  server.route("GET", "/pf/page.html", [](const FixtureRequest&) {
    return FixtureResponse{
        200, {{"Content-Type", "text/html"}}, "<html><body>Sign in to continue</body></html>"};
  });
  auto client = placefile_client(server);
  auto gone = fetch_placefile_layer(client, std::string(kHost) + "/pf/gone.txt");
  ASSERT_FALSE(gone);
  // The message names the URL the caller asked for and not the rewritten one.
  EXPECT_EQ(gone.error(),
            "HTTP status client error (404 Not Found) for url (https://placefiles.example.org/pf/gone.txt)");
  EXPECT_FALSE(fetch_placefile_layer(client, std::string(kHost) + "/pf/huge.txt"));
  auto page = fetch_placefile_layer(client, std::string(kHost) + "/pf/page.html");
  ASSERT_TRUE(page);  // not a placefile: empty, not an error
  EXPECT_TRUE(page->items.empty());
  EXPECT_EQ(page->title, "");
  // The count is taken before the two refused schemes and compared after them, to show that
  // neither call sent the server a request.
  const auto before = server.request_count();
  EXPECT_FALSE(fetch_placefile_layer(client, "file:///etc/hostname"));
  EXPECT_FALSE(fetch_placefile_layer(client, "ftp://placefiles.example.org/pf/x.txt"));
  EXPECT_EQ(server.request_count(), before);
}

TEST(PlacefileFetch, CharsetParameter) {
  EXPECT_EQ(content_type_charset("text/plain; charset=windows-1252"), "windows-1252");
  // The parameter is found after another one, its name matches in any case, and the quotes are
  // taken off its value.
  EXPECT_EQ(content_type_charset("text/plain;format=flowed; CHARSET=\"utf-8\""), "utf-8");
  EXPECT_EQ(content_type_charset("text/plain"), "");
  // Bytes 0x93 and 0x94 are the curly double quotes of Windows-1252, U+201C and U+201D.
  EXPECT_EQ(decode_text_in_charset("\x93q\x94", "windows-1252"), "\xE2\x80\x9Cq\xE2\x80\x9D");
  // A sequence the named set cannot finish is replaced.
  EXPECT_EQ(decode_text_in_charset(std::string_view("a\0b", 3), "utf-16le"), "a\xEF\xBF\xBD");
  EXPECT_EQ(decode_text_in_charset("a\x80z", "us-ascii"), "a\xE2\x82\xACz");  // read as browsers do
  // 0xA4 is the euro sign in ISO-8859-15 but the currency sign in ISO-8859-1, so this set must be
  // told apart from its better-known relative.
  EXPECT_EQ(decode_text_in_charset("\xA4", "iso-8859-15"), "\xE2\x82\xAC");
  // With the suffix the name is not recognised and the text is read as UTF-8. Had it been taken as
  // KOI8-R, 0xE9 would have become a Cyrillic letter.
  EXPECT_EQ(decode_text_in_charset("ok\xE9", "koi8-r//TRANSLIT"), "ok\xEF\xBF\xBD");
}

// Gives each test a server with a /search route, and a client whose place-search requests go to
// it. The handler reads reply when a request arrives, so a test changes the answer by assigning to
// reply, without registering the route again.
class PlaceSearch : public ::testing::Test {
 protected:
  // Must be declared before client, whose initializer reads the server's address.
  test_support::FixtureServer server;
  base::HttpClient client = placefile_client(server);
  std::string reply = "[]";
  void SetUp() override {
    server.route("GET", "/search", [this](const FixtureRequest&) {
      return FixtureResponse{200, {{"Content-Type", "application/json"}}, reply};
    });
  }
};

TEST_F(PlaceSearch, SendsTheTrimmedQueryAndLabelsTheFirstMatch) {
  reply = R"([{"place_id":1,"lat":"35.2225668","lon":"-97.4394777",
    "display_name":"Norman, Cleveland County, Oklahoma, United States","type":"city"},
    {"lat":"1","lon":"2","display_name":"Other"}])";
  auto m = geocode_place_search(client, "  Norman, OK \t");
  ASSERT_TRUE(m) << m.error();
  // The label keeps the first two comma-separated parts of display_name, and the coordinates are
  // parsed from JSON strings. The second entry in the reply is ignored.
  EXPECT_EQ(*m, (PlaceMatch{"Norman, Cleveland County", 35.2225668, -97.4394777}));
  const auto req = server.requests().at(0);
  // The query is trimmed before it is encoded: the comma becomes %2C and the inner space a plus
  // sign.
  EXPECT_EQ(req.query, "q=Norman%2C+OK&format=json&limit=1");
  EXPECT_EQ(req.header("accept"), "application/json");
  EXPECT_TRUE(req.header("user-agent")->starts_with("gustline ("));

  reply = R"([{"lat":"1.5","lon":"2.5","display_name":"  Moore  "}])";
  EXPECT_EQ(geocode_place_search(client, "moore")->label, "Moore");
  reply = R"([{"lat":"1.5","lon":"2.5","display_name":7}])";
  // A display_name that is not a string is passed over, and the trimmed query becomes the label.
  EXPECT_EQ(geocode_place_search(client, " moore ")->label, "moore");
  reply = R"([{"lat":"1.5","lon":"2.5","display_name":" , "}])";
  // The name splits into two empty parts, and joining them leaves just the separator.
  EXPECT_EQ(geocode_place_search(client, "x")->label, ", ");
}

TEST_F(PlaceSearch, Failures) {
  auto blank = geocode_place_search(client, " \t ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "Enter an address or place");
  // A blank query is refused before anything is sent.
  EXPECT_EQ(server.request_count(), 0u);

  struct Case {
    std::string reply, error;
  };
  // An empty list and an object in place of a list both count as no match. Once there is a first
  // entry, lat and lon must both be strings that hold a number and nothing else: a JSON number, a
  // leading space, a missing lon or an entry that is no object gives the coordinates error.
  for (const auto& c : std::vector<Case>{
           {"[]", "No match for \"Nowhere\""},
           {R"({"error":"Unable to geocode"})", "No match for \"Nowhere\""},
           {R"([{"lat":35.2,"lon":"-97.4"}])", "Bad coordinates in result"},
           {R"([{"lat":"35.2","lon":" -97.4"}])", "Bad coordinates in result"},
           {R"([{"lat":"35.2"}])", "Bad coordinates in result"},
           {R"([7])", "Bad coordinates in result"},
       }) {
    reply = c.reply;
    auto r = geocode_place_search(client, "Nowhere");
    ASSERT_FALSE(r) << c.reply;
    EXPECT_EQ(r.error(), c.error) << c.reply;
  }
  reply = "<html><body>Rate limited</body></html>";
  auto html = geocode_place_search(client, "Nowhere");
  ASSERT_FALSE(html);
  // The status is 200 here, so the failure comes from the JSON parser, which stops at the very
  // first character.
  EXPECT_NE(html.error().find("at line 1 column 1"), std::string::npos) << html.error();

  // The later registration takes over from the one made in SetUp, so the next search gets status
  // 429.
  server.route("GET", "/search", [](const FixtureRequest&) {
    return FixtureResponse{429, {{"Content-Type", "text/html"}}, "<html>Too many requests</html>"};
  });
  auto limited = geocode_place_search(client, "Nowhere");
  ASSERT_FALSE(limited);
  EXPECT_NE(limited.error().find("429"), std::string::npos) << limited.error();
}

}  // namespace
