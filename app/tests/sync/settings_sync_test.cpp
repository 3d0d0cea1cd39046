// Settings sync between two machines (two config folders) through the
// loopback drive: sign-in, first upload, the second machine's first sync
// (a conflict the synced copy wins), pushes and pulls, token refresh, and
// the failures of each step. Secrets and device-local keys never travel.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "app/settings/settings_file.hpp"
#include "app/sync/sync.hpp"
#include "app/tests/sync/fake_google.hpp"
#include "base/fs.hpp"
#include "base/runtime.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

namespace msg = cloud_sync_message;
using fake_google::FakeGoogle;

// Two Machine sessions run against one fake Google server, with the real sync tasks on a worker
// runtime and a clock that moves only when a test moves it. A test edits settings or the fake's
// documents and starts a run. settle then steps frames until the tasks are done, and the status,
// settings, tokens, saved files and recorded requests are compared. Both machines share the
// server's document list, which is how an edit on one reaches the other. sign_in stops at the
// browser's success page, so frames must run after it before the session holds tokens.
constexpr std::string_view kConflict = "Kept the synced copy (both sides had edits)";

// One computer with its own config folder. The folder is declared first, so it is created before
// the session that is opened on it and removed after that session is gone.
struct Machine {
  test_support::TempDir home;
  Settings settings;
  CloudSession session;

  // The session is opened in the body and not in an initialiser, because config() needs home to be
  // constructed already.
  Machine() { session = open_cloud_session(config()); }
  std::filesystem::path config() const { return home.path() / "gustline" / "config"; }
};

class CloudSyncTest : public ::testing::Test {
 protected:
  FakeGoogle google;
  base::Runtime runtime{base::RuntimeOptions{1, 2}};
  // The start time in whole seconds; the first run must store exactly this number as its
  // last_sync.
  base::VirtualClock clock{base::SysTime(std::chrono::seconds(1780000000))};
  // Built from runtime and clock, so it has to stay declared after both: members are initialised
  // in the order of declaration.
  CloudTasks tasks{runtime, clock, {}};
  Machine a, b;

  void SetUp() override {
    for (Machine* m : {&a, &b}) {
      // The blank and the line break around the id are stripped before use: the refresh form
      // further down carries the bare 123-abc.apps.example.com.
      m->settings.sync_client_id = " 123-abc.apps.example.com\n";
      // The secrets differ per machine, so a pull that copied A's secret over B's would show.
      m->settings.sync_client_secret = "GOCSPX-secret-of-" + std::string(m == &a ? "A" : "B");
    }
  }

