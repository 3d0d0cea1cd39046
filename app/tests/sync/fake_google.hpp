/*
 * Plays the remote side of sign-in and settings sync, so that tests can run the real client code
 * over HTTP. `authorize` stores the challenge and redirects with the issued code, `token` checks
 * code and verifier against that and adds an access token, and the drive handlers accept any token
 * so added and work on `docs`. The handlers run under one mutex, while tests touch the public
 * fields without it. Set a field before the request that uses it, and read it after the answer.
 */
#pragma once
// The authorisation server, the token endpoint and the drive's
// application-data folder on one loopback fixture server, answering in the
// services' own JSON forms. The three service hosts are sent to it through
// the process-wide rewrite table while it lives.

#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "app/sync/sync.hpp"
#include "base/http.hpp"
#include "test-support/http_server.hpp"

namespace gustline::fake_google {

// A stored file: `id` is the last part of its request path, `text` is returned unchanged as the
// body, and `modified` is sent out as `modifiedTime`.
struct DriveDoc {
  std::string id;
  std::string text;
  std::string modified;
};

class FakeGoogle {
 public:
  // `server` is a member, so it already exists when its address is used here. All three hosts lead
  // to that one address, and only method and path tell the services apart. The handlers capture
  // `this`, so the object has to stay where it was built.
  FakeGoogle() {
    base::set_process_rewrites({{"https://accounts.google.com", server.base_url()},
                                {"https://oauth2.googleapis.com", server.base_url()},
                                {"https://www.googleapis.com", server.base_url()}});
    server.route("GET", "/o/oauth2/v2/auth",
                 [this](const test_support::FixtureRequest& r) { return authorize(r); });
    server.route("POST", "/token", [this](const test_support::FixtureRequest& r) { return token(r); });
    server.route("GET", "/drive/v3/files", [this](const test_support::FixtureRequest& r) { return list(r); });
    // The trailing slash separates a single file from the listing, which is registered above as an
    // exact path.
    server.route_prefix("GET", "/drive/v3/files/",
                        [this](const test_support::FixtureRequest& r) { return get(r); });
    server.route("POST", "/upload/drive/v3/files",
                 [this](const test_support::FixtureRequest& r) { return create(r); });
    server.route_prefix("PATCH", "/upload/drive/v3/files/",
                        [this](const test_support::FixtureRequest& r) { return update(r); });
  }
  // Installs an empty table instead of restoring an earlier one. Two of these alive at once would
  // therefore disturb each other: the end of either removes the redirection for both.
  ~FakeGoogle() { base::set_process_rewrites({}); }

  test_support::FixtureServer server;

  // What the authorisation server saw and hands out.
  std::string challenge;
  // The slash and the plus sign are there to expose missing encoding: an unescaped `+` in a query
  // would come back as a space.
  std::string issued_code = "4/0AanRRrt-Example+Code";
  std::string refresh_token = "1//0gRefresh-Token-A";
  std::vector<std::string> access_tokens;  // every one issued, all valid
  std::int64_t expires_in = 3599;
  bool omit_refresh_token = false;
  // While valid and not ready, a code exchange's answer waits for it.
  std::shared_future<void> code_exchange_held;

  std::vector<DriveDoc> docs;
  // Counts creations and updates together, and also supplies the minute in `next_modified`.
  int saves = 0;

  // Returns copies of the requests whose path begins with the prefix. `/drive/v3/files` thus
  // matches the listing and single downloads, but not uploads, whose paths begin with `/upload`.
  std::vector<test_support::FixtureRequest> requests_to(std::string_view path_prefix) const {
    std::vector<test_support::FixtureRequest> out;
    for (auto& r : server.requests())
      if (r.path.starts_with(path_prefix)) out.push_back(r);
    return out;
  }

  static test_support::FixtureResponse json(int status, std::string body) {
    return {status, {{"Content-Type", "application/json; charset=UTF-8"}}, std::move(body), {}};
  }
  static test_support::FixtureResponse drive_error(int status, std::string_view reason,
                                                   std::string_view message) {
    // Doubled braces are literal ones to `fmt`. The message goes in without JSON escaping, so it
    // must contain no quotes or backslashes.
    return json(
        status,
        fmt::format(
            R"({{"error":{{"code":{},"message":"{}","errors":[{{"message":"{}","domain":"global","reason":"{}"}}]}}}})",
            status, message, message, reason));
  }

