/*
 * Checks the path from an NHC page address to the advisory text shown for a storm. Pure functions
 * are tested first: one cuts the text out of a page, the other decides whether an address may be
 * fetched. The task tests then run both together through a loopback server and read the outcome
 * from a channel, where success and failure arrive as the same kind of message.
 */
#include <gtest/gtest.h>

#include "dezova/feeds/tropical/tropical.hpp"
#include "dezova/tests/feeds/tropical/tropical_fixtures.hpp"

namespace {

using test_support::FixtureRequest;
using test_support::FixtureResponse;

TEST(ProductTextFromPage, FirstPreBlockTrimmedWithFiveReferences) {
  // The second row starts with a stray closing tag, so the end of the block has to be searched for
  // after its opening tag. Tag names are matched in lower case only, which is why the PRE block is
  // passed over.
  const std::pair<std::string, std::string> found[] = {
      {"<pre>\n  A &lt;B&gt; &quot;C&quot; D&#39;s &amp; E\u3000\n</pre>", "A <B> \"C\" D's & E"},
      {"</pre><pre>first</pre><pre>second</pre>", "first"},
      // The ampersand is replaced last; other numeric references stay.
      {"<pre>&amp;lt; &#176; &#x27; &nbsp;</pre>", "&lt; &#176; &#x27; &nbsp;"},
      {"<PRE>no</PRE><pre>yes</pre>", "yes"},
  };
  for (const auto& [page, text] : found) EXPECT_EQ(dezova::product_text_from_page(page), text) << page;
  // In the third page the first block is blank and the second is not: the result is still an
  // error, because the search does not move on to a later block.
  for (const char* page : {"<pre>never closed", "</pre> before <pre>", "<pre> \r\n\t\u00A0</pre><pre>x</pre>",
                           "<html><body>no block</body></html>", ""}) {
    const auto r = dezova::product_text_from_page(page);
    ASSERT_FALSE(r) << page;
    EXPECT_EQ(r.error(), "no product text in the NHC page");
  }
}

TEST(NhcPageAddress, OnlyTheCentresOwnPagesOverTheWeb) {
  // Scheme and host are compared without regard to case, and both http and https are accepted.
  for (const char* ok : {"https://www.nhc.noaa.gov/text/refresh/MIATCPAT4+shtml/162057.shtml",
                         "http://www.nhc.noaa.gov/text/MIATCDAT4.shtml", "HTTPS://WWW.NHC.NOAA.GOV/x"})
    EXPECT_TRUE(dezova::is_nhc_page_address(ok)) << ok;
  // The host must match as a whole, so a longer name, the bare domain, a user part or a port is
  // enough to refuse the address.
  for (const char* bad :
       {"https://www.nhc.noaa.gov.evil.example/x", "https://evil.example/www.nhc.noaa.gov/x",
        "ftp://www.nhc.noaa.gov/x", "file:///etc/passwd", "https://user@www.nhc.noaa.gov/x",
        "https://www.nhc.noaa.gov:8443/x", "https://127.0.0.1/x", "/text/MIATCPAT4.shtml", "",
        "https://nhc.noaa.gov/x"})
    EXPECT_FALSE(dezova::is_nhc_page_address(bad)) << bad;
  // The length is given because the literal contains a zero byte: 24 characters before it, the
  // byte itself and 14 after make 39. Without the length the view would end at the host name and
  // the case would test nothing.
  EXPECT_FALSE(dezova::is_nhc_page_address(std::string_view("https://www.nhc.noaa.gov\0@evil.example/", 39)));
}

// The services come before the client, since client_options() is called on them while the client
// is being made.
struct ProductTextTask : ::testing::Test {
  tropical_test::TropicalServices s;
  std::shared_ptr<const base::HttpClient> client = std::make_shared<base::HttpClient>(s.client_options());
  std::shared_ptr<base::Channel<dezova::ProductTextResult>> channel =
      base::make_channel<dezova::ProductTextResult>();