  // Frames until the machine's tasks have ended and their messages are applied.
  std::vector<PendingConfirmation> settle(Machine& m) {
    // Keeps the last list that was not empty; a later frame reporting nothing does not wipe it.
    std::vector<PendingConfirmation> pending;
    // Real time, since the tests' own clock stands still and would never end a loop that waits for
    // a stuck task.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // One idle frame is not enough. A task may send its last message just after the frame read the
    // channel and let go of the channel before the check, so the session looks idle with a message
    // still unread. The second frame applies it, and if that starts another task the count begins
    // again.
    int quiet_frames = 0;
    while (quiet_frames < 2 && std::chrono::steady_clock::now() < give_up) {
      auto out = cloud_frame_step(m.session, m.settings, tasks);
      if (!out.pending_confirmations.empty()) pending = out.pending_confirmations;
      // Running tasks hold copies of the channel pointer, so a use count of 1 means that just the
      // session is left. A session that never had a channel is idle too. A sign-in still waiting
      // for the browser is not.
      const bool idle =
          !m.session.pending_sign_in && (!m.session.messages || m.session.messages.use_count() == 1);
      quiet_frames = idle ? quiet_frames + 1 : 0;
      if (!idle) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // An EXPECT, because ASSERT macros return without a value and do not compile in a function
    // that returns a vector.
    EXPECT_EQ(quiet_frames, 2) << "tasks did not end";
    return pending;
  }

  // The HTTP client stands in for the browser and must end on the success page. The code it
  // delivers is exchanged for tokens in later frames, so callers go on with settle. A failed
  // ASSERT leaves this helper but not the test that called it.
  void sign_in(Machine& m) {
    auto url = begin_sign_in(m.session, m.settings, tasks);
    ASSERT_TRUE(url) << url.error();
    base::HttpClient browser;
    auto page = browser.get(*url);
    ASSERT_TRUE(page) << page.error();
    ASSERT_EQ(page->body, kSignInSuccessPage);
  }

  // Starts a run directly, without waiting for the periodic trigger, and returns the status after
  // the last frame. Confirmations that settle returns are dropped here; read them from the
  // session.
  std::string sync_now(Machine& m) {
    start_settings_sync(m.session, m.settings, tasks);
    settle(m);
    return m.session.status;
  }

  // Matches by prefix: "/drive/v3/files" counts the listing and also the download of
  // "/drive/v3/files/" plus an id. Callers compare counts before and after a step, as the server
  // keeps all requests of the test.
  std::size_t count(std::string_view method, std::string_view path_prefix) const {
    std::size_t n = 0;
    for (const auto& r : google.server.requests()) n += r.method == method && r.path.starts_with(path_prefix);
    return n;
  }
};

// Values that must stay on machine A.
constexpr std::string_view kSecretsOfA[] = {
    "pk.eyJ1-secret-A",   "https://hooks.slack.com/services/T0/B0/secretA",
    "hunter2-A",          "serve-token-A",
    "GOCSPX-secret-of-A", "relay.example.org/A"};

// Takes the settings by value and adds to them, so the client id and secret from SetUp survive.
// The values cover the four kinds that sync treats differently: a plain setting (default_site),
// secrets, device-local keys (ui_scale), and values that name a program or file and need consent
// elsewhere.
Settings machine_a_settings(Settings s) {
  s.default_site = "KLOT";
  s.mapbox_key = "pk.eyJ1-secret-A";
  s.slack_webhook = "https://hooks.slack.com/services/T0/B0/secretA";
  s.mqtt_pass = "hunter2-A";
  s.serve_token = "serve-token-A";
  s.share_relay = "relay.example.org/A";
  s.ui_scale = 1.25f;
  s.plugins = {PluginConfig{"strikes", "/opt/strikes/bin/feed", {"--json"}, 60, true}};
  s.piper_path = "/usr/local/bin/piper";
  s.warn_sound = alert_sound::Custom{"/home/a/sounds/warn.ogg"};
  return s;
}

// One continuous history: A uploads, B collides with the copy, B pushes, A pulls, B declines a
// value, A pulls again. Each block relies on the tokens, baselines and pending list left by the
// one before, so none can be moved or removed alone.
TEST_F(CloudSyncTest, SignInFirstUploadSecondMachineAndBack) {
  a.settings = machine_a_settings(a.settings);
  sign_in(a);
  // No sync is started by hand here: taking the tokens switches sync on and starts the first run.
  settle(a);
  // Signed in: tokens saved, sync switched on, and the first run created the document.
  ASSERT_TRUE(a.session.tokens);
  EXPECT_EQ(load_google_tokens(a.config()), a.session.tokens);
  EXPECT_TRUE(a.settings.sync_enabled);
  EXPECT_EQ(a.session.status, "Settings pushed to Drive");
  ASSERT_EQ(google.docs.size(), 1u);
  EXPECT_EQ(google.metadata, R"({"name":"settings.json","parents":["appDataFolder"]})");
  // Rebuilds the upload from A's present settings to get the expected text and hash. It must come
  // after settle, when the settings are final.
  const auto run = prepare_sync_run(a.settings, *a.session.tokens, {});
  ASSERT_TRUE(run);
  EXPECT_EQ(google.docs[0].text, run->settings_text);
  EXPECT_NE(google.docs[0].text.find(R"("default_site": "KLOT")"), std::string::npos);
  for (std::string_view secret : kSecretsOfA)
    EXPECT_EQ(google.docs[0].text.find(secret), std::string::npos) << secret;
  for (std::string_view local : {"\"ui_scale\"", "\"mapbox_key\"", "\"serve_token\"", "\"share_relay\""})
    EXPECT_EQ(google.docs[0].text.find(local), std::string::npos) << local;
  // The baseline for later runs: the drive's modification time, the hash of what was sent, and the
  // clock's seconds. A later run is judged by whether the first two still match.
  EXPECT_EQ(a.session.sync_state, (SyncState{google.docs[0].modified, run->hash_now, 1780000000}));
  EXPECT_EQ(load_sync_state(a.config()), a.session.sync_state);
  // The file's exact text is pinned, field order and missing spaces included. Doubled braces are
  // fmt's way of writing a single one.
  EXPECT_EQ(base::read_build_tree_file(sync_state_path(a.config())).value(),
            fmt::format(R"({{"remote_modified":"{}","local_hash":{},"last_sync":1780000000}})",
                        google.docs[0].modified, run->hash_now));

  // Nothing changed, then only a secret and a device-local key: no push.
  EXPECT_EQ(sync_now(a), "Up to date");
  a.settings.mapbox_key = "pk.eyJ1-secret-A2";
  // Both edited keys are left out of the uploaded text, so its hash stays equal to the one in the
  // baseline and the run sees no local change.
  a.settings.ui_scale = 1.5f;
  EXPECT_EQ(sync_now(a), "Up to date");
  EXPECT_EQ(google.saves, 1);

  // Machine B has edits of its own: its first run is a conflict, and the
  // synced copy wins but for B's device-local keys and secrets, and for
  // what would run something, which waits for B's confirmation.
  b.settings.theme = UiTheme::Light;
  b.settings.mapbox_key = "pk.eyJ1-secret-B";
  b.settings.ui_scale = 2.0f;
  b.settings.serve_token = "serve-token-B";
  // A second sign-in action replaces the first, whose listener closes.
  ASSERT_TRUE(begin_sign_in(b.session, b.settings, tasks));
  // Copied before sign_in below replaces pending_sign_in, since the old address could not be read
  // afterwards.
  const std::string first_redirect = b.session.pending_sign_in->redirect_uri;
  sign_in(b);
  EXPECT_FALSE(base::HttpClient().get(first_redirect + "/?code=late"));
  std::vector<PendingConfirmation> pending = settle(b);
  EXPECT_EQ(b.session.status, kConflict);
  EXPECT_EQ(b.settings.default_site, "KLOT");
  // B had set Light. The synced Dark wins, and B's edit is lost without a confirmation, because a
  // theme runs nothing.
  EXPECT_EQ(b.settings.theme, UiTheme::Dark);
  EXPECT_EQ(b.settings.mapbox_key, "pk.eyJ1-secret-B");
  // A's password is not in the synced copy, so B's field stays as empty as it was and does not
  // take on a value from elsewhere.
  EXPECT_EQ(b.settings.mqtt_pass, "");
  EXPECT_EQ(b.settings.sync_client_secret, "GOCSPX-secret-of-B");
  EXPECT_EQ(b.settings.ui_scale, 2.0f);
  EXPECT_EQ(b.settings.serve_token, "serve-token-B");
  // Held-back values are not half applied: until B confirms, the plug-in list, the program path
  // and the sound keep what B had.
  EXPECT_TRUE(b.settings.plugins.empty());
  EXPECT_EQ(b.settings.piper_path, "");
  EXPECT_EQ(b.settings.warn_sound, AlertSound(alert_sound::Chime{}));
  // The order is fixed as plugins, piper_path, warn_sound. Confirming and dismissing go by
  // position in this list, so the indices below depend on it.
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending, b.session.pending_confirmations);
  EXPECT_EQ(pending[0].key, "plugins");
  // The text shown to the user joins the command and its arguments with a blank, so the whole
  // command line can be judged.
  EXPECT_EQ(pending[0].items,
            std::vector<std::string>{"plug-in `strikes` runs `/opt/strikes/bin/feed --json`"});
  EXPECT_EQ(pending[1].key, "piper_path");
  EXPECT_EQ(pending[2].key, "warn_sound");
  EXPECT_EQ(pending[2].items, std::vector<std::string>{"sound file `/home/a/sounds/warn.ogg`"});
  // Unlike the copy on the drive, the local settings file does contain B's own secret. A pull has
  // to merge it back in before saving.
  const std::string saved_b = base::read_build_tree_file(b.config() / "settings.json").value();
  EXPECT_NE(saved_b.find(R"("default_site": "KLOT")"), std::string::npos);
  EXPECT_NE(saved_b.find("pk.eyJ1-secret-B"), std::string::npos);
  // After the pull the baseline is B's new settings: nothing to do next.
  EXPECT_EQ(sync_now(b), "Up to date");

