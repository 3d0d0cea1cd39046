/*
 * Runs the base HTTP client against in-process FixtureServer instances and checks both the result
 * handed back and the requests the server recorded. Most tests follow one path: register routes,
 * build a client, send, then compare status, body or error text. An HTTP error status arrives as a
 * normal response, while time-outs, stalls, size caps, refused addresses and cancellation arrive
 * as an error string. Rewrites, the loopback-only switch, the stall limit, the download observer
 * and the cancel flag are process-wide and outlive a client, so a test that sets one puts it back
 * for the tests after it.
 */
#include "base/http.hpp"
#include "base/http_stream.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::FixtureRequest;
using test_support::FixtureResponse;
using test_support::FixtureServer;

// Compresses in one pass: with room for the whole result, a single deflate call with Z_FINISH
// completes the stream, so no loop is needed.
std::string gzip(std::string_view in) {
  z_stream z{};
  // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
  // own, which is what a Content-Encoding of gzip promises.
  deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // compressBound allows for the smaller zlib wrapper; the extra 32 bytes leave room for the gzip
  // header and trailer.
  std::string out(compressBound(in.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  // total_out is the number of bytes really written, so this cuts off the unused zero padding.
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Gives the tests a client with a known user agent and two default headers, so that what the
// server receives can be compared exactly. The rewrites stay empty unless a test needs a service
// name sent to its own server.
base::HttpClient make_client(std::vector<base::HttpRewrite> rewrites = {}) {
  base::HttpClientOptions o;
  o.user_agent = "gustline-test/1.0";
  o.default_headers = {{"Accept", "application/json"}, {"X-Default", "d"}};
  o.rewrites = std::move(rewrites);
  return base::HttpClient(std::move(o));
}

TEST(HttpClient, SendsUserAgentDefaultAndRequestHeaders) {
  FixtureServer server;
  server.route("GET", "/h", [](const FixtureRequest&) {
    return FixtureResponse{200, {{"X-Reply", "yes"}}, "ok"};
  });
  auto client = make_client();
  // X-Default is also a client default, so this call shows that a request's header replaces the
  // default of the same name, while Accept, which is not repeated here, still goes out.
  auto r = client.get(server.base_url() + "/h", {{"X-Default", "overridden"}, {"X-Extra", "e"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "ok");
  // Asked for in two spellings, neither of them the server's own X-Reply, because header lookup
  // must ignore case.
  EXPECT_EQ(r->header("x-reply"), "yes");
  EXPECT_EQ(r->header("X-REPLY"), "yes");

  auto req = server.requests().at(0);
  EXPECT_EQ(req.header("user-agent"), "gustline-test/1.0");
  EXPECT_EQ(req.header("accept"), "application/json");
  EXPECT_EQ(req.header("x-default"), "overridden");
  EXPECT_EQ(req.header("x-extra"), "e");
  // gzip and deflate are offered on every request.
  auto enc = req.header("accept-encoding").value_or("");
  EXPECT_NE(enc.find("gzip"), std::string::npos) << enc;
}

TEST(HttpClient, QueryPairsAreFormEncodedAndAppended) {
  FixtureServer server;
  server.route("GET", "/q", [](const FixtureRequest&) { return FixtureResponse{200, {}, ""}; });
  auto client = make_client();
  base::HttpRequest req;
  req.url = server.base_url() + "/q?fixed=1";
  // The values cover what form encoding changes: slashes become %2F, a space becomes a plus, & and
  // = are escaped so they cannot split the pair, the two UTF-8 bytes of the accented letter become
  // %C3%A9, and ~ becomes %7E while * stays. The URL already has a query, so the pairs must be
  // joined on with & and not a second question mark.
  req.query = {{"prefix", "2022/03/17/KLOT/"}, {"q", "a b&c=d"}, {"u", "\xC3\xA9~*"}};
  ASSERT_TRUE(client.send(req));
  auto got = server.requests().at(0);
  EXPECT_EQ(got.query, "fixed=1&prefix=2022%2F03%2F17%2FKLOT%2F&q=a+b%26c%3Dd&u=%C3%A9%7E*");
  // The server's decoding must give back the original text, which checks the encoding from the
  // other side as well.
  EXPECT_EQ(got.query_param("q"), "a b&c=d");
  EXPECT_EQ(got.query_param("prefix"), "2022/03/17/KLOT/");
}

TEST(HttpClient, RangeRequestsGetPartialContent) {
  FixtureServer server;
  server.file("/obj", "0123456789");
  auto client = make_client();
  // Both ends of a range are inclusive, so 2 to 5 of the ten-byte object is the four bytes 2345.
  // Without an end the range runs to the last byte. A start of 20 lies past the end and gives 416,
  // which is still a response and not an error.
  struct Case {
    base::HttpRange range;
    long status;
    const char* body;
    const char* sent;
  } cases[] = {
      {{2, 5}, 206, "2345", "bytes=2-5"},
      {{7, std::nullopt}, 206, "789", "bytes=7-"},
      {{20, 30}, 416, "", "bytes=20-30"},
  };
  for (const auto& c : cases) {
    base::HttpRequest req;
    req.url = server.base_url() + "/obj";
    req.range = c.range;
    auto r = client.send(req);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->status, c.status) << c.sent;
    EXPECT_EQ(r->body, c.body) << c.sent;
    EXPECT_EQ(server.requests().back().header("range"), c.sent);
  }
}

TEST(HttpClient, StatusesAreResponsesNotErrors) {
  FixtureServer server;
  server.route("GET", "/busy", [](const FixtureRequest&) { return FixtureResponse{503, {}, "try later"}; });
  auto client = make_client();
  auto missing = client.get(server.base_url() + "/absent");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_FALSE(missing->ok());
  auto busy = client.get(server.base_url() + "/busy");
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->status, 503);
  EXPECT_EQ(busy->body, "try later");

  // The key in the query must not show up in the message, so the expected text ends at the path.
  EXPECT_EQ(base::http_status_error(*missing, "https://api.weather.gov/alerts?key=k"),
            "HTTP status client error (404 Not Found) for url (https://api.weather.gov/alerts)");
  EXPECT_EQ(base::http_status_error(*busy, "https://x/y"),
            "HTTP status server error (503 Service Unavailable) for url (https://x/y)");
  base::HttpResponse odd;
  // Only 400 to 599 count as errors. 399 and 600 sit just outside the two ends, and for these
  // statuses the function returns something that tests false instead of a message.
  for (long s : {200L, 204L, 304L, 399L, 600L}) {
    odd.status = s;
    EXPECT_FALSE(base::http_status_error(odd, "https://x")) << s;
  }
  // 599 is the last status that counts as an error. It has no reason phrase, so the brackets hold
  // the number alone.
  odd.status = 599;
  EXPECT_EQ(base::http_status_error(odd, "https://x"), "HTTP status server error (599) for url (https://x)");
}

TEST(HttpClient, PostAndPatchCarryTheirBodies) {
  FixtureServer server;
  // Answers any method and echoes the method and body, so one comparison of the reply shows that
  // both arrived unchanged.
  server.route("*", "/hook", [](const FixtureRequest& r) {
    return FixtureResponse{201, {}, r.method + ":" + r.body};
  });
  auto client = make_client();
  for (std::string method : {"POST", "PATCH"}) {
    base::HttpRequest req;
    req.method = method;
    req.url = server.base_url() + "/hook";
    req.headers = {{"Content-Type", "application/json"}};
    req.body = R"({"text":"Tornado Warning"})";
    auto r = client.send(req);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->status, 201);
    // The outer brackets belong to the raw string literal, so for POST the expected body is
    // POST:{"text":"Tornado Warning"}.
    EXPECT_EQ(r->body, method + R"(:{"text":"Tornado Warning"})");
    EXPECT_EQ(server.requests().back().header("content-type"), "application/json");
  }
}

TEST(HttpClient, GzipBodiesAreDecoded) {
  FixtureServer server;
  const std::string text(5000, 'z');
  server.route("GET", "/gz", [&](const FixtureRequest&) {
    return FixtureResponse{200, {{"Content-Encoding", "gzip"}}, gzip(text)};
  });
  auto r = make_client().get(server.base_url() + "/gz");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->body, text);
}

TEST(HttpClient, TimeOutIsAnErrorThatSaysSo) {
  FixtureServer server;
  server.route("GET", "/slow", [](const FixtureRequest&) { return FixtureResponse{200, {}, "late", 3s}; });
  auto client = make_client();
  base::HttpRequest req;
  req.url = server.base_url() + "/slow?key=secret";
  // The reply is held back for 3 s, so a 200 ms limit must strike first. The 2500 ms bound below
  // leaves slack for a slow machine yet still proves that the client did not wait for the reply.
  req.timeout = 200ms;
  const auto start = std::chrono::steady_clock::now();
  auto r = client.send(req);
  ASSERT_FALSE(r);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
  EXPECT_NE(r.error().find("timed out"), std::string::npos) << r.error();
  // Keys in query strings stay out of error texts.
  EXPECT_EQ(r.error().find("secret"), std::string::npos) << r.error();
}

TEST(HttpClient, BodiesLargerThanTheCapAreRefused) {
  FixtureServer server;
  server.file("/big", std::string(100'000, 'x'));
  server.route("GET", "/big-gz", [](const FixtureRequest&) {
    // Small on the wire, large once decoded: the cap counts decoded bytes.
    return FixtureResponse{200, {{"Content-Encoding", "gzip"}}, gzip(std::string(100'000, 'y'))};
  });
  auto client = make_client();
  for (const char* path : {"/big", "/big-gz"}) {
    base::HttpRequest req;
    req.url = server.base_url() + path;
    // Both bodies are 100000 bytes once decoded, ten times this cap.
    req.max_body_bytes = 10'000;
    auto r = client.send(req);
    ASSERT_FALSE(r) << path;
    EXPECT_NE(r.error().find("larger than 10000 bytes"), std::string::npos) << r.error();
    // A cap equal to the body's size must let it through: the limit is the largest size allowed,
    // not the first one refused.
    req.max_body_bytes = 100'000;
    EXPECT_TRUE(client.send(req)) << path;
  }
}

// A gzip body of empty stored blocks: every byte off the wire decodes to nothing.
std::string http_test_gzip_of_nothing(std::size_t blocks) {
  // The ten bytes are a bare gzip header. The length is passed explicitly because the data holds
  // zero bytes, at which a plain C string would end.
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
  // Each block is five bytes: a zero byte for "stored, not the last block", a length of 0 and its
  // complement FFFF. Since no block is marked last, the decoder keeps expecting more. 1000 blocks
  // make 5010 bytes with the header and decode to nothing.
  for (std::size_t i = 0; i < blocks; ++i) out.append("\x00\x00\x00\xff\xff", 5);
  return out;
}

TEST(HttpClient, TheCapCountsTheBytesOffTheWireAndTheDecodedOnes) {
  FixtureServer server;
  // Streamed without a length, so only counting stops them.
  server.route("GET", "/endless-nothing", [](const FixtureRequest&) {
    FixtureResponse r{200, {{"Content-Encoding", "gzip"}}, http_test_gzip_of_nothing(1000)};
    // substr(10) drops the gzip header, so the later parts carry on the first one's stream. In all
    // 5010 + 20 * 5000 = 105010 bytes are sent and none come out decoded, so a cap that counted
    // only decoded bytes would never strike.
    for (int i = 0; i < 20; ++i) r.parts.emplace_back(0ms, http_test_gzip_of_nothing(1000).substr(10));
    r.stall = true;
    return r;
  });
  server.route("GET", "/endless", [](const FixtureRequest&) {
    FixtureResponse r{200, {}, std::string(4000, 'a')};
    // The plain counterpart: 4000 + 20 * 4000 = 84000 bytes, well past the cap of 20000, after
    // which the connection is left hanging.
    for (int i = 0; i < 20; ++i) r.parts.emplace_back(0ms, std::string(4000, 'b'));
    r.stall = true;
    return r;
  });
  auto client = make_client();
  for (const char* path : {"/endless-nothing", "/endless"}) {
    base::HttpRequest req;
    req.url = server.base_url() + path;
    req.max_body_bytes = 20'000;
    req.timeout = 600s;  // only the cap can end it
    auto r = client.send(req);
    ASSERT_FALSE(r) << path;
    EXPECT_NE(r.error().find("larger than 20000 bytes"), std::string::npos) << path << ": " << r.error();
  }
}

// A peer that sends nothing (no head, or a body that stops half-way) ends
// the request at the stall limit, long before its whole time-out; one that
// keeps sending, however slowly, does not. The process-wide limit, the
// executable's test seam, replaces the client's. A whole time-out as long as
// the stall limit strikes at the same moment; the silence is still what is
// named.
TEST(HttpClient, ATransferThatStopsMovingFailsAtTheStallLimit) {
  FixtureServer server;
  server.route("GET", "/silent", [](const FixtureRequest&) { return FixtureResponse{200, {}, "late", 1h}; });
  server.route("GET", "/half", [](const FixtureRequest&) {
    FixtureResponse r{200, {}, std::string(2000, 'a')};
    r.stall = true;
    return r;
  });
  server.route("GET", "/slow", [](const FixtureRequest&) {
    FixtureResponse r{200, {}, "a"};
    // Five gaps of 700 ms take 3.5 s together, longer than the 2 s stall limit, but no single gap
    // reaches it. The transfer passes only if the limit is measured from the last byte and not
    // from the start.
    for (int i = 0; i < 5; ++i) r.parts.emplace_back(700ms, "b");
    return r;
  });
  struct Case {
    const char* path;
    bool process_wide;
    bool fails;
    // Ten minutes by default, so that a failure after 2 s can only come from the stall limit. The
    // last case sets it to 2 s to make both limits fall due together.
    std::chrono::milliseconds timeout = 600s;
  };
  for (const Case c : {Case{"/silent", false, true}, Case{"/half", false, true}, Case{"/silent", true, true},
                       Case{"/slow", false, false}, Case{"/silent", false, true, 2s}}) {
    SCOPED_TRACE(std::string(c.path) + (c.process_wide ? " (process-wide)" : ""));
    base::HttpClientOptions o;
    // In the process-wide case the client's own limit is an hour, so a failure that names 2 s
    // proves the process's value was the one used.
    o.stall_timeout = c.process_wide ? 1h : 2s;
    if (c.process_wide) base::set_process_stall_timeout(2s);
    const base::HttpClient client(std::move(o));
    base::HttpRequest req;
    req.url = server.base_url() + c.path;
    req.timeout = c.timeout;
    const auto r = client.send(req);
    // Cleared straight after the send and before any assertion, because a failed ASSERT leaves the
    // test at once and would carry the limit into later tests.
    base::set_process_stall_timeout(std::nullopt);
    if (!c.fails) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(r->body, "abbbbb");
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(),
              fmt::format("request to {}{} stalled: nothing moved for 2 s", server.base_url(), c.path));
  }
}

// The process's download observer hears a body as it comes and once more at
// its end, whole or broken off, with the address as the caller named it;
// streamed bodies are not told.
TEST(HttpClient, TheDownloadObserverHearsEachBodyToItsEnd) {
  FixtureServer server;
  const std::string body(700 * 1024, 'x');
  server.route("GET", "/whole", [&](const FixtureRequest&) { return FixtureResponse{200, {}, body}; });
  server.route("GET", "/cut", [&](const FixtureRequest&) {
    FixtureResponse r{200, {}, body};
    // The announced length is 1000 bytes more than what is sent, so the connection ends early. The
    // observer is therefore told a total of 716800 + 1000 = 717800 for a body that never gets
    // there.
    r.missing_bytes = 1000;
    return r;
  });
  struct Told {
    std::string url;
    std::uint64_t received, total;
    bool done;
  };
  std::mutex mutex;
  std::vector<Told> told;
  base::set_process_download_progress(
      [&](std::string_view url, std::uint64_t received, std::uint64_t total, bool done) {
        const std::lock_guard lock(mutex);
        told.push_back({std::string(url), received, total, done});
      });
  const auto client = make_client();
  const struct {
    const char* path;
    bool whole;
  } cases[] = {{"/whole", true}, {"/cut", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    told.clear();
    // The query is added so that the check below can show it is missing from the address the
    // observer is told.
    const auto r = client.get(server.base_url() + c.path + "?key=secret");
    EXPECT_EQ(r.has_value(), c.whole);
    ASSERT_FALSE(told.empty());
    std::uint64_t last = 0;
    // Walks the calls in order: the received count may repeat but never fall, and only the last
    // call may have done set.
    for (std::size_t i = 0; i < told.size(); ++i) {
      EXPECT_EQ(told[i].url, server.base_url() + c.path) << "the address without its query";
      EXPECT_GE(told[i].received, last);
      last = told[i].received;
      EXPECT_EQ(told[i].done, i + 1 == told.size()) << "done once, at the end";
    }
    EXPECT_EQ(told.back().total, body.size() + (c.whole ? 0 : 1000));
    if (c.whole)
      EXPECT_EQ(told.back().received, body.size());
    else
      EXPECT_LT(told.back().received, body.size() + 1000);
  }

  // Forget the calls from the loop, so that anything found below could only come from the streamed
  // request.
  told.clear();
  std::string streamed;
  base::HttpStreamHooks hooks;
  hooks.on_body = [&](long, std::string_view piece) {
    streamed += piece;
    return true;
  };
  base::HttpRequest req;
  req.url = server.base_url() + "/whole";
  ASSERT_TRUE(base::send_streamed(client, req, hooks));
  EXPECT_EQ(streamed.size(), body.size());
  EXPECT_TRUE(told.empty()) << "a streamed body is its consumer's to show";
  // The observer refers to the local mutex and list, so it must be gone before they are destroyed.
  base::set_process_download_progress(nullptr);
}

// A body that stops coming is still told about while nothing arrives (a job
// shows "no data for N s" from it), and the process counts which requests got
// an answer and which found nobody to talk to.
TEST(HttpClient, TheObserverHearsAStallAndTheProcessCountsWhoAnswered) {
  FixtureServer server;
  server.route("GET", "/stall", [](const FixtureRequest&) {
    // Announces 100000 bytes but sends 4096 and then goes quiet, so the last count the observer
    // can hear is 4096.
    FixtureResponse r{200, {{"Content-Length", "100000"}}, std::string(4096, 'x')};
    r.stall = true;
    return r;
  });
  struct Told {
    std::uint64_t received;
    bool done;
  };
  std::mutex mutex;
  std::vector<Told> told;
  base::set_process_download_progress(
      [&](std::string_view, std::uint64_t received, std::uint64_t, bool done) {
        const std::lock_guard lock(mutex);
        told.push_back({received, done});
      });
  base::HttpClientOptions o;
  o.stall_timeout = std::chrono::milliseconds(1000);
  const base::HttpClient client(o);
  // The counters cover the whole process and include requests of earlier tests, so only the
  // difference from this reading is compared.
  const auto before = base::process_http_reach();
  const auto r = client.get(server.base_url() + "/stall");
  base::set_process_download_progress(nullptr);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("stalled"), std::string::npos) << r.error();
  ASSERT_GE(told.size(), 3u);
  EXPECT_TRUE(told.back().done);
  EXPECT_EQ(told.back().received, 4096u);
  // Told once more with the same 4096 bytes before the end: the stall itself.
  const auto first_whole =
      std::find_if(told.begin(), told.end(), [](const Told& t) { return t.received == 4096; });
  ASSERT_NE(first_whole, told.end());
  // The last entry is left out because it is the closing call, which repeats 4096 with done set.
  // For calls of (4096, false), (4096, false), (4096, true) the middle one is the match.
  EXPECT_TRUE(std::any_of(first_whole + 1, told.end() - 1,
                          [](const Told& t) { return t.received == 4096 && !t.done; }));

  // The stalled answer was an answer; a port nobody listens on is nobody.
  auto after = base::process_http_reach();
  EXPECT_EQ(after.answered, before.answered + 1);
  EXPECT_EQ(after.unreachable, before.unreachable);
  test_support::ReservedPort nobody;
  EXPECT_FALSE(client.get("http://127.0.0.1:" + nobody.text() + "/").has_value());
  after = base::process_http_reach();
  EXPECT_EQ(after.unreachable, before.unreachable + 1);
  EXPECT_EQ(after.answered, before.answered + 1);
  // Nothing answered means no answers and at least one unreachable peer. One answer outweighs five
  // failures, and a process that has asked nothing yet does not count as cut off.
  EXPECT_TRUE((base::HttpReach{0, 1}.nothing_answered()));
  EXPECT_FALSE((base::HttpReach{1, 5}.nothing_answered()));
  EXPECT_FALSE(base::HttpReach{}.nothing_answered());
}

TEST(HttpClient, CancellingEndsTransfersInFlightAndRefusesNewOnes) {
  FixtureServer server;
  server.route("GET", "/silent", [](const FixtureRequest&) { return FixtureResponse{200, {}, "late", 1h}; });
  auto client = make_client();
  base::HttpRequest req;
  req.url = server.base_url() + "/silent";
  req.timeout = 600s;
  std::optional<base::Result<base::HttpResponse>> got;
  std::thread fetch([&] { got = client.send(req); });
  // Waits up to a minute for the server to see the request. Cancelling earlier would only test the
  // refusal of a new request, not the end of one in flight.
  for (int i = 0; i < 6000 && server.request_count() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server.request_count(), 1u);
  base::cancel_http_requests(true);
  // The join comes before got is read, as the other thread writes it.
  fetch.join();
  // The cancel flag is still set here, so this send must be refused without reaching the server;
  // the request count of 1 at the end confirms it.
  auto again = client.send(req);
  base::cancel_http_requests(false);
  ASSERT_TRUE(got);
  ASSERT_FALSE(*got);
  EXPECT_EQ(got->error(), "request to " + req.url + " was cancelled");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "request to " + req.url + " was cancelled");
  EXPECT_EQ(server.request_count(), 1u);
}

TEST(HttpClient, NoRequestRunsPastTheClientsDeadline) {
  FixtureServer server;
  server.route("GET", "/silent", [](const FixtureRequest&) { return FixtureResponse{200, {}, "late", 1h}; });
  base::HttpClientOptions o;
  o.timeout = 600s;
  // Holds a fixed point in time and the span that the error message quotes. The point does not
  // move with each request, so the second call below is already too late when it starts, although
  // the client's own time-out is 600 s.
  o.deadline = base::HttpDeadline{std::chrono::steady_clock::now() + 300ms, 300ms};
  base::HttpClient client(std::move(o));
  const std::string url = server.base_url() + "/silent";
  auto r = client.get(url);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "request to " + url + " stopped at the job's time limit of 300 ms");
  // The server may note the abandoned request after the client gave up; wait
  // for it, so it is not counted against the second call.
  for (int i = 0; i < 1000 && server.request_count() == 0; ++i) std::this_thread::sleep_for(10ms);
  // Past the deadline nothing more is asked.
  server.clear_requests();
  r = client.get(url);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "request to " + url + " stopped at the job's time limit of 300 ms");
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(HttpClient, OnlyHttpAndHttpsAreAllowed) {
  auto client = make_client();
  // The last entry has no scheme at all and must fail with the same message as a wrong one.
  for (const char* url : {"file:///etc/passwd", "ftp://example.org/x", "gopher://x", "/relative/path"}) {
    auto r = client.get(url);
    ASSERT_FALSE(r) << url;
    EXPECT_NE(r.error().find("unsupported URL scheme"), std::string::npos) << r.error();
  }
}

TEST(HttpClient, RedirectsToOtherSchemesAreNotFollowed) {
  FixtureServer server;
  server.route("GET", "/jump", [](const FixtureRequest&) {
    return FixtureResponse{302, {{"Location", "file:///etc/passwd"}}, ""};
  });
  auto r = make_client().get(server.base_url() + "/jump");
  // Holds both for an error and for a response handed back as it is; what must not happen is that
  // the local file's content turns up as the body.
  EXPECT_FALSE(r && r->body.find("root:") != std::string::npos);
}

// Every hop of a redirect meets the rules of the first address: the rewrite
// table, loopback only under the test seam, the request's own allow-list.
TEST(HttpClient, RedirectsAreFollowedHopByHopUnderTheFirstAddressRules) {
  FixtureServer service, elsewhere;
  service.route("GET", "/away", [](const FixtureRequest&) {
    return FixtureResponse{302, {{"Location", "https://elsewhere.example/landed"}}, "moved"};
  });
  service.route("GET", "/near", [](const FixtureRequest&) {
    return FixtureResponse{301, {{"Location", "/landed?n=1"}}, ""};
  });
  service.route("GET", "/landed", [](const FixtureRequest&) { return FixtureResponse{200, {}, "service"}; });
  service.route("GET", "/loop", [](const FixtureRequest&) {
    return FixtureResponse{307, {{"Location", "/loop"}}, ""};
  });
  elsewhere.route("GET", "/landed", [](const FixtureRequest& r) {
    return FixtureResponse{200, {}, "elsewhere auth=" + r.header("authorization").value_or("none")};
  });
  // Only the first service is in this client's table. The second host is added through the
  // process-wide table where a step needs it, so each step decides whether the hop can be reached.
  auto client = make_client({{"https://svc.example", service.base_url()}});

  // A foreign host that no rewrite sends to loopback: refused under the seam.
  base::set_process_loopback_only(true);
  auto r = client.get("https://svc.example/away");
  // Switched off before the assertions, since a failed ASSERT would otherwise leave the
  // restriction on for later tests.
  base::set_process_loopback_only(false);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("'https://elsewhere.example/landed' is not rewritten to a loopback test server"),
            std::string::npos)
      << r.error();
  EXPECT_EQ(elsewhere.request_count(), 0u);

  // Rewritten, the hop is followed; a credential stays with its own origin.
  base::set_process_rewrites({{"https://elsewhere.example", elsewhere.base_url()}});
  r = client.get("https://svc.example/away", {{"Authorization", "Bearer secret"}});
  base::set_process_rewrites({});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "elsewhere auth=none");

  // A relative redirect is read against the service's own name, and each
  // address is put to the request's allow-list.
  std::vector<std::string> asked;
  base::HttpRequest req;
  req.url = "https://svc.example/near";
  // Is asked about each address under its service name, before the rewrite to the local server;
  // the expected list below shows this.
  req.hop_allowed = [&](std::string_view url) {
    asked.emplace_back(url);
    return url.starts_with("https://svc.example/");
  };
  r = client.send(req);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->body, "service");
  EXPECT_EQ(asked, (std::vector<std::string>{"https://svc.example/near", "https://svc.example/landed?n=1"}));
  // The allow-list from the last step is still on the request. The hop is now rewritten and could
  // be reached, so only the allow-list can stop it.
  req.url = "https://svc.example/away";
  base::set_process_rewrites({{"https://elsewhere.example", elsewhere.base_url()}});
  r = client.send(req);
  base::set_process_rewrites({});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("not an address this request may go to"), std::string::npos) << r.error();
  EXPECT_EQ(elsewhere.request_count(), 1u);  // only the rewritten hop above

  // The route points back at itself, so the chain ends only at the client's default limit.
  r = client.get("https://svc.example/loop");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("more than 10 redirects"), std::string::npos) << r.error();

  // A client that follows none gets the redirect itself, body and all.
  base::HttpClientOptions none;
  none.max_redirects = 0;
  none.rewrites = {{"https://svc.example", service.base_url()}};
  r = base::HttpClient(none).get("https://svc.example/away");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 302);
  EXPECT_EQ(r->header("location"), "https://elsewhere.example/landed");
  EXPECT_EQ(r->body, "moved");
}

