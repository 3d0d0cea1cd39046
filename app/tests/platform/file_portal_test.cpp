// The file chooser portal over a private session bus (dbus-run-session), with
// a small stand-in portal on the bus that records each request and answers
// as the case says: a chosen file, a cancel, or nothing until the request is
// closed.

#include "app/platform/file_portal.hpp"

#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>

#include "app/tests/platform/session_bus.hpp"
#include "base/fs.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

// Set for the rerun inside the private bus; the bus test skips itself when it is missing.
constexpr const char* kInSession = "GUSTLINE_TEST_IN_DBUS_SESSION_PORTAL";

// One recorded request. A field whose option was not sent keeps its default, which is how a test
// sees that something was left out.
struct PortalCall {
  std::string method, title, token, current_name, current_folder, filter_name;
  std::vector<std::string> patterns;
  bool modal = false;
};

// Choose answers with code 0 and the file's address, Cancel with code 1 and no address, and Hold
// sends no answer.
enum class PortalAnswer { Choose, Cancel, Hold };

// Owns org.freedesktop.portal.Desktop and answers the file chooser's calls.
class StandInPortal {
 public:
  StandInPortal(PortalAnswer answer, std::string uri) : answer_(answer), uri_(std::move(uri)) {}
  bool ready() const { return bus_.ready(); }
  // A copy made under the lock, because the test may poll while a call is being recorded.
  std::vector<PortalCall> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  int closes() const { return closes_; }