  // B accepts the plug-in and changes the site: an update of the same file.
  ASSERT_TRUE(confirm_pending_change(b.session, b.settings, 0));
  // Confirming applies the synced plug-in complete, with its arguments and the other fields. The
  // entry leaves the list, so warn_sound moves from index 2 to index 1.
  EXPECT_EQ(b.settings.plugins, a.settings.plugins);
  EXPECT_EQ(b.session.pending_confirmations.size(), 2u);
  b.settings.default_site = "KDMX";
  EXPECT_EQ(sync_now(b), "Settings pushed to Drive");
  // Still one document: B updates the file it found and does not create its own next to it.
  ASSERT_EQ(google.docs.size(), 1u);
  // Exactly one request went to this path. A's first upload created the document and had no id to
  // address yet.
  const auto patches = google.requests_to("/upload/drive/v3/files/" + google.docs[0].id);
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_EQ(patches[0].method, "PATCH");
  EXPECT_EQ(patches[0].header("content-type"), "application/json");
  // The body is the settings text alone; the name and parent folder sent at creation are not
  // repeated.
  EXPECT_EQ(patches[0].body, google.docs[0].text);

  // A pulls B's edit, keeping its own secrets; its own plug-in needs no confirmation.
  EXPECT_EQ(sync_now(a), "Settings pulled from Drive");
  EXPECT_EQ(a.settings.default_site, "KDMX");
  EXPECT_EQ(a.settings.mapbox_key, "pk.eyJ1-secret-A2");
  EXPECT_EQ(a.settings.ui_scale, 1.5f);
  EXPECT_EQ(a.settings.piper_path, "/usr/local/bin/piper");
  EXPECT_TRUE(a.session.pending_confirmations.empty());
  EXPECT_EQ(sync_now(a), "Up to date");

