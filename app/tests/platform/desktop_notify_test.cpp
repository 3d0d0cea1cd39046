// Desktop notifications over a private session bus (dbus-run-session), with a
// stand-in notification service on the bus that records every call it gets.

#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/notify/dispatch.hpp"
#include "app/platform/desktop_notify.hpp"
#include "app/platform/process.hpp"

namespace gustline {
namespace {

constexpr const char* kInSession = "GUSTLINE_TEST_IN_DBUS_SESSION";

struct Received {
  std::string app_name, summary, body;
};

// Owns org.freedesktop.Notifications on the session bus and answers Notify.
class StandInService {
 public:
  StandInService() {
    DBusError err;
    dbus_error_init(&err);
    conn_ = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
    if (!conn_) {
      dbus_error_free(&err);
      return;
    }
    dbus_connection_set_exit_on_disconnect(conn_, false);
    const int r =
        dbus_bus_request_name(conn_, "org.freedesktop.Notifications", DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
    dbus_error_free(&err);
    owned_ = r == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    thread_ = std::thread([this] { serve(); });
  }
  ~StandInService() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (conn_) {
      dbus_connection_close(conn_);
      dbus_connection_unref(conn_);
    }
  }
  bool ready() const { return conn_ && owned_; }
  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  void serve() {
    std::uint32_t next_id = 1;
    while (!stop_ && dbus_connection_read_write(conn_, 50)) {
      while (DBusMessage* m = dbus_connection_pop_message(conn_)) {
        if (dbus_message_is_method_call(m, "org.freedesktop.Notifications", "Notify")) {
          const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
          dbus_uint32_t replaces = 0;
          DBusMessageIter it;
          dbus_message_iter_init(m, &it);
          dbus_message_iter_get_basic(&it, &app);
          dbus_message_iter_next(&it);
          dbus_message_iter_get_basic(&it, &replaces);
          dbus_message_iter_next(&it);
          dbus_message_iter_get_basic(&it, &icon);
          dbus_message_iter_next(&it);
          dbus_message_iter_get_basic(&it, &summary);
          dbus_message_iter_next(&it);
          dbus_message_iter_get_basic(&it, &body);
          {
            std::lock_guard lock(mutex_);
            received_.push_back({app, summary, body});
          }
          DBusMessage* reply = dbus_message_new_method_return(m);
          const dbus_uint32_t id = next_id++;
          dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
          dbus_connection_send(conn_, reply, nullptr);
          dbus_message_unref(reply);
        }
        dbus_message_unref(m);
      }
    }
  }

  DBusConnection* conn_ = nullptr;
  bool owned_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Received> received_;
};

TEST(DesktopNotify, MarkupIsEscaped) {
  EXPECT_EQ(escape_notification_markup("<b>Hail</b> & wind > 60"),
            "&lt;b&gt;Hail&lt;/b&gt; &amp; wind &gt; 60");
}

// Reruns the bus test in a session bus of its own.
TEST(DesktopNotify, InAPrivateSessionBus) {
  if (std::getenv(kInSession)) GTEST_SKIP() << "already inside the session";
  setenv(kInSession, "1", 1);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const auto r = run_process("dbus-run-session", {"--", self, "--gtest_filter=DesktopNotify.OnTheBus"},
                             ProcessOptions{.input = std::nullopt, .capture_output = true});
  unsetenv(kInSession);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->exit_code, 0) << r->output;
  EXPECT_NE(r->output.find("[  PASSED  ] 1 test"), std::string::npos) << r->output;
  EXPECT_EQ(r->output.find("SKIPPED"), std::string::npos) << r->output;
}

TEST(DesktopNotify, OnTheBus) {
  if (!std::getenv(kInSession)) GTEST_SKIP() << "runs inside DesktopNotify.InAPrivateSessionBus";
  {
    // No service on the bus yet: the failure names it.
    const auto none = show_desktop_notification("Gustline", "s", "b");
    ASSERT_FALSE(none);
    EXPECT_NE(none.error().find("org.freedesktop.Notifications"), std::string::npos) << none.error();
  }
  StandInService service;
  ASSERT_TRUE(service.ready());
  Settings settings;
  settings.desktop_notify = true;
  settings.alert_rollup_threshold = 0;
  Dispatcher dispatcher(DispatcherParts{.quiet = nullptr,
                                        .desktop = show_gustline_notification,
                                        .deliveries = nullptr,
                                        .clock = nullptr,
                                        .local_hour = [](base::SysTime) { return 12; },
                                        .schedule = {},
                                        .mqtt = {},
                                        .utc_offset = {}});
  dispatcher.dispatch(settings, "⚠ Tornado Warning — Home", "Hail <2 in> & wind", true);
  settings.desktop_notify = false;
  dispatcher.dispatch(settings, "not shown", "b", true);
  const auto got = service.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].app_name, "Gustline");
  EXPECT_EQ(got[0].summary, "⚠ Tornado Warning — Home");
  EXPECT_EQ(got[0].body, "Hail &lt;2 in&gt; &amp; wind");
  EXPECT_FALSE(show_desktop_notification("Gustline", "bad \xff", "b")) << "not UTF-8";
}

}  // namespace
}  // namespace gustline