 private:
  // The iterator must stand on a string value. The result is a copy, so it may outlive the
  // message.
  static std::string read_string(DBusMessageIter* it) {
    const char* s = nullptr;
    dbus_message_iter_get_basic(it, &s);
    return s ? s : "";
  }
  // Unpacks the arguments of OpenFile or SaveFile: parent window, title, then a dictionary from
  // option name to variant. Options without a branch here are passed over.
  static PortalCall read_call(DBusMessage* m) {
    PortalCall c;
    c.method = dbus_message_get_member(m);
    DBusMessageIter it, dict;
    dbus_message_iter_init(m, &it);
    dbus_message_iter_next(&it);  // the parent window
    c.title = read_string(&it);
    dbus_message_iter_next(&it);
    // The type stops being a dictionary entry once the iterator is past the last one, which ends
    // the loop. An empty dictionary ends it at once.
    for (dbus_message_iter_recurse(&it, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
         dbus_message_iter_next(&dict)) {
      DBusMessageIter entry, v;
      dbus_message_iter_recurse(&dict, &entry);
      const std::string key = read_string(&entry);
      dbus_message_iter_next(&entry);
      // The value sits inside a variant, so one more level has to be opened before it can be read.
      dbus_message_iter_recurse(&entry, &v);
      if (key == "handle_token") c.token = read_string(&v);
      if (key == "current_name") c.current_name = read_string(&v);
      if (key == "current_folder") {
        // The folder comes as an array of bytes, not a string, since a path need not be valid
        // UTF-8.
        DBusMessageIter bytes;
        dbus_message_iter_recurse(&v, &bytes);
        const char* data = nullptr;
        int n = 0;
        // Gives a pointer into the message and a length, with no copy. For "/home/me/storm day"
        // the length is 19: 18 characters and the NUL, which is dropped. Bytes without a closing
        // NUL leave the field empty, so the test would notice.
        dbus_message_iter_get_fixed_array(&bytes, &data, &n);
        // The portal takes the path with its closing NUL.
        if (n > 0 && data[n - 1] == '\0') c.current_folder.assign(data, static_cast<std::size_t>(n - 1));
      }
      if (key == "modal") {
        // libdbus writes a boolean as a 32-bit dbus_bool_t, so a C++ bool would be too small to
        // read into.
        dbus_bool_t b = FALSE;
        dbus_message_iter_get_basic(&v, &b);
        c.modal = b;
      }
      if (key == "filters") {
        DBusMessageIter filters, one, patterns, pattern;
        dbus_message_iter_recurse(&v, &filters);
        // Opens the first filter of the list; any further ones are not read. A filter is a name
        // followed by a list of number and pattern pairs.
        dbus_message_iter_recurse(&filters, &one);
        c.filter_name = read_string(&one);
        dbus_message_iter_next(&one);
        for (dbus_message_iter_recurse(&one, &patterns);
             dbus_message_iter_get_arg_type(&patterns) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&patterns)) {
          dbus_message_iter_recurse(&patterns, &pattern);
          // Steps over the number that comes before the pattern.
          dbus_message_iter_next(&pattern);
          c.patterns.push_back(read_string(&pattern));
        }
      }
    }
    return c;
  }
  // Sends the Response signal on the request's path: a result code, then a dictionary of results.
  // The dictionary is opened and closed for a cancel too, because the signal's signature must stay
  // the same.
  void respond(DBusConnection* conn, const std::string& path, dbus_uint32_t code) {
    DBusMessage* signal = dbus_message_new_signal(path.c_str(), "org.freedesktop.portal.Request", "Response");
    DBusMessageIter it, dict, entry, variant, uris;
    dbus_message_iter_init_append(signal, &it);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &code);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
    if (code == 0) {
      const char* key = "uris";
      const char* uri = uri_.c_str();
      dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      // Basic values are passed by address, so a string needs a pointer variable of its own to
      // point at.
      dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
      dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "as", &variant);
      dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "s", &uris);
      dbus_message_iter_append_basic(&uris, DBUS_TYPE_STRING, &uri);
      // Containers must be closed from the inside out, each with the parent it was opened on.
      dbus_message_iter_close_container(&variant, &uris);
      dbus_message_iter_close_container(&entry, &variant);
      dbus_message_iter_close_container(&dict, &entry);
    }
    dbus_message_iter_close_container(&it, &dict);
    dbus_connection_send(conn, signal, nullptr);
    dbus_message_unref(signal);
  }
  // Plays one request through: record the call, reply with the request's path, then send the
  // outcome as a signal on that path. A Close call is only counted.
  void handle(DBusConnection* conn, DBusMessage* m) {
    if (dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile") ||
        dbus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "SaveFile")) {
      PortalCall c = read_call(m);
      // The path is built from the sender's bus name and its token. A sender ":1.42" becomes
      // "1_42", so its request lies at ".../request/1_42/" and the token. The caller can work out
      // the same path and listen on it before it asks.
      std::string sender = dbus_message_get_sender(m) + 1;  // without its ':'
      for (char& ch : sender)
        if (ch == '.') ch = '_';
      const std::string path = "/org/freedesktop/portal/desktop/request/" + sender + "/" + c.token;
      {
        // Recorded before any reply, so a caller that has its answer can count on finding the call
        // in the list.
        std::lock_guard lock(mutex_);
        calls_.push_back(c);
      }
      DBusMessage* reply = dbus_message_new_method_return(m);
      const char* p = path.c_str();
      dbus_message_append_args(reply, DBUS_TYPE_OBJECT_PATH, &p, DBUS_TYPE_INVALID);
      // The reply goes out ahead of the signal, so the caller gets the path before the outcome.
      dbus_connection_send(conn, reply, nullptr);
      dbus_message_unref(reply);
      if (answer_ != PortalAnswer::Hold) respond(conn, path, answer_ == PortalAnswer::Choose ? 0 : 1);
    } else if (dbus_message_is_method_call(m, "org.freedesktop.portal.Request", "Close")) {
      ++closes_;
    }
  }

  PortalAnswer answer_;
  std::string uri_;
  // Atomic because it is counted in the bus callback and polled from the test without the lock.
  std::atomic<int> closes_{0};
  std::mutex mutex_;
  std::vector<PortalCall> calls_;
  // Declared last, so the members its callback uses are built before the first call and destroyed
  // after the bus is gone.
  BusNameOwner bus_{"org.freedesktop.portal.Desktop", [this](DBusConnection* c, DBusMessage* m) { handle(c, m); }};
};