  // B declines the sound file: from now on its own sound travels.
  ASSERT_EQ(b.session.pending_confirmations[1].key, "warn_sound");
  // This changes no value in B's settings, which held the chime all along. It still causes a push,
  // so an undecided value must count differently in the text to upload than a declined one.
  dismiss_pending_change(b.session, 1);
  EXPECT_EQ(sync_now(b), "Settings pushed to Drive");
  EXPECT_EQ(sync_now(a), "Settings pulled from Drive");
  EXPECT_EQ(a.settings.warn_sound, AlertSound(alert_sound::Chime{}));
  // B has not yet answered for piper_path, and its own empty value has not overwritten A's path.
  EXPECT_EQ(a.settings.piper_path, "/usr/local/bin/piper");
}

TEST_F(CloudSyncTest, AccessTokenRefreshedWithinAMinuteOfExpiry) {
  sign_in(a);
  settle(a);
  ASSERT_EQ(a.session.status, "Settings pushed to Drive");
  // A copy, because a refresh replaces the session's tokens and the refresh token must be compared
  // with the first one.
  const Tokens signed_in = *a.session.tokens;
  const struct {
    // The limit is inclusive: with 61 seconds left the token is still used, with 60 or 59 it is
    // renewed first.
    std::int64_t seconds_left;
    bool refreshed;
  } cases[] = {{61, false}, {59, true}, {60, true}};
  for (const auto& c : cases) {
    const std::size_t before = count("POST", "/token");
    // Set relative to the current expiry, which the refresh in the case before has moved on. With
    // an expiry of T, the first two cases run at T-61 and T-59; the third counts back 60 from the
    // new expiry.
    clock.set(base::SysTime(std::chrono::seconds(a.session.tokens->expires_at - c.seconds_left)));
    const std::string old_access = a.session.tokens->access_token;
    EXPECT_EQ(sync_now(a), "Up to date") << c.seconds_left;
    EXPECT_EQ(count("POST", "/token") - before, c.refreshed ? 1u : 0u) << c.seconds_left;
    EXPECT_EQ(a.session.tokens->access_token != old_access, c.refreshed) << c.seconds_left;
    // The stored refresh token stays, though the endpoint handed out another.
    EXPECT_EQ(a.session.tokens->refresh_token, signed_in.refresh_token);
    EXPECT_EQ(load_google_tokens(a.config()), a.session.tokens);
    // The last request of the run must carry the token now in the session, so a token that was
    // just renewed is used in the same run.
    EXPECT_EQ(google.server.requests().back().header("authorization"),
              "Bearer " + a.session.tokens->access_token);
  }
  // Compared as a whole body, so the order of the four form fields matters too.
  const auto refresh = google.requests_to("/token").back();
  EXPECT_EQ(refresh.body, base::form_encode(base::HttpHeaders{{"client_id", "123-abc.apps.example.com"},
                                                              {"client_secret", "GOCSPX-secret-of-A"},
                                                              {"refresh_token", signed_in.refresh_token},
                                                              {"grant_type", "refresh_token"}}));

  // A revoked refresh token ends the run before anything is listed; the old tokens stay.
  google.refresh_token = "1//0gSomething-Else";
  // Zero seconds are left, which forces a refresh. The endpoint now knows another refresh token
  // and refuses the one A holds.
  clock.set(base::SysTime(std::chrono::seconds(a.session.tokens->expires_at)));
  const Tokens held = *a.session.tokens;
  const std::size_t lists = count("GET", "/drive/v3/files");
  EXPECT_EQ(sync_now(a), "Sync failed: 400 Bad Request: Token has been expired or revoked.");
  EXPECT_EQ(a.session.tokens, held);
  EXPECT_EQ(count("GET", "/drive/v3/files"), lists);

  // A transport failure names the endpoint, never the form that carries the tokens.
  base::set_process_rewrites({{"https://oauth2.googleapis.com", "http://127.0.0.1:1"},
                              {"https://www.googleapis.com", google.server.base_url()}});
  // The clock still stands at the expiry, so this run asks for a token again and fails to connect.
  // The message must name the public endpoint, not the loopback address that the request was
  // rewritten to.
  const std::string status = sync_now(a);
  EXPECT_TRUE(status.starts_with("Sync failed: ")) << status;
  EXPECT_NE(status.find("oauth2.googleapis.com/token"), std::string::npos) << status;
  // "GOCSPX" is the start of the client secret, so any piece of it that begins there would be
  // found.
  for (const std::string& secret : {held.refresh_token, held.access_token, std::string("GOCSPX")})
    EXPECT_EQ(status.find(secret), std::string::npos) << status;
}

