// The token endpoint's replies, the services' error texts, the tokens file,
// the redirect listener driven over real sockets, and the code exchange
// against the loopback authorisation server.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <asio.hpp>
#include <thread>

#include "app/sync/sync.hpp"
#include "app/tests/sync/fake_google.hpp"
#include "base/clock.hpp"
#include "base/fs.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

namespace msg = cloud_sync_message;
using fake_google::FakeGoogle;

// Sets only the status and body and leaves the other response fields at their defaults, so the
// readers under test have just these two to go on.
base::HttpResponse reply(long status, std::string body) {
  base::HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// Unknown members such as `scope` and `id_token` are skipped. A missing `refresh_token` reads as
// an empty string and is no failure, so a caller that needs one has to check for emptiness itself.
TEST(TokenReply, ReadsTheEndpointsForms) {
  const auto ok = read_token_reply(reply(
      200,
      R"({"access_token":"ya29.x","expires_in":3599,"scope":"s","token_type":"Bearer","id_token":"e.y.z"})"));
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->access_token, "ya29.x");
  EXPECT_EQ(ok->expires_in, 3599);
  EXPECT_EQ(ok->refresh_token, "");

  // A 200 status alone is not enough: the first four bodies fail in the JSON reader. The
  // twenty-digit `expires_in` does not fit 64 bits, is therefore read as a floating point number
  // and meets the same type error as 3599.5. The last two rows take the path of a refused request,
  // where the status line comes first and the service's own text after the colon.
  const struct {
    long status;
    std::string body;
    std::string error;
  } failures[] = {
      {200, R"({"access_token":"a","expires_in":3599.5})",
       "invalid type: floating point `3599.5`, expected i64"},
      {200, R"({"access_token":"a","access_token":"b"})", "duplicate field `access_token`"},
      {200, R"({"expires_in":99999999999999999999})", "invalid type: floating point"},
      {200, "<html><body>Sign in</body></html>", "expected value at line 1 column 1"},
      {400, R"({"error":"invalid_grant","error_description":"Bad Request"})", "400 Bad Request: Bad Request"},
      {401, R"({"error":"invalid_client"})", "401 Unauthorized: invalid_client"},
  };
  for (const auto& f : failures) {
    const auto r = read_token_reply(reply(f.status, f.body));
    ASSERT_FALSE(r) << f.body;
    // A substring is enough, because some entries hold only part of the message: the third stops
    // before the number as the parser prints it.
    EXPECT_NE(r.error().find(f.error), std::string::npos) << r.error();
  }
}

// The rows fix the order of lookup: `error.message`, then `error_description`, then `error`
// itself. Whichever exists first decides, and if it is no string the whole body is quoted, as with
// `{"error":{"message":7},"error_description":"d"}`. An empty string still counts as a string, so
// `{"error":""}` leaves nothing after the colon.
TEST(GoogleErrorText, TakesTheFirstMessageThatIsAString) {
  const struct {
    long status;
    std::string body;
    std::string text;
  } cases[] = {
      {400, R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})",
       "400 Bad Request: Token has been expired or revoked."},
      {400, R"({"error":"invalid_grant"})", "400 Bad Request: invalid_grant"},
      {404, R"({"error":{"code":404,"message":"File not found: 1x."}})",
       "404 Not Found: File not found: 1x."},
      {404, R"({"error":{"code":404}})", R"(404 Not Found: {"error":{"code":404}})"},
      // The first that exists counts, even when it is no string.
      {403, R"({"error":{"message":7},"error_description":"d"})",
       R"(403 Forbidden: {"error":{"message":7},"error_description":"d"})"},
      {500, R"({"error":""})", "500 Internal Server Error: "},
      {502, "<html><h1>Bad Gateway</h1></html>", "502 Bad Gateway: <html><h1>Bad Gateway</h1></html>"},
      {599, "oops", "599 <unknown status code>: oops"},
      // A body that carries a token is never quoted.
      {500, R"({"access_token":"ya29.secret","expires_in":"x"})",
       "500 Internal Server Error: (reply withheld: it carries a token)"},
  };
  for (const auto& c : cases) EXPECT_EQ(google_error_text(c.status, c.body), c.text) << c.body;
}