TEST(FilePortal, FileUrisBecomeLocalPaths) {
  // A missing second value means the address must be refused: another host, another scheme, a cut
  // or non-hex escape, or an escaped NUL, which would end the path early in a C call. An empty
  // host and localhost both mean this machine.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"file:///home/me/ref.pal", "/home/me/ref.pal"},
      {"file:///home/me/storm%20day/%E2%9B%88.pal", "/home/me/storm day/\xE2\x9B\x88.pal"},
      {"file://localhost/tmp/a", "/tmp/a"},
      {"file://otherhost/tmp/a", std::nullopt},
      {"https://example.org/a", std::nullopt},
      {"file:///tmp/bad%2", std::nullopt},
      {"file:///tmp/bad%zz", std::nullopt},
      {"file:///tmp/nul%00x", std::nullopt},
  };
  for (const auto& [uri, want] : cases) {
    SCOPED_TRACE(uri);
    const auto got = path_of_file_uri(uri);
    if (!want) {
      EXPECT_FALSE(got);
      continue;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(got->string(), *want);
  }
}

TEST(FileDialog, ZenityStartsInTheFolderItIsGiven) {
  const FileDialogFilter csv{"CSV", {"csv"}};
  // The folder gets a closing slash, which tells zenity to start inside it instead of taking "me"
  // as a file name.
  EXPECT_EQ(zenity_open_args(csv, "/home/me"),
            (std::vector<std::string>{"--file-selection", "--filename=/home/me/", "--file-filter=CSV | *.csv"}));
  // Without a start folder the argument is left out altogether.
  EXPECT_EQ(zenity_open_args(csv, {}), (std::vector<std::string>{"--file-selection", "--file-filter=CSV | *.csv"}));
  // This folder already ends in a slash, and the slash must not be doubled before the file name.
  EXPECT_EQ(zenity_save_args("cells.csv", csv, "/home/me/"),
            (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                      "--filename=/home/me/cells.csv", "--file-filter=CSV | *.csv"}));
  // With no folder the suggested name still goes along, on its own.
  EXPECT_EQ(zenity_save_args("cells.csv", csv, {}),
            (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite", "--filename=cells.csv",
                                      "--file-filter=CSV | *.csv"}));
}

// A dialog starts in the home folder, not the working folder, then in the
// folder of the last file chosen while that folder is there.
TEST(FileDialog, StartsAtHomeThenWhereTheLastChoiceWas) {
  test_support::TempDir dir;
  const auto home = dir.path() / "home";
  const auto exports = dir.path() / "exports";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(exports);
  // Points HOME at the test's own folder, so the expected start folder does not depend on who runs
  // the test.
  test_support::ScopedEnv home_env("HOME", home.c_str());
  test_support::ScopedEnv rewrite("GUSTLINE_TEST_REWRITE", "https://unused.example=http://127.0.0.1:9");
  const auto log = dir.path() / "dialogs.log";
  test_support::ScopedEnv log_env("GUSTLINE_TEST_DIALOG_LOG", log.c_str());
  // What an earlier case in this process chose is gone with its folder.
  remember_dialog_choice(dir.path() / "gone" / "x.csv");

  // Holds because the remembered folder does not exist, so the choice falls back to home.
  EXPECT_EQ(dialog_start_folder(), home);
  {
    test_support::ScopedEnv answer("GUSTLINE_TEST_DIALOG_ANSWER", exports.c_str());
    const auto saved = run_save_dialog("cells.csv", save_filter_for("csv"));
    // Two layers: the outer one says the dialog worked, the inner one that a file was chosen.
    ASSERT_TRUE(saved && *saved);
    // The answer set above is a folder, and the suggested name is joined to it.
    EXPECT_EQ(**saved, exports / "cells.csv");
  }
  EXPECT_EQ(dialog_start_folder(), exports);
  {
    test_support::ScopedEnv answer("GUSTLINE_TEST_DIALOG_ANSWER", "");
    const auto cancelled = run_open_dialog({"Palettes", {"pal"}});
    ASSERT_TRUE(cancelled);
    // The dialog itself worked, but no file came of it.
    EXPECT_FALSE(*cancelled);
  }
  EXPECT_EQ(dialog_start_folder(), exports) << "a cancel keeps the folder";
  std::filesystem::remove_all(exports);
  EXPECT_EQ(dialog_start_folder(), home) << "a folder removed since: home again";
  // Each line holds the folder its dialog started in, before its own choice counted: the save
  // began at home, and the open began where the save had ended.
  EXPECT_EQ(base::read_build_tree_file(log).value(),
            "save\t" + home.string() + "\nopen\t" + exports.string() + "\n");
}