TEST_F(CloudSyncTest, FailuresLeaveSettingsAndStateAlone) {
  sign_in(a);
  settle(a);
  ASSERT_EQ(a.session.status, "Settings pushed to Drive");
  const Settings settings = a.settings;
  // No failed run may advance this. The document therefore counts as changed in every case, and
  // each run gets as far as the step that its case breaks.
  const SyncState state = a.session.sync_state;
  google.docs[0].modified = "2026-06-02T08:00:00.000Z";  // a remote edit, so the copy is pulled

  using Handler = test_support::FixtureHandler;
  const auto html = [](int status) -> Handler {
    // The status is captured by value, as the handler is called long after this lambda has
    // returned.
    return [status](const test_support::FixtureRequest&) {
      return test_support::FixtureResponse{
          status, {{"Content-Type", "text/html"}}, "<html><title>Wi-Fi sign-in</title></html>", {}};
    };
  };
  const auto json = [](int status, std::string body) -> Handler {
    return [status, body](const test_support::FixtureRequest&) { return FakeGoogle::json(status, body); };
  };
  // The expected status is a prefix: parser messages go on with details that are not pinned. The
  // bodies fail at different depths, from no JSON at all, through JSON that is not an object, to
  // an object with one unknown value.
  const struct {
    std::string route;
    Handler handler;
    std::string status;
  } cases[] = {
      {"/drive/v3/files", html(200), "Sync failed: expected value at line 1 column 1"},
      {"/drive/v3/files", json(200, R"({"files":[{"id":"x"}]})"),
       "Sync failed: missing field `modifiedTime`"},
      {"/drive/v3/files",
       [](const test_support::FixtureRequest&) {
         return FakeGoogle::drive_error(401, "authError", "Invalid Credentials");
       },
       "Sync failed: 401 Unauthorized: Invalid Credentials"},
      {"/drive/v3/files/", html(200), "Sync failed: expected value at line 1 column 1"},
      {"/drive/v3/files/", json(200, "[1,2]"), "Sync failed: synced settings are not an object"},
      {"/drive/v3/files/", json(200, R"({"theme":"Plaid"})"), "Sync failed: unknown variant `Plaid`"},
      {"/drive/v3/files/", html(503),
       "Sync failed: 503 Service Unavailable: <html><title>Wi-Fi sign-in</title></html>"},
  };
  for (const auto& c : cases) {
    // A route ending in a slash is the download, where the document's id follows, so it is matched
    // by prefix. The other is the listing, matched exactly.
    if (c.route.ends_with('/'))
      google.server.route_prefix("GET", c.route, c.handler);
    else
      google.server.route("GET", c.route, c.handler);
    const std::string status = sync_now(a);
    EXPECT_TRUE(status.starts_with(c.status)) << status;
    // The settings are compared whole: a document that is refused for one bad value must not leave
    // others applied.
    EXPECT_EQ(a.settings, settings) << c.status;
    EXPECT_EQ(a.session.sync_state, state) << c.status;
    // Put the drive back.
    google.server.route("GET", "/drive/v3/files", [this](const test_support::FixtureRequest&) {
      // A comma goes in front of each entry but the first, for which the string is still empty.
      std::string files;
      for (const auto& d : google.docs)
        files +=
            fmt::format(R"({}{{"id":"{}","modifiedTime":"{}"}})", files.empty() ? "" : ",", d.id, d.modified);
      return FakeGoogle::json(200, fmt::format(R"({{"files":[{}]}})", files));
    });
    // The id is the end of the path, and an id that is not held answers 404 as the real service
    // does.
    google.server.route_prefix("GET", "/drive/v3/files/", [this](const test_support::FixtureRequest& r) {
      for (const auto& d : google.docs)
        if (r.path.ends_with(d.id)) return FakeGoogle::json(200, d.text);
      return FakeGoogle::drive_error(404, "notFound", "File not found: .");
    });
  }

  // Two documents of that name: only the first listed counts.
  google.docs.push_back({"1Second", R"({"default_site":"KFWS"})", "2026-06-03T00:00:00.000Z"});
  // The first document's edited date was never accepted above, so this run pulls it. Its text is
  // still A's own upload, so the site stays, and KFWS from the second document must not appear.
  EXPECT_EQ(sync_now(a), "Settings pulled from Drive");
  EXPECT_EQ(a.settings.default_site, settings.default_site);
  EXPECT_EQ(count("GET", "/drive/v3/files/1Second"), 0u);
}