 private:
  // Taken by the request handlers. The helpers `new_access_token`, `token_reply`, `authorised`,
  // `find` and `next_modified` expect it to be held already, and since it is not recursive,
  // locking it again inside them would deadlock.
  mutable std::mutex mutex_;

  std::string new_access_token() {
    // The number is taken before the push, so the first token ends in 1. Earlier tokens stay in
    // the list and go on working.
    access_tokens.push_back(fmt::format("ya29.a0Access-{}", access_tokens.size() + 1));
    return access_tokens.back();
  }

  // The body is built in pieces, each ending in a comma because the scope part always follows.
  // Without a refresh token that member is absent altogether, not empty.
  test_support::FixtureResponse token_reply(std::optional<std::string> refresh) {
    std::string body =
        fmt::format(R"({{"access_token":"{}","expires_in":{},)", new_access_token(), expires_in);
    if (refresh) body += fmt::format(R"("refresh_token":"{}",)", *refresh);
    body += R"("scope":"https://www.googleapis.com/auth/drive.appdata","token_type":"Bearer"})";
    return json(200, body);
  }

  test_support::FixtureResponse authorize(const test_support::FixtureRequest& r) {
    std::lock_guard lock(mutex_);
    // Each visit overwrites the challenge, so after a second sign-in the verifier of the first is
    // refused.
    challenge = r.query_param("code_challenge").value_or("");
    const std::string redirect = r.query_param("redirect_uri").value_or("");
    const std::string state = r.query_param("state").value_or("");
    // The redirect address was decoded by `query_param`, so `/?state=` can be appended directly as
    // long as it has no path of its own. The code and scope are encoded again, but the state is
    // passed as received.
    return {302,
            {{"Location",
              fmt::format("{}/?state={}&code={}&scope={}", redirect, state, base::form_encode(issued_code),
                          base::form_encode("https://www.googleapis.com/auth/drive.appdata"))}},
            "",
            {}};
  }

  test_support::FixtureResponse token(const test_support::FixtureRequest& r) {
    // The form body uses the same encoding as a query string, so placing it in a request's `query`
    // lets `query_param` split and decode it.
    test_support::FixtureRequest form;
    form.query = r.body;
    const auto grant = form.query_param("grant_type");
    // Waits before taking the lock, so that other requests are still answered while a code
    // exchange is held. Refresh requests do not wait.
    if (grant == "authorization_code" && code_exchange_held.valid()) code_exchange_held.wait();
    std::lock_guard lock(mutex_);
    if (grant == "authorization_code") {
      const auto verifier = form.query_param("code_verifier").value_or("");
      // An absent code compares unequal to the issued one and is refused like a wrong one.
      if (form.query_param("code") != issued_code || pkce_challenge(verifier) != challenge)
        return json(400, R"({"error":"invalid_grant","error_description":"Malformed auth code."})");
      return token_reply(omit_refresh_token ? std::nullopt : std::optional(refresh_token));
    }
    if (grant == "refresh_token") {
      if (form.query_param("refresh_token") != refresh_token)
        return json(400,
                    R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})");
      // A rotated refresh token in the reply, which the program must not take.
      return token_reply("1//0gRotated-Refresh-Token");
    }
    return json(400, R"({"error":"unsupported_grant_type","error_description":"Invalid grant_type: "})");
  }

  bool authorised(const test_support::FixtureRequest& r) const {
    // A request without the header yields an empty optional, which equals no string, so it is
    // refused.
    const auto given = r.header("authorization");
    for (const auto& t : access_tokens)
      if (given == "Bearer " + t) return true;
    return false;
  }