TEST(HttpClient, RewriteTableSendsAServiceToTheLoopbackServer) {
  FixtureServer server;
  server.file("/fixture/2022/03/17/KLOT/KLOT20220317_000842_V06", "volume");
  auto client =
      make_client({{"https://unidata-nexrad-level2.s3.amazonaws.com", server.base_url() + "/fixture"}});
  // The matched front of the address is replaced by the target, including the target's own path,
  // and the rest, with its query, is kept: /a?b becomes /fixture/a?b.
  EXPECT_EQ(client.rewrite("https://unidata-nexrad-level2.s3.amazonaws.com/a?b"),
            server.base_url() + "/fixture/a?b");
  // Only whole host names match.
  EXPECT_EQ(client.rewrite("https://unidata-nexrad-level2.s3.amazonaws.com.evil/x"),
            "https://unidata-nexrad-level2.s3.amazonaws.com.evil/x");
  EXPECT_EQ(client.rewrite("https://other.example/x"), "https://other.example/x");

  auto r =
      client.get("https://unidata-nexrad-level2.s3.amazonaws.com/2022/03/17/KLOT/KLOT20220317_000842_V06");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->body, "volume");
  EXPECT_EQ(server.requests().at(0).path, "/fixture/2022/03/17/KLOT/KLOT20220317_000842_V06");
}