// The mask drops the file type bits that `st_mode` also carries, so the result compares directly
// with values such as 0600. If `stat` fails, the expectation records it and the zeroed struct
// gives 0.
mode_t cloud_mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

TEST(TokensFile, OwnerOnlyCompactAndNeverLogged) {
  test_support::TempDir dir;
  // The directory is made beforehand with mode 0755, so the 0700 found later shows that saving
  // tightens a directory that already exists, and not only one it creates.
  const auto config = dir.path() / "gustline" / "config";
  std::filesystem::create_directories(config);
  std::filesystem::permissions(config, std::filesystem::perms(0755));
  // Capture starts before the first save, so the check at the end covers saving, loading, the
  // damaged file and deletion alike.
  test_support::LogCapture logs;
  // Both tokens contain the word `secret`, which lets one search per log line catch either of
  // them.
  const Tokens t{"1//refresh-secret", "ya29.access-secret", 1780000000};
  save_google_tokens(config, t);
  const auto file = google_tokens_path(config);
  EXPECT_EQ(
      base::read_build_tree_file(file).value(),
      R"({"refresh_token":"1//refresh-secret","access_token":"ya29.access-secret","expires_at":1780000000})");
  EXPECT_EQ(cloud_mode_of(file), 0600u);
  EXPECT_EQ(cloud_mode_of(config), 0700u);
  EXPECT_EQ(load_google_tokens(config), t);

  // A damaged file signs the user out instead of failing the start.
  ASSERT_TRUE(base::write_file_atomic(file, R"({"refresh_token":"1//refresh-secret","access_token":"x"})"));
  // The rewritten file is valid JSON but has no `expires_at`. A partly filled token set is not
  // accepted, even though the refresh token is there.
  EXPECT_EQ(load_google_tokens(config), std::nullopt);
  delete_google_tokens(config);
  EXPECT_FALSE(std::filesystem::exists(file));
  // A file that does not exist gives the same empty result as a damaged one.
  EXPECT_EQ(load_google_tokens(config), std::nullopt);
  for (const auto& line : logs.lines()) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
  }
}

// A request sent over a plain socket, and what came back.
std::string raw_request(std::uint16_t port, std::string_view bytes, bool wait_for_answer = true) {
  // The connection is blocking and has no time limit of its own: the loop reads until the listener
  // closes its end, which arrives as an error code and ends the loop. Returning therefore means
  // that the listener has finished with this caller, and later checks in the tests rely on that.
  asio::io_context io;
  asio::ip::tcp::socket s(io);
  s.connect({asio::ip::make_address_v4("127.0.0.1"), port});
  asio::write(s, asio::buffer(bytes));
  if (!wait_for_answer) return {};
  std::string out;
  std::error_code ec;
  char buf[4096];
  for (;;) {
    const std::size_t n = s.read_some(asio::buffer(buf), ec);
    if (ec) break;
    out.append(buf, n);
  }
  return out;
}

std::uint16_t port_of(const PendingSignIn& p) {
  return static_cast<std::uint16_t>(
      std::stoi(p.redirect_uri.substr(std::string_view("http://127.0.0.1:").size())));
}

// The success page comes with 200, the failure page with 400.
std::string answer_page(std::string_view page) {
  // Tests compare the whole answer with this text, so the order of the headers and the blank line
  // after them are part of what is checked. The length counts the page alone.
  return fmt::format(
      "HTTP/1.1 {}\r\nContent-Type: text/html\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
      page == kSignInSuccessPage ? "200 OK" : "400 Bad Request", page.size(), page);
}

TEST(SignIn, AuthorisationAddressCarriesChallengeStateAndRedirect) {
  auto p = start_google_sign_in("123-abc.apps.example.com");
  ASSERT_TRUE(p) << p.error();
  // 43 characters is the shortest verifier that PKCE allows, and also the length of 32 bytes in
  // base64url without padding.
  EXPECT_EQ(p->code_verifier.size(), 43u);
  EXPECT_EQ(p->state.size(), 43u);
  // These characters need no percent-encoding in a query, which is why the expected address below
  // can insert the state as it stands.
  for (const std::string* s : {&p->code_verifier, &p->state})
    EXPECT_EQ(s->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
  // The address carries the challenge computed from the verifier and not the verifier, which goes
  // out only with the code exchange. `access_type=offline` asks for a refresh token, and
  // `prompt=consent` has one issued again to a user who agreed before.
  EXPECT_EQ(p->auth_url,
            fmt::format("https://accounts.google.com/o/oauth2/v2/auth?client_id=123-abc.apps.example.com"
                        "&redirect_uri=http%3A%2F%2F127.0.0.1%3A{}&response_type=code"
                        "&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.appdata&code_challenge={}"
                        "&code_challenge_method=S256&access_type=offline&prompt=consent&state={}",
                        port_of(*p), pkce_challenge(p->code_verifier), p->state));
  // The first sign-in is still alive here, so its port is taken and the second listener must get
  // another. Dropping `p` earlier would make the comparison of the redirect addresses unreliable.
  auto q = start_google_sign_in("x");
  ASSERT_TRUE(q);
  EXPECT_NE(q->code_verifier, p->code_verifier);
  EXPECT_NE(q->state, p->state);
  EXPECT_NE(q->redirect_uri, p->redirect_uri);
}

TEST(SignIn, ListenerTakesOnlyTheRequestWithItsState) {
  SignInOptions options;
  // Short enough that the caller without a line feed is answered soon, since the test waits for
  // that answer.
  options.read_timeout = std::chrono::milliseconds(300);
  // The genuine request line further down takes 90 characters and fits, while the one with 400
  // letters goes over the limit.
  options.max_request_line = 256;
  auto p = start_google_sign_in("id", options);
  ASSERT_TRUE(p);
  const std::uint16_t port = port_of(*p);
  const std::string failure = answer_page(kSignInFailurePage);

  // Callers without this attempt's state: a forged code, an icon request,
  // an over-long line, and one that sends nothing in time. Each gets the
  // failure page; none ends the sign-in.
  EXPECT_EQ(raw_request(port, "GET /?code=forged&state=guess HTTP/1.1\r\nHost: x\r\n\r\n"), failure);
  EXPECT_EQ(raw_request(port, "GET /favicon.ico HTTP/1.1\r\n\r\n"), failure);
  EXPECT_EQ(raw_request(port, "GET /?code=" + std::string(400, 'a') + " HTTP/1.1\r\n\r\n"), failure);
  // The state is the right one, but the line never ends. An unfinished line must not count as the
  // redirect, whatever it already holds.
  EXPECT_EQ(raw_request(port, "GET /?state=" + p->state), failure);  // no line feed: time-out
  // Each of the four requests has been answered by now, so an empty channel means that none of
  // them produced a result, not that one is still being handled.
  EXPECT_FALSE(p->result->try_recv());

  // The code tests the decoding: `%2F` becomes a slash, `+` becomes a space, and `%zz` is no valid
  // escape and stays as it is, which gives `4/0Ab c%zz`. The unknown `scope` pair is ignored.
  const std::string ok = raw_request(
      port,
      fmt::format("GET /?state={}&code=4%2F0Ab+c%zz&scope=x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", p->state));
  EXPECT_EQ(ok, answer_page(kSignInSuccessPage));
  EXPECT_NE(ok.find("Content-Length: 73\r\n"), std::string::npos);
  // The value has two layers: the outer one is empty if nothing arrived within five seconds, the
  // inner one holds either the code or the error text. Both must be checked before the double
  // dereference.
  const auto result = p->result->recv_for(std::chrono::seconds(5));
  ASSERT_TRUE(result && *result);
  EXPECT_EQ(**result, "4/0Ab c%zz");
  // Only one redirect is ever served: the port is closed now.
  for (int i = 0; i < 100 &&
                  [&] {
                    // True while a connection still succeeds. The answer can reach the caller
                    // shortly before the port is closed, so the loop polls up to 100 times with 10
                    // ms between, about a second in all.
                    asio::io_context io;
                    asio::ip::tcp::socket s(io);
                    std::error_code ec;
                    s.connect({asio::ip::make_address_v4("127.0.0.1"), port}, ec);
                    return !ec;
                  }();
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop also ends when its tries run out, so one more attempt decides the outcome.
  asio::io_context io;
  asio::ip::tcp::socket s(io);
  std::error_code ec;
  s.connect({asio::ip::make_address_v4("127.0.0.1"), port}, ec);
  EXPECT_TRUE(ec);
}

TEST(SignIn, IdleCallersCannotHoldTheListener) {
  SignInOptions options;
  options.read_timeout = std::chrono::seconds(60);  // longer than the test: only the cap closes them
  // With 12 connections and a cap of 4, the fifth pushes out the first and the twelfth pushes out
  // the eighth. Numbers nine to twelve are still open when the redirect comes in.
  options.max_connections = 4;
  auto p = start_google_sign_in("id", options);
  ASSERT_TRUE(p);
  const std::uint16_t port = port_of(*p);
  asio::io_context io;
  // Holding the sockets here keeps them open from this side, so an end of stream can only come
  // from the listener.
  std::vector<asio::ip::tcp::socket> idle;
  for (int i = 0; i < 12; ++i) {
    idle.emplace_back(io);
    idle.back().connect({asio::ip::make_address_v4("127.0.0.1"), port});
  }
  // The oldest eight are closed to make room; they see the end of the stream.
  for (int i = 0; i < 8; ++i) {
    ::timeval tv{20, 0};
    ::setsockopt(idle[i].native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char b;
    std::error_code ec;
    // A closed connection may show up as an orderly end or as a reset, so either is accepted.
    // Nothing was sent to these callers, so one byte of buffer is enough.
    idle[i].read_some(asio::buffer(&b, 1), ec);
    EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << i << ": " << ec.message();
  }
  // The browser's redirect still gets through.
  EXPECT_EQ(raw_request(port, fmt::format("GET /?state={}&code=c0de HTTP/1.1\r\n\r\n", p->state)),
            answer_page(kSignInSuccessPage));
  const auto r = p->result->recv_for(std::chrono::seconds(5));
  ASSERT_TRUE(r && *r);
  EXPECT_EQ(**r, "c0de");
}

// Every local program can reach the listener: callers it refuses cost a
// few log lines per interval and then a count, each line in the listener's
// own words of what the caller did.
TEST(SignIn, RefusedCallersAreLoggedAFewAtATime) {
  test_support::LogCapture log("warn");
  SignInOptions options;
  options.read_timeout = std::chrono::seconds(60);  // longer than the test: the callers end it
  // The interval must not run out during the test, or a new one would start and allow further
  // lines beyond the five counted below.
  options.refusal_interval = std::chrono::hours(1);  // one interval for the whole case
  auto p = start_google_sign_in("id", options);
  ASSERT_TRUE(p);
  const std::uint16_t port = port_of(*p);
  // 40 callers that connect and close without a word, then 10 with a request of another sign-in.
  for (int i = 0; i < 40; ++i) {
    // The context and the socket live for one pass of the loop, so each caller disconnects before
    // the next one connects.
    asio::io_context io;
    asio::ip::tcp::socket s(io);
    s.connect({asio::ip::make_address_v4("127.0.0.1"), port});
  }
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(raw_request(port, "GET /?code=x&state=other HTTP/1.1\r\n\r\n"), answer_page(kSignInFailurePage));
  // The redirect still gets through, and so the listener has seen every caller before it.
  EXPECT_EQ(raw_request(port, fmt::format("GET /?state={}&code=c0de HTTP/1.1\r\n\r\n", p->state)),
            answer_page(kSignInSuccessPage));
  const auto r = p->result->recv_for(std::chrono::seconds(5));
  ASSERT_TRUE(r && *r);
  // Fifty callers are refused and five lines appear in all. The two kinds of caller share that
  // allowance and do not get five each.
  EXPECT_EQ(log.count("sign-in listener: "), 5u);
  // A silent caller can meet either of the first two ends: the listener notices that it has gone,
  // or needs its place first. Which one depends on timing, so the test accepts both.
  const std::string_view known[] = {"refused a caller: the caller closed before sending a request",
                                    "refused a caller: closed a silent caller to make room for a newer one",
                                    "ignored a request without this sign-in's state"};
  // Every captured line is checked, not just those with the listener's prefix, so an unrelated
  // warning logged meanwhile would fail the test too.
  for (const auto& line : log.lines())
    EXPECT_TRUE(std::any_of(std::begin(known), std::end(known),
                            [&](std::string_view k) { return line.find(k) != std::string::npos; }))
        << line;
}

TEST(SignIn, RedirectOutcomes) {
  // A redirect with the right state ends the sign-in even when it brings an error or no code. In
  // the last row `codes` and `code_x` do not pass for `code`, because names are matched whole, and
  // the first of two `code` pairs wins.
  const struct {
    std::string query;  // after the state pair
    SignInResult result;
    std::string_view page;
  } cases[] = {
      {"&error=access_denied", base::fail("access_denied"), kSignInFailurePage},
      {"", base::fail("no code in redirect"), kSignInFailurePage},
      {"&codes=1&code_x=2&code=first&code=second", SignInResult("first"), kSignInSuccessPage},
  };
  for (const auto& c : cases) {
    // Each row needs a sign-in of its own, because the listener serves one redirect and is then
    // done.
    auto p = start_google_sign_in("id");
    ASSERT_TRUE(p);
    const std::string answer =
        raw_request(port_of(*p), fmt::format("GET /?state={}{} HTTP/1.1\r\n\r\n", p->state, c.query));
    EXPECT_EQ(answer, answer_page(c.page)) << c.query;
    const auto r = p->result->recv_for(std::chrono::seconds(5));
    ASSERT_TRUE(r) << c.query;
    EXPECT_EQ(*r, c.result) << c.query;
  }
  // The sizes are pinned because they appear in the `Content-Length` header. A change to the
  // success page's length must be followed here and in the listener test, which looks for 73 as
  // well.
  EXPECT_EQ(kSignInSuccessPage.size(), 73u);
  EXPECT_EQ(kSignInFailurePage.size(), 66u);
}

TEST(SignIn, WaitEndsAndDroppingClosesTheListener) {
  SignInOptions options;
  // Nobody calls this listener, so the result can only come from the wait running out. It arrives
  // through the same channel as a code would.
  options.wait = std::chrono::milliseconds(200);
  auto p = start_google_sign_in("id", options);
  ASSERT_TRUE(p);
  const auto r = p->result->recv_for(std::chrono::seconds(5));
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, SignInResult(base::fail("sign-in timed out: no answer from the browser")));

  // A caller that holds its connection open does not keep the window
  // waiting when the sign-in is dropped.
  auto started = start_google_sign_in("id");
  ASSERT_TRUE(started);
  // Moving the sign-in into an optional lets `reset` destroy it at a chosen moment, so the time
  // its destructor takes can be measured.
  std::optional<PendingSignIn> q = std::move(*started);
  asio::io_context io;
  asio::ip::tcp::socket hold(io);
  hold.connect({asio::ip::make_address_v4("127.0.0.1"), port_of(*q)});
  const auto before = std::chrono::steady_clock::now();
  q.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

TEST(SignIn, BrowserRedirectAndCodeExchange) {
  // Must exist before the browser's request and the code exchange, since its constructor is what
  // points the service addresses at the loopback server.
  FakeGoogle google;
  test_support::TempDir dir;
  // The clock stands still, which makes the expiry exact: 1780000000 plus the 3599 seconds granted
  // gives 1780003599.
  base::VirtualClock clock(base::SysTime(std::chrono::seconds(1780000000)));
  auto p = start_google_sign_in("123-abc.apps.example.com");
  ASSERT_TRUE(p);

  // The browser: opens the address, follows the authorisation server's
  // redirect to the listener and shows the page.
  base::HttpClient browser;
  // One blocking call covers both hops, the redirect from the authorisation server and the page
  // from the listener, so the listener has to answer without any help from this thread.
  const auto page = browser.get(p->auth_url);
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, kSignInSuccessPage);
  const auto code = p->result->recv_for(std::chrono::seconds(5));
  ASSERT_TRUE(code && *code);
  // The issued code contains a slash and a plus sign, so equality shows that it survived encoding
  // in the redirect and decoding in the listener.
  EXPECT_EQ(**code, google.issued_code);

  test_support::LogCapture logs;
  auto channel = new_cloud_channel();
  exchange_sign_in_code(channel, "123-abc.apps.example.com", "", **code, p->code_verifier, p->redirect_uri,
                        clock);
  // `try_recv` does not wait: the exchange has to have put its message into the channel by the
  // time it returns.
  const auto m = channel->try_recv();
  ASSERT_TRUE(m && std::holds_alternative<msg::NewTokens>(*m));
  // Refers into `m`, which must therefore outlive the log check at the end.
  const Tokens& t = std::get<msg::NewTokens>(*m).tokens;
  EXPECT_EQ(t, (Tokens{google.refresh_token, google.access_tokens.back(), 1780000000 + 3599}));
  // The task writes no file: the window's session does, when it takes them.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  const auto token_requests = google.requests_to("/token");
  ASSERT_EQ(token_requests.size(), 1u);
  EXPECT_EQ(token_requests[0].header("content-type"), "application/x-www-form-urlencoded");
  // Compared as encoded text, so the order of the fields matters, and the empty client secret must
  // still be sent as a field.
  EXPECT_EQ(token_requests[0].body,
            base::form_encode(base::HttpHeaders{{"client_id", "123-abc.apps.example.com"},
                                                {"client_secret", ""},
                                                {"code", google.issued_code},
                                                {"code_verifier", p->code_verifier},
                                                {"redirect_uri", p->redirect_uri},
                                                {"grant_type", "authorization_code"}}));
  EXPECT_EQ(token_requests[0].header("user-agent"), "gustline (cloud settings sync)");
  for (const auto& line : logs.lines()) {
    EXPECT_EQ(line.find(t.access_token), std::string::npos) << line;
    EXPECT_EQ(line.find(t.refresh_token), std::string::npos) << line;
  }
}

TEST(SignIn, ExchangeFailures) {
  FakeGoogle google;
  base::VirtualClock clock(base::SysTime(std::chrono::seconds(1780000000)));
  test_support::TempDir dir;
  // Runs one exchange on a fresh channel and returns its failure text, so no message is left over
  // for the next call. The redirect address can be arbitrary because the fake token endpoint does
  // not look at it.
  auto exchange = [&](std::string code, std::string verifier) {
    auto channel = new_cloud_channel();
    exchange_sign_in_code(channel, "id", "secret", std::move(code), std::move(verifier), "http://127.0.0.1:1",
                          clock);
    auto m = channel->try_recv();
    EXPECT_TRUE(m && std::holds_alternative<msg::Failed>(*m));
    return m ? std::get<msg::Failed>(*m).text : std::string();
  };
  // A verifier that does not match the challenge: the endpoint refuses the code.
  google.challenge = pkce_challenge("the-verifier-of-this-run");
  EXPECT_EQ(exchange(google.issued_code, "some-other-verifier"), "400 Bad Request: Malformed auth code.");
  // The flag takes effect only once the code is accepted, so this call has to use the verifier
  // that matches the challenge set above.
  google.omit_refresh_token = true;
  EXPECT_EQ(exchange(google.issued_code, "the-verifier-of-this-run"),
            "Google returned no refresh token — revoke the app at myaccount.google.com/permissions and sign "
            "in again");
  EXPECT_FALSE(std::filesystem::exists(google_tokens_path(dir.path())));
  google.server.route("POST", "/token", [](const test_support::FixtureRequest&) {
    return test_support::FixtureResponse{
        200, {{"Content-Type", "text/html"}}, "<html>Service unavailable</html>", {}};
  });
  // This handler ignores the request, so the verifier is irrelevant. The status is 200, and the
  // failure comes from reading the page as JSON, which breaks at its first character.
  EXPECT_EQ(exchange(google.issued_code, "v"), "expected value at line 1 column 1");
}

}  // namespace
}  // namespace gustline
