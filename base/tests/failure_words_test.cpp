/*
 * Pins how raw error texts from transfers, services and parsers become one short phrase for the
 * reader. The cause is found wherever it stands in the text, behind leads, addresses and file
 * names, and a text with no known cause is either kept as it is or replaced by a general phrase.
 */
#include "base/failure_words.hpp"

#include <gtest/gtest.h>

namespace {

TEST(FailureWords, TheLibrarysMessagesInAForecastersWords) {
  struct Case {
    const char* error;
    const char* words;
  };
  // Some texts match more than one cause, and the rows fix which one wins: "answered HTTP 503"
  // followed by <html> reports the status, not a web page. A bare host name before "answered" is
  // kept, while a full address is dropped for "the service". Digits in volume names, dates and
  // byte counts must not be taken for a status. An unknown text stands if it is short and plain,
  // but an empty one or one carrying an address gives "the last fetch failed".
  const Case cases[] = {
      {"HTTP status server error (503 Service Unavailable) for url (https://api.weather.gov/alerts/active)",
       "the service answered 503"},
      {"storm tracking (NST): TBW_NST_2021_04_19: HTTP status server error (500 Internal Server Error) for url (x)",
       "the service answered 500"},
      {"request to https://tiles.example/planet failed: answered HTTP 404", "the service answered 404"},
      {"api.weather.gov answered HTTP 503\n<html>", "api.weather.gov answered 503"},
      {"volume KLOT20220317_000842_V06: an HTML page came back", "a web page came back, not data"},
      {"listing: not an object listing: <html><body>Sign in</body></html>", "a web page came back, not data"},
      {"reading the body from https://x.example/a failed: Transferred a partial file", "the answer broke off"},
      // The same inside a download's own lead, as the radar archive names it.
      {"downloading KLOT20220317_000842_V06: error requesting AWS S3 object: reading the body from "
       "https://unidata-nexrad-level2.s3.amazonaws.com/2022/03/17/KLOT/KLOT20220317_000842_V06 failed: transfer "
       "closed with 1330921 bytes remaining to read",
       "the answer broke off"},
      {"Operation timed out after 30000 milliseconds", "no answer in time"},
      // A transfer that stopped moving, as the client names it.
      {"downloading KLOT20220317_001342_V06: error requesting AWS S3 object: request to "
       "https://unidata-nexrad-level2.s3.amazonaws.com/2022/03/17/KLOT/KLOT20220317_001342_V06 stalled: nothing "
       "moved for 30 s",
       "no answer in time"},
      {"request to https://api.weather.gov/alerts/active stalled: nothing moved for 30 s", "no answer in time"},
      {"Failed to connect to 127.0.0.1 port 38615 after 0 ms: Couldn't connect to server",
       "the service could not be reached"},
      {"'https://unidata-nexrad-level3.s3.amazonaws.com/' is not rewritten to a loopback test server",
       "the service could not be reached"},
      {"truncated record: expected 1634298981 bytes, got 21", "the data could not be read"},
      {"no volumes listed for that day", "no volumes listed for that day"},
      // The JSON reader's words, whatever lead a feed puts before them.
      {"not valid JSON: expected value at line 1 column 1", "the data could not be read"},
      {"point forecast: not valid JSON: trailing characters at line 3 column 2", "the data could not be read"},
      {"EOF while parsing an object at line 1 column 9", "the data could not be read"},
      {"recursion limit exceeded at line 1 column 128", "the data could not be read"},
      {"", "the last fetch failed"},
      {"something about https://example.com/a/very/long/address/that/says/nothing/useful", "the last fetch failed"},
      // A number that is part of a longer one is no status.
      {"HTTP status 5034 gibberish", "HTTP status 5034 gibberish"},
  };
  // Whole phrases are compared, so a change of wording in failure_words needs the same change in
  // this table.
  for (const auto& c : cases) EXPECT_EQ(base::failure_words(c.error), c.words) << c.error;
}

}  // namespace