// Reruns the bus cases in a session bus of their own.
TEST(FilePortal, InAPrivateSessionBus) {
  rerun_in_private_session_bus(kInSession, "FilePortal.OnTheBus");
}

TEST(FilePortal, OnTheBus) {
  if (!std::getenv(kInSession)) GTEST_SKIP() << "runs inside FilePortal.InAPrivateSessionBus";
  const FileDialogFilter pal{"Palettes", {"pal", "txt"}};
  {
    // No portal on the bus: an error, so the caller falls back.
    const auto none = run_portal_dialog({false, "Open", {}, pal});
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().find("no file chooser portal"), std::string::npos) << none.error();
  }
  {
    StandInPortal portal(PortalAnswer::Choose, "file:///home/me/storm%20day/ref.pal");
    ASSERT_TRUE(portal.ready());
    const auto got = run_portal_dialog({false, "Open palette", {}, pal});
    ASSERT_TRUE(got) << got.error();
    ASSERT_TRUE(*got);
    // The escaped space in the address has been decoded by the time the path comes back.
    EXPECT_EQ(got->value(), "/home/me/storm day/ref.pal");
    const auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "OpenFile");
    EXPECT_EQ(calls[0].title, "Open palette");
    // Only the start of the token is checked; the rest is left open.
    EXPECT_TRUE(calls[0].token.starts_with("gustline"));
    EXPECT_TRUE(calls[0].modal);
    EXPECT_EQ(calls[0].filter_name, "Palettes");
    // Extensions turn into patterns, so "pal" is sent as "*.pal", in the order given.
    EXPECT_EQ(calls[0].patterns, (std::vector<std::string>{"*.pal", "*.txt"}));
    EXPECT_EQ(calls[0].current_name, "");
    EXPECT_EQ(calls[0].current_folder, "") << "no start folder asked, none sent";
  }
  {
    StandInPortal portal(PortalAnswer::Choose, "file:///tmp/settings.json");
    ASSERT_TRUE(portal.ready());
    const auto got = run_portal_dialog(
        {true, "Export settings", "gustline-settings.json", {"JSON", {"json"}}, "/home/me/storm day"});
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->value(), "/tmp/settings.json");
    ASSERT_EQ(portal.calls().size(), 1u);
    EXPECT_EQ(portal.calls()[0].method, "SaveFile");
    EXPECT_EQ(portal.calls()[0].current_name, "gustline-settings.json");
    // The same folder without its closing NUL, which shows that the caller sent one.
    EXPECT_EQ(portal.calls()[0].current_folder, "/home/me/storm day");
  }
  {
    StandInPortal portal(PortalAnswer::Cancel, "");
    ASSERT_TRUE(portal.ready());
    const auto got = run_portal_dialog({false, "Open", {}, pal});
    ASSERT_TRUE(got) << got.error();
    EXPECT_FALSE(*got) << "a cancel is no file";
  }
  {
    // The window closes while the dialog is open: the request is closed,
    // and the answer is none.
    StandInPortal portal(PortalAnswer::Hold, "");
    ASSERT_TRUE(portal.ready());
    std::stop_source stopper;
    std::optional<DialogAnswer> answer;
    // The call blocks until the dialog ends, so it gets a thread of its own. The answer is written
    // there and read here only after the join, so it needs no lock.
    std::thread asking([&] { answer = run_portal_dialog({false, "Open", {}, pal}, stopper.get_token()); });
    // Waits until the request has reached the portal. A stop sent earlier could find no open
    // request, and there would be nothing to close.
    ASSERT_TRUE(test_support::wait_until([&] { return portal.calls().size() == 1; }, 30s, 10ms));
    stopper.request_stop();
    // The portal gives no answer here, so the stop alone has to bring the call back.
    asking.join();
    ASSERT_TRUE(answer && *answer);
    EXPECT_FALSE(**answer);
    EXPECT_TRUE(test_support::wait_until([&] { return portal.closes() == 1; }, 30s, 10ms));
  }
}

}  // namespace
}  // namespace gustline