TEST(HttpClient, ProcessRewritesApplyToEveryClient) {
  FixtureServer server;
  server.file("/alerts/active", "[]");
  base::set_process_rewrites({{"https://api.weather.gov", server.base_url()}});
  // This client has no rewrites of its own, so the request reaches the fixture only through the
  // process-wide table.
  auto r = make_client().get("https://api.weather.gov/alerts/active");
  base::set_process_rewrites({});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->body, "[]");
}

TEST(HttpClient, ConcurrentRequestsShareOneClient) {
  FixtureServer server;
  server.route_prefix("GET", "/n/", [](const FixtureRequest& r) {
    // Cuts off the three characters of /n/, so the body is the id that was asked for.
    return FixtureResponse{200, {}, r.path.substr(3)};
  });
  auto client = make_client();
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        // Gives each request its own id, such as 304 for thread 3 and step 4, so a reply handed to
        // the wrong thread shows up as a mismatch and the total falls short of 80.
        const std::string id = std::to_string(t * 100 + i);
        auto r = client.get(server.base_url() + "/n/" + id);
        if (r && r->body == id) ++ok;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok.load(), 80);
}

TEST(HttpClient, StreamedBodiesArriveInPiecesAndStopWhenAsked) {
  FixtureServer server;
  server.route("GET", "/stream", [](const FixtureRequest&) {
    FixtureResponse r{200, {{"Content-Type", "application/octet-stream"}}, "first;"};
    r.parts = {{20ms, "second;"}, {20ms, "third;"}};
    return r;
  });
  server.route("GET", "/stall", [](const FixtureRequest&) {
    FixtureResponse r{200, {{"Content-Type", "application/octet-stream"}}, "only;"};
    r.stall = true;
    return r;
  });
  server.route("GET", "/missing", [](const FixtureRequest&) {
    return FixtureResponse{404, {{"Content-Type", "text/html"}}, "<h1>Not Found</h1>"};
  });
  const auto client = make_client();
  base::HttpRequest req;
  base::HttpStreamHooks hooks;
  req.url = server.base_url() + "/stream";
  std::string got;
  std::vector<long> statuses;
  hooks.on_body = [&](long status, std::string_view piece) {
    statuses.push_back(status);
    // Pieces are joined before comparing, as the test does not rely on where the body is split.
    got += piece;
    return true;
  };
  auto r = base::send_streamed(client, req, hooks);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(got, "first;second;third;");
  EXPECT_EQ(r->body, "");  // handed on, not kept
  EXPECT_EQ(statuses.front(), 200);

  // The consumer ends it: no failure.
  got.clear();
  hooks.on_body = [&](long, std::string_view piece) {
    got += piece;
    // Returning false ends the transfer. This is the consumer's choice, so the call must still
    // succeed.
    return false;
  };
  r = base::send_streamed(client, req, hooks);
  ASSERT_TRUE(r) << r.error();
  // Only the start is compared, because the one piece received may hold more than the first part.
  EXPECT_EQ(got.substr(0, 6), "first;");

  // A stalled stream ends once the stop hook says so.
  std::atomic<bool> stop{false};
  req.url = server.base_url() + "/stall";
  // A zero time-out does not expire at once: the request must last until the stop hook ends it.
  req.timeout = 0ms;
  hooks.on_body = [&](long, std::string_view) {
    // Set only once a piece has arrived, so the stop falls in the silence after the body has begun
    // and the status is already known.
    stop = true;
    return true;
  };
  hooks.should_stop = [&] { return stop.load(); };
  r = base::send_streamed(client, req, hooks);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 200);

  // An error status still reaches the caller as the response's status.
  req.url = server.base_url() + "/missing";
  statuses.clear();
  // The stop flag is still true, so a hook left in place would ask for the next request to stop as
  // well.
  hooks.should_stop = {};
  hooks.on_body = [&](long status, std::string_view) {
    statuses.push_back(status);
    // Stops after the first piece, which is why exactly one 404 is recorded below.
    return false;
  };
  r = base::send_streamed(client, req, hooks);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(statuses, std::vector<long>{404});
}

TEST(FormEncode, MatchesTheFormRules) {
  // Letters, digits and these four marks pass through unchanged; other bytes are written as % and
  // two hex digits, except the space, which becomes a plus.
  EXPECT_EQ(base::form_encode("AZaz09-._*"), "AZaz09-._*");
  EXPECT_EQ(base::form_encode(" "), "+");
  EXPECT_EQ(base::form_encode("a+b/c?d"), "a%2Bb%2Fc%3Fd");
  // Names are encoded like values, and an empty value keeps its equals sign.
  EXPECT_EQ(base::form_encode(base::HttpHeaders{{"k", "v 1"}, {"x y", ""}}), "k=v+1&x+y=");
}

}  // namespace