  // Runs the task and returns its single message. try_recv does not wait, so this relies on the
  // fetch having finished by the time it returns. The checks are EXPECT and not ASSERT because the
  // ASSERT macros cannot be used in a function that returns a value.
  dezova::ProductTextResult run(const std::string& url) {
    dezova::fetch_tropical_product_text(client, url, "Hurricane Dolly \u2014 Public Advisory", channel);
    auto message = channel->try_recv();
    EXPECT_TRUE(message);
    EXPECT_FALSE(channel->try_recv()) << "exactly one message";
    // A missing message becomes an error, so the caller's own check fails instead of an empty
    // optional being read.
    return message ? *message : base::fail("no message");
  }
};

TEST_F(ProductTextTask, SendsTheTitleAndTheAdvisoryText) {
  s.nhc.file("/text/refresh/MIATCPAT4+shtml/162057.shtml", tropical_test::fixture("tropical/advisory.shtml"));
  const auto r = run("https://www.nhc.noaa.gov/text/refresh/MIATCPAT4+shtml/162057.shtml");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->title, "Hurricane Dolly \u2014 Public Advisory");
  EXPECT_TRUE(r->text.starts_with("000\nWTNT34 KNHC 162057\n")) << r->text;
  EXPECT_TRUE(r->text.ends_with("$$\nForecaster Brown")) << r->text;
  EXPECT_NE(r->text.find("...DOLLY STRENGTHENS & TURNS NORTHWARD...\n"), std::string::npos);
  EXPECT_NE(r->text.find("EXTEND <150 MILES> FROM"), std::string::npos);
  EXPECT_NE(r->text.find("Forecaster's note: the \"cone\" does not"), std::string::npos);
  EXPECT_NE(r->text.find("stays escaped: &#176;"), std::string::npos);
  // The fixture page has a further block, and none of it may leak into the text.
  EXPECT_EQ(r->text.find("second block"), std::string::npos);
  const auto req = s.nhc.requests().at(0);
  EXPECT_EQ(req.header("user-agent"), std::string(dezova::kWeatherUserAgent));
}

TEST_F(ProductTextTask, FailuresAreTheMessage) {
  // No route is registered for this path, so the server answers 404. The message names the public
  // address, not the loopback one the request was rewritten to.
  auto r = run("https://www.nhc.noaa.gov/text/MIATCPAT9.shtml");
  ASSERT_FALSE(r);
  EXPECT_EQ(
      r.error(),
      "HTTP status client error (404 Not Found) for url (https://www.nhc.noaa.gov/text/MIATCPAT9.shtml)");

  s.nhc.file("/maintenance.shtml", "<html><body><h1>Site maintenance</h1></body></html>");
  r = run("https://www.nhc.noaa.gov/maintenance.shtml");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no product text in the NHC page");
}

TEST_F(ProductTextTask, AddressesOffTheCentresSiteAreNeverFetched) {
  // The storm list could name any address; the rewrite would send this one to the fixture too.
  base::HttpClientOptions o = s.client_options();
  o.rewrites.push_back({"https://tracker.example", s.nhc.base_url()});
  client = std::make_shared<base::HttpClient>(o);
  // The page holds a valid block, so if the address were fetched the result would be a success and
  // the test would notice.
  s.nhc.file("/text/MIATCPAT4.shtml", "<pre>advisory</pre>");
  // The first address has the wrong host; the second has the right host with a scheme that is not
  // of the web.
  for (const char* url :
       {"https://tracker.example/text/MIATCPAT4.shtml", "gopher://www.nhc.noaa.gov/text/MIATCPAT4.shtml"}) {
    const auto r = run(url);
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error(), "product address is not a page of the NHC web site");
  }
  // The error text alone would not show when the refusal happened; a count of zero shows it came
  // before a request was sent.
  EXPECT_EQ(s.nhc.request_count(), 0u);
}

TEST_F(ProductTextTask, AClosedChannelEndsTheTaskQuietly) {
  s.nhc.file("/text/MIATCPAT4.shtml", "<pre>advisory</pre>");
  channel->close();
  // A weak handle watches the client without keeping it alive.
  std::weak_ptr<const base::HttpClient> held = client;
  // The fixture's own handle is moved into the call, so once the task lets go no owner is left and
  // the weak handle expires.
  dezova::fetch_tropical_product_text(std::move(client), "https://www.nhc.noaa.gov/text/MIATCPAT4.shtml", "t",
                                      channel);
  // The page is still requested; the closed channel matters only when the result is sent.
  EXPECT_EQ(s.nhc.request_count(), 1u);
  EXPECT_FALSE(channel->try_recv());
  EXPECT_TRUE(held.expired());  // the task let go of its client handle
}

}  // namespace