  test_support::FixtureResponse list(const test_support::FixtureRequest& r) {
    std::lock_guard lock(mutex_);
    if (!authorised(r)) return drive_error(401, "authError", "Invalid Credentials");
    std::string files;
    // Any other query is answered with 200 and an empty list, so a client that asks wrongly sees
    // no file instead of an error.
    if (r.query_param("spaces") == "appDataFolder" && r.query_param("q") == "name = 'settings.json'")
      for (const auto& d : docs)
        files +=
            fmt::format(R"({}{{"id":"{}","modifiedTime":"{}"}})", files.empty() ? "" : ",", d.id, d.modified);
    return json(200,
                fmt::format(R"({{"kind":"drive#fileList","incompleteSearch":false,"files":[{}]}})", files));
  }

  // The pointer leads into `docs` and holds only until the vector changes size, so use it under
  // the same lock and do not keep it.
  DriveDoc* find(std::string_view id) {
    for (auto& d : docs)
      if (d.id == id) return &d;
    return nullptr;
  }

  test_support::FixtureResponse get(const test_support::FixtureRequest& r) {
    std::lock_guard lock(mutex_);
    if (!authorised(r)) return drive_error(401, "authError", "Invalid Credentials");
    DriveDoc* d = find(r.path.substr(std::string_view("/drive/v3/files/").size()));
    if (!d || r.query_param("alt") != "media") return drive_error(404, "notFound", "File not found: .");
    return json(200, d->text);
  }

  std::string next_modified() {
    // The first save gives 12:01 and the second 12:02, so later saves also sort later as text. The
    // minute stays a valid one for 59 saves.
    ++saves;
    return fmt::format("2026-06-01T12:{:02}:00.000Z", saves);
  }

  test_support::FixtureResponse create(const test_support::FixtureRequest& r) {
    std::lock_guard lock(mutex_);
    if (!authorised(r)) return drive_error(401, "authError", "Invalid Credentials");
    // The leading dashes belong to the delimiter in the body, and the name in the header goes
    // without them.
    const std::string boundary = "--gustline-sync-boundary";
    if (r.query_param("uploadType") != "multipart" ||
        r.header("content-type") != "multipart/related; boundary=gustline-sync-boundary")
      return drive_error(400, "badContent", "Unsupported content with type: application/octet-stream");
    // Parts: metadata, then the document.
    const std::string head = boundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n";
    // The line break before the delimiter is part of it, so it does not end up in the metadata.
    const std::string mid = "\r\n" + boundary + "\r\nContent-Type: application/json\r\n\r\n";
    const std::string tail = "\r\n" + boundary + "--\r\n";
    const std::string& b = r.body;
    const auto m = b.find(mid);
    if (!b.starts_with(head) || m == std::string::npos || !b.ends_with(tail))
      return drive_error(400, "badMultipart", "Malformed multipart body.");
    metadata = b.substr(head.size(), m - head.size());
    // The document runs from the end of `mid` to the start of `tail`. With `mid` at 150 and 62
    // characters long, a body of 300 and a tail of 30, it starts at 212 and has 300 - 30 - 150 -
    // 62 = 58 characters.
    DriveDoc d{fmt::format("1AppDataFile{}", docs.size() + 1),
               b.substr(m + mid.size(), b.size() - tail.size() - m - mid.size()), next_modified()};
    docs.push_back(d);
    return json(200, fmt::format(R"({{"modifiedTime":"{}"}})", d.modified));
  }

  test_support::FixtureResponse update(const test_support::FixtureRequest& r) {
    std::lock_guard lock(mutex_);
    if (!authorised(r)) return drive_error(401, "authError", "Invalid Credentials");
    DriveDoc* d = find(r.path.substr(std::string_view("/upload/drive/v3/files/").size()));
    if (!d) return drive_error(404, "notFound", "File not found: .");
    if (r.query_param("uploadType") != "media") return drive_error(400, "badRequest", "Bad Request");
    // The body replaces the whole text, while the id and the place in the list stay the same.
    d->text = r.body;
    d->modified = next_modified();
    return json(200, fmt::format(R"({{"modifiedTime":"{}"}})", d->modified));
  }

 public:
  // The metadata part of the latest creation as raw JSON text. Updates do not change it.
  std::string metadata;
};

}  // namespace gustline::fake_google
