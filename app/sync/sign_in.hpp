#pragma once
// The sign-in: the OAuth 2.0 authorisation-code flow for native programs
// with PKCE (S256). A listener on 127.0.0.1 receives the browser's redirect;
// the code is then exchanged for tokens at the token endpoint.
//
// The redirect listener is reachable by every local program, so it takes
// only the request that carries this attempt's `state`: any other caller
// gets the failure page and is otherwise ignored. Each connection must send
// its request line within the read time-out and the line cap, at most
// `max_connections` are held at once, and the whole wait ends after `wait`.
// Dropping the PendingSignIn closes the listener.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/sync/cloud.hpp"
#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/result.hpp"
#include "base/url_text.hpp"

namespace gustline {

struct SignInOptions {
  std::chrono::milliseconds wait{std::chrono::minutes(10)};
  std::chrono::milliseconds read_timeout{std::chrono::seconds(10)};
  std::size_t max_request_line = 8192;
  // Connections held at once; a new one beyond takes the oldest one's place.
  std::size_t max_connections = 16;
  // Log lines of refused callers: this many per interval, then a count.
  std::size_t refusal_lines = 5;
  std::chrono::milliseconds refusal_interval{std::chrono::seconds(10)};
};

// The one result of a redirect: the authorisation code, or an error text.
using SignInResult = base::Result<std::string>;
using SignInResultChannel = std::shared_ptr<base::Channel<SignInResult>>;

class RedirectListener;

struct PendingSignIn {
  SignInResultChannel result;  // the window polls it with try_recv
  std::string auth_url;
  std::string code_verifier;  // 43 characters
  std::string redirect_uri;   // "http://127.0.0.1:PORT"
  std::string state;          // 43 characters, checked on the redirect
  std::shared_ptr<RedirectListener> listener;
};

inline constexpr std::string_view kSignInSuccessPage =
    "<h2>Signed in.</h2><p>You can close this tab and go back to Gustline.</p>";
inline constexpr std::string_view kSignInFailurePage =
    "<h2>Sign-in failed.</h2><p>Go back to Gustline for the reason.</p>";

// Binds the listener and starts its thread; does not block. `client_id` is
// already trimmed.
base::Result<PendingSignIn> start_google_sign_in(std::string_view client_id, SignInOptions options = {});

// Trades the code for tokens; sends NewTokens or Failed. The tokens file is
// the window's to write (a sign-out in between must leave none behind).
// Blocks: run it on the runtime.
void exchange_sign_in_code(const CloudChannel& sender, std::string client_id, std::string client_secret,
                           std::string code, std::string code_verifier, std::string redirect_uri,
                           const base::Clock& clock);

// RFC 4648 base64 with the URL-safe alphabet, no padding.
std::string base64url(std::string_view bytes);
// The S256 challenge of a verifier: base64url of its SHA-256 digest.
std::string pkce_challenge(std::string_view verifier);
using base::percent_encode;
// The decoded value of the first `key=` pair of a query ('+' as a blank,
// %XX as the byte, any other '%' kept, invalid UTF-8 replaced).
std::optional<std::string> redirect_query_param(std::string_view query, std::string_view key);

}  // namespace gustline
