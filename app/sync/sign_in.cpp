/*
 * Runs the browser half of a sign-in and then trades the resulting code for tokens.
 * start_google_sign_in makes the random state and verifier, binds a loopback port, builds the
 * authorisation URL around that port and starts the listener's thread. From there the listener
 * works in asio handlers: accept hands each connection to serve, judge reads its request line, and
 * finish puts a single result on the channel shared with the caller. exchange_sign_in_code is a
 * separate blocking step that needs the code from that channel and the verifier and redirect
 * address of the same attempt.
 */
#include "app/sync/sign_in.hpp"

#include <openssl/evp.h>
#include <sys/random.h>

#include <array>
#include <asio.hpp>
#include <cerrno>
#include <cstring>
#include <list>
#include <stdexcept>
#include <thread>

#include "base/form_query.hpp"
#include "base/log.hpp"
#include "base/refusal_log.hpp"
#include "base/utf8.hpp"

namespace gustline {
namespace {

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  std::size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // resumes at `got` until all n are there. Any other error throws, as a state or verifier with
  // missing randomness must not be used.
  while (got < n) {
    const ssize_t r = ::getrandom(out.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no system random source");
    }
    got += static_cast<std::size_t>(r);
  }
  return out;
}

std::string page_response(std::string_view status, std::string_view page) {
  return fmt::format(
      "HTTP/1.1 {}\r\nContent-Type: text/html\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
      status, page.size(), page);
}

// The request target's query: the second word of the request line, after its first '?'.
std::string_view query_of(std::string_view line) {
  auto word = [&line](std::size_t& pos) {
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    return line.substr(start, pos - start);
  };
  std::size_t pos = 0;
  (void)word(pos);
  const std::string_view target = word(pos);
  const std::size_t q = target.find('?');
  return q == std::string_view::npos ? std::string_view{} : target.substr(q + 1);
}

}  // namespace

// Serves connections on its own io_context and thread until the request
// with the right state arrives, the wait ends, or it is dropped.
class RedirectListener {
 public:
  RedirectListener(SignInOptions options, std::string state, SignInResultChannel result)
      : options_(options),
        state_(std::move(state)),
        result_(std::move(result)),
        refusals_(options.refusal_lines, options.refusal_interval) {}

  // Stops the io_context outright: a caller that holds a connection open
  // must not keep the window waiting.
  ~RedirectListener() {
    // The join must follow the stop: the handlers hold a bare `this`, so the thread has to be out
    // of them before the members go. A listener whose bind failed never started a thread, hence
    // the joinable test.
    io_.stop();
    if (thread_.joinable()) thread_.join();
  }