TEST_F(CloudSyncTest, NotSignedInAndReplacedChannels) {
  // Without tokens the run ends before any request is made, not even one for a token.
  EXPECT_EQ(sync_now(a), "Not signed in");
  EXPECT_EQ(google.server.request_count(), 0u);

  // No browser is used here. An empty access token with expiry 0 lies far in the past, so the run
  // has to refresh before it can list.
  a.session.tokens = Tokens{"1//0gRefresh-Token-A", "", 0};
  a.settings.sync_enabled = true;
  a.session.messages = new_cloud_channel();
  // This copy is taken before the start, which gives the session a new channel. What is sent to
  // the old one is then read by nobody, and the extra reference does not disturb settle, which
  // counts holders of the new one.
  const CloudChannel older = a.session.messages;
  start_settings_sync(a.session, a.settings, tasks);
  send(older, msg::Failed{"from an older run"});
  settle(a);
  EXPECT_EQ(a.session.status, "Settings pushed to Drive");
  // The periodic trigger: nothing before 300 s, a run at 300 s.
  const std::size_t lists = count("GET", "/drive/v3/files");
  // The interval counts from the last completed sync. 299 seconds must start nothing, and the one
  // second added below reaches 300.
  clock.advance(std::chrono::seconds(299));
  (void)cloud_frame_step(a.session, a.settings, tasks);
  EXPECT_EQ(count("GET", "/drive/v3/files"), lists);
  clock.advance(std::chrono::seconds(1));
  (void)cloud_frame_step(a.session, a.settings, tasks);
  // The frame step sets this status itself when it starts the run, so it can be checked before any
  // task has answered.
  EXPECT_EQ(a.session.status, "Syncing…");
  settle(a);
  EXPECT_EQ(a.session.status, "Up to date");

  // No write hook is installed in this test, so the files have changed by the time the call
  // returns.
  sign_out(a.session);
  EXPECT_FALSE(a.session.tokens);
  EXPECT_FALSE(std::filesystem::exists(google_tokens_path(a.config())));
  EXPECT_EQ(load_sync_state(a.config()), SyncState{});
}