  base::Result<std::uint16_t> bind() {
    std::error_code ec;
    const asio::ip::tcp::endpoint at(asio::ip::make_address_v4("127.0.0.1"), 0);
    acceptor_.open(at.protocol(), ec);
    if (!ec) acceptor_.bind(at, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return base::fail(ec.message());
    const auto local = acceptor_.local_endpoint(ec);
    if (ec) return base::fail("no local port: " + ec.message());
    return local.port();
  }

  void start() {
    // The deadline and the first accept are queued before the thread exists, so run() has work and
    // does not return at once.
    deadline_.expires_after(options_.wait);
    deadline_.async_wait([this](std::error_code ec) {
      if (!ec) finish(base::fail("sign-in timed out: no answer from the browser"));
    });
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }

 private:
  // Kept alive by the shared_ptr its pending handlers capture; `open_` holds only a weak_ptr, so
  // the list never prolongs a connection's life.
  struct Connection {
    explicit Connection(asio::ip::tcp::socket s, std::size_t cap)
        : sock(std::move(s)), buf(cap), timer(sock.get_executor()) {}
    asio::ip::tcp::socket sock;
    asio::streambuf buf;
    asio::steady_timer timer;
    std::string answer;
    std::list<std::weak_ptr<Connection>>::iterator slot;
    bool held = false;  // in `open_`
    bool timed_out = false;
    bool displaced = false;  // closed to make room for a newer caller
  };

  // A refusal's line, a few per interval: every local program can connect,
  // and one that connects as fast as it can must not fill the log.
  template <class... A>
  void refused(fmt::format_string<A...> format, A&&... args) {
    const base::RefusalLog::Verdict v = refusals_.admit();
    if (v.held_back)
      base::log_warn(kCloudLogTarget, "sign-in listener: {} more refused callers not logged", *v.held_back);
    if (v.write)
      base::log_warn(kCloudLogTarget, "sign-in listener: {}", fmt::format(format, std::forward<A>(args)...));
  }

  // Why a caller's request line never came, in the listener's terms.
  static std::string why_no_request(const Connection& c, std::error_code ec) {
    // The two flags come first because closing or cancelling the socket ends the read with the
    // same kind of abort error, which would not tell a displaced caller from a slow one.
    if (c.displaced) return "closed a silent caller to make room for a newer one";
    if (c.timed_out) return "no request line came in time";
    if (ec == asio::error::not_found) return "the request line was too long";
    if (ec == asio::error::eof) return "the caller closed before sending a request";
    if (ec == asio::error::connection_reset) return "the caller reset the connection";
    return "the caller's connection failed";
  }

  void accept() {
    acceptor_.async_accept([this](std::error_code ec, asio::ip::tcp::socket sock) {
      if (ec) return;  // closed: the listener is done
      // Every local program can connect: only so many connections are held
      // at once, and a new one takes the place of the oldest, so idle
      // callers cannot keep the browser's redirect out.
      if (open_.size() >= options_.max_connections) {
        if (auto oldest = open_.front().lock()) {
          // Clearing `held` before the entry is popped makes the later forget() a no-op; otherwise
          // it would erase through an iterator that is no longer valid. Closing the socket ends
          // the pending read or write, whose handler then releases the connection.
          oldest->held = false;
          oldest->displaced = true;
          std::error_code ignored;
          oldest->sock.close(ignored);
          oldest->timer.cancel();
        }
        open_.pop_front();
      }
      auto c = std::make_shared<Connection>(std::move(sock), options_.max_request_line);
      c->slot = open_.insert(open_.end(), c);
      c->held = true;
      serve(std::move(c));
      // An accept that had already completed when finish() ran still arrives here without an
      // error. That caller is served and gets the failure page, but the closed acceptor is not
      // armed again.
      if (!done_) accept();
    });
  }

  void forget(Connection& c) {
    if (!c.held) return;
    open_.erase(c.slot);
    c.held = false;
  }

  void serve(std::shared_ptr<Connection> c) {
    c->timer.expires_after(options_.read_timeout);
    // Cancelling rather than closing leaves the socket open, so the read handler can still write
    // its answer. A cancelled timer arrives with an error and does nothing.
    c->timer.async_wait([c](std::error_code ec) {
      if (ec) return;
      c->timed_out = true;
      c->sock.cancel();  // too slow: the pending read ends, the caller gets the failure page
    });
    // n counts the bytes up to and including the newline; the buffer may already hold headers
    // after it, which judge never sees. Reaching the buffer's cap without a newline ends the read
    // with not_found.
    asio::async_read_until(c->sock, c->buf, '\n', [this, c](std::error_code ec, std::size_t n) {
      c->timer.cancel();
      std::optional<SignInResult> outcome;
      if (!ec)
        outcome = judge(std::string_view(static_cast<const char*>(c->buf.data().data()), n));
      else
        refused("refused a caller: {}", why_no_request(*c, ec));
      // Two layers: the optional says whether the caller carried the right state, the Result
      // inside whether it brought a code. A redirect with the right state but an error therefore
      // gets the failure page and still ends the sign-in.
      const bool ok = outcome && *outcome;
      // A browser shows the page either way; the status tells a script whether it worked.
      c->answer = ok ? page_response("200 OK", kSignInSuccessPage)
                     : page_response("400 Bad Request", kSignInFailurePage);
      if (outcome) finish(std::move(*outcome));
      // A displaced connection was closed under its read, so there is nobody to answer.
      if (!c->sock.is_open()) {
        forget(*c);
        return;
      }
      // The write reads from c->answer without copying it; the captured `c` keeps that string
      // alive until the write completes.
      asio::async_write(c->sock, asio::buffer(c->answer), [this, c](std::error_code, std::size_t) {
        forget(*c);
        std::error_code ignored;
        c->sock.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        c->sock.close(ignored);
      });
    });
  }

  // The result a request line gives, or nothing for a caller that does not
  // carry this attempt's state (its query is never logged: it may hold a code).
  std::optional<SignInResult> judge(std::string_view line) {
    // After the first result a late or repeated redirect gets the failure page and cannot produce
    // a second one.
    if (done_) return std::nullopt;
    const std::string_view query = query_of(line);
    const auto state = redirect_query_param(query, "state");
    if (!state || *state != state_) {
      refused("ignored a request without this sign-in's state");
      return std::nullopt;
    }
    // The state has matched by now, so each path from here ends the attempt, even a redirect with
    // neither a code nor an error.
    if (auto code = redirect_query_param(query, "code")) return SignInResult(std::move(*code));
    if (auto error = redirect_query_param(query, "error")) return base::fail(std::move(*error));
    return base::fail("no code in redirect");
  }

  void finish(SignInResult r) {
    // The deadline and a redirect can both get here; the first one wins. Closing the acceptor ends
    // the pending accept with an error, and cancelling the deadline makes its handler do nothing.
    // Connections already open stay, so the browser still gets its page.
    if (done_) return;
    done_ = true;
    (void)result_->send(std::move(r));
    std::error_code ignored;
    acceptor_.close(ignored);
    deadline_.cancel();
  }

  SignInOptions options_;
  std::string state_;
  SignInResultChannel result_;
  // Declared before the acceptor and the timer, which are built on it and must be destroyed before
  // it.
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_{io_};
  asio::steady_timer deadline_{io_};
  // Touched only in handlers, which all run on the one thread, so it needs no lock; the same holds
  // for `open_` and `refusals_`.
  bool done_ = false;
  std::list<std::weak_ptr<Connection>> open_;  // oldest first
  base::RefusalLog refusals_;
  std::thread thread_;
};

std::string base64url(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // The unpadded length, rounded up: 32 bytes give (128 + 2) / 3 = 43 characters, 1 byte gives 2.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The cast to uint8_t stops a signed char from 0x80 up from being sign-extended over the other
    // bytes.
    const std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16 |
                            std::uint32_t(std::uint8_t(bytes[i + 1])) << 8 | std::uint8_t(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One leftover byte gives two characters and two give three, with the missing low bits zero. The
  // single byte 0xFF becomes indices 63 and 48, "_w".
  if (rest > 0) {
    std::uint32_t v = std::uint32_t(std::uint8_t(bytes[i])) << 16;
    if (rest == 2) v |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    if (rest == 2) out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

std::string pkce_challenge(std::string_view verifier) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  // Hashes the verifier's text as sent, not the 32 random bytes it encodes. `len` is 32 here,
  // while the array has room for the longest digest.
  if (EVP_Digest(verifier.data(), verifier.size(), digest.data(), &len, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 unavailable");
  return base64url(std::string_view(reinterpret_cast<const char*>(digest.data()), len));
}

std::optional<std::string> redirect_query_param(std::string_view query, std::string_view key) {
  return base::form_query_param(query, key);
}

base::Result<PendingSignIn> start_google_sign_in(std::string_view client_id, SignInOptions options) {
  PendingSignIn p;
  p.result = std::make_shared<base::Channel<SignInResult>>();
  p.state = base64url(random_bytes(32));
  auto listener = std::make_shared<RedirectListener>(options, p.state, p.result);
  // Binding comes before the addresses are built because they contain the port. The system already
  // queues connections from here on, although nothing answers them until start().
  auto port = listener->bind();
  if (!port) return base::fail(port.error());
  p.redirect_uri = fmt::format("http://127.0.0.1:{}", *port);
  p.code_verifier = base64url(random_bytes(32));
  // The state and the challenge go in unescaped because base64url yields only URL-safe characters.
  // Offline access with a consent prompt asks Google for a refresh token even if the user agreed
  // before; the exchange fails without one.
  p.auth_url = fmt::format(
      "{}?client_id={}&redirect_uri={}&response_type=code&scope={}&code_challenge={}"
      "&code_challenge_method=S256&access_type=offline&prompt=consent&state={}",
      kGoogleAuthEndpoint, percent_encode(client_id), percent_encode(p.redirect_uri),
      percent_encode(kDriveAppDataScope), pkce_challenge(p.code_verifier), p.state);
  listener->start();
  p.listener = std::move(listener);
  return p;
}

void exchange_sign_in_code(const CloudChannel& sender, std::string client_id, std::string client_secret,
                           std::string code, std::string code_verifier, std::string redirect_uri,
                           const base::Clock& clock) {
  base::HttpRequest req;
  req.method = "POST";
  req.url = std::string(kGoogleTokenEndpoint);
  req.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  // The redirect address must be the one the authorisation URL carried, and the verifier the one
  // its challenge was made from, or the token endpoint refuses the code.
  req.body = base::form_encode(base::HttpHeaders{{"client_id", std::move(client_id)},
                                                 {"client_secret", std::move(client_secret)},
                                                 {"code", std::move(code)},
                                                 {"code_verifier", std::move(code_verifier)},
                                                 {"redirect_uri", std::move(redirect_uri)},
                                                 {"grant_type", "authorization_code"}});
  const auto response = new_cloud_http_client()->send(req);
  if (!response) return send(sender, cloud_sync_message::Failed{response.error()});
  auto reply = read_token_reply(*response);
  if (!reply) return send(sender, cloud_sync_message::Failed{reply.error()});
  // Without a refresh token the sign-in could not outlast the access token, so this counts as a
  // failure although the exchange itself succeeded.
  if (reply->refresh_token.empty())
    return send(sender, cloud_sync_message::Failed{fmt::format(
                            "Google returned no refresh token — revoke the app at {} and sign in again",
                            kGoogleAppAccessPage)});
  const std::int64_t now = unix_seconds(clock);
  Tokens t{std::move(reply->refresh_token), std::move(reply->access_token),
           expiry_after(now, reply->expires_in)};
  send(sender, cloud_sync_message::NewTokens{std::move(t)});
}

}  // namespace gustline