TEST_F(CloudSyncTest, SignOutDuringTheCodeExchangeOrASyncStaysSignedOut) {
  // During the code exchange: the code is in, the exchange task started,
  // and the user signs out before its tokens are taken (the token endpoint
  // holds its answer until then).
  std::promise<void> answer_exchange;
  // Set before sign_in, so the exchange cannot slip through before the test signs out. That makes
  // the order certain and not a race.
  google.code_exchange_held = answer_exchange.get_future().share();
  sign_in(a);
  // Frames have to be stepped to get here: one of them takes the code and starts the exchange. The
  // status proves the task is under way before the sign-out.
  ASSERT_TRUE(test_support::wait_until(
      [&] {
        (void)cloud_frame_step(a.session, a.settings, tasks);
        return a.session.status == "Finishing sign-in…";
      },
      std::chrono::seconds(60)));
  sign_out(a.session);
  // Released after the sign-out, so the tokens arrive at a session that no longer wants them.
  answer_exchange.set_value();
  settle(a);
  EXPECT_EQ(a.session.status, "Signed out");
  EXPECT_FALSE(a.session.tokens);
  // Sync is switched on when tokens are accepted, which never happened here.
  EXPECT_FALSE(a.settings.sync_enabled);
  EXPECT_FALSE(std::filesystem::exists(google_tokens_path(a.config())));

  // During a sync whose token refresh sends new tokens: they are dropped too.
  a.session.tokens = Tokens{google.refresh_token, "", 0};
  // No frame runs between the start and the sign-out, so everything that this run sends comes too
  // late.
  start_settings_sync(a.session, a.settings, tasks);
  sign_out(a.session);
  settle(a);
  EXPECT_FALSE(a.session.tokens);
  EXPECT_FALSE(a.settings.sync_enabled);
  EXPECT_EQ(a.session.status, "Signed out");
  EXPECT_FALSE(std::filesystem::exists(google_tokens_path(a.config())));
  EXPECT_EQ(load_sync_state(a.config()), SyncState{});

  // Signed in for real, the window writes the tokens file itself.
  sign_in(a);
  // The earlier sign-outs do not block a new sign-in. The held endpoint answers at once now, since
  // its future stays ready.
  settle(a);
  ASSERT_TRUE(a.session.tokens);
  EXPECT_EQ(load_google_tokens(a.config()), a.session.tokens);
}

// The window writes the session's files off the frame: the frame step and
// the sign-out only hand each write (and the removal of the tokens file)
// over, tagged with its file, and the files change when the jobs run.
TEST_F(CloudSyncTest, TheSessionsFilesAreOnlyHandedOver) {
  std::vector<std::pair<CloudSession::StateFile, std::function<void()>>> held;
  // Installed before the sign-in so that the very first write is caught. The jobs are kept and not
  // run, which shows what the frame did by itself.
  a.session.write_state = [&](CloudSession::StateFile file, std::function<void()> write) {
    held.emplace_back(file, std::move(write));
  };
  // Runs the jobs in the order they were handed over, then empties the list so that the sign-out
  // below is seen alone.
  const auto run_held = [&] {
    for (auto& [file, write] : held) write();
    held.clear();
  };
  const auto files = [&] {
    std::vector<CloudSession::StateFile> out;
    for (const auto& [file, write] : held) out.push_back(file);
    return out;
  };
  using F = CloudSession::StateFile;
  sign_in(a);
  settle(a);
  ASSERT_TRUE(a.session.tokens);
  EXPECT_EQ(a.session.status, "Settings pushed to Drive");
  ASSERT_FALSE(held.empty());
  // The two ends are checked and not the full list: tokens come first because a sync needs them,
  // and the state comes last because it records the finished sync.
  EXPECT_EQ(files().front(), F::Tokens);
  EXPECT_EQ(files().back(), F::SyncState);
  EXPECT_FALSE(std::filesystem::exists(google_tokens_path(a.config()))) << "the frame wrote the tokens";
  EXPECT_FALSE(std::filesystem::exists(sync_state_path(a.config()))) << "the frame wrote the sync state";
  run_held();
  EXPECT_EQ(load_google_tokens(a.config()), a.session.tokens);
  EXPECT_EQ(load_sync_state(a.config()), a.session.sync_state);
  // Keeps the comparison above from passing with two empty states.
  EXPECT_NE(a.session.sync_state, SyncState{});

  sign_out(a.session);
  // Signing out hands over the removal of the tokens and the reset of the sync state, in this
  // order. Until the jobs run, the old files are still there.
  EXPECT_EQ(files(), (std::vector<F>{F::Tokens, F::SyncState}));
  EXPECT_TRUE(std::filesystem::exists(google_tokens_path(a.config()))) << "the frame removed the tokens";
  run_held();
  EXPECT_FALSE(std::filesystem::exists(google_tokens_path(a.config())));
  EXPECT_EQ(load_sync_state(a.config()), SyncState{});
}

// When no document exists, the answer is Create whatever the two change flags say. Otherwise a
// remote change is pulled, and a local change on top of it just turns the pull into a conflict, so
// Update needs a local change alone.
TEST(SyncDecision, WhicheverSideChangedWins) {
  const struct {
    bool exists, remote_changed, local_changed;
    SyncAction action;
  } cases[] = {
      {false, false, false, SyncAction::Create},  {false, true, true, SyncAction::Create},
      {true, false, false, SyncAction::UpToDate}, {true, false, true, SyncAction::Update},
      {true, true, false, SyncAction::Pull},      {true, true, true, SyncAction::ConflictPull},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decide_sync(c.exists, c.remote_changed, c.local_changed), c.action)
        << c.exists << c.remote_changed << c.local_changed;
}

}  // namespace
}  // namespace gustline
