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
#include "app/tests/platform/session_bus.hpp"

namespace gustline {
namespace {

// Marks the rerun inside the private bus; without it the bus test skips itself.
constexpr const char* kInSession = "GUSTLINE_TEST_IN_DBUS_SESSION";

struct Received {
  std::string app_name, summary, body;
};

// Owns org.freedesktop.Notifications on the session bus and answers Notify.
class StandInService {
 public:
  bool ready() const { return bus_.ready(); }
  // Returns a copy made under the lock, so a call handled meanwhile cannot change the list the
  // test is reading.
  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  // Reads the arguments in the order Notify sends them: application, replaced id, icon, summary,
  // body. The iterator only moves forward, so the unused ones must be stepped over too. What
  // follows the body is left unread.
  void handle(DBusConnection* conn, DBusMessage* m) {
    if (!dbus_message_is_method_call(m, "org.freedesktop.Notifications", "Notify")) return;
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
      // The call is recorded before the reply goes out, so a sender that has its reply can count
      // on finding the call in received().
      std::lock_guard lock(mutex_);
      // The pointers lead into the message, so the text is copied into strings here.
      received_.push_back({app, summary, body});
    }
    DBusMessage* reply = dbus_message_new_method_return(m);
    const dbus_uint32_t id = next_id_++;
    dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
    dbus_connection_send(conn, reply, nullptr);
    // Sending keeps its own reference to the message, so this one is given up here.
    dbus_message_unref(reply);
  }

  std::uint32_t next_id_ = 1;
  std::mutex mutex_;
  std::vector<Received> received_;
  // Declared last because its callback uses the members above: they exist before the first call
  // and outlast the bus.
  BusNameOwner bus_{"org.freedesktop.Notifications", [this](DBusConnection* c, DBusMessage* m) { handle(c, m); }};
};

TEST(DesktopNotify, MarkupIsEscaped) {
  EXPECT_EQ(escape_notification_markup("<b>Hail</b> & wind > 60"),
            "&lt;b&gt;Hail&lt;/b&gt; &amp; wind &gt; 60");
}

// Reruns the bus test in a session bus of its own.
TEST(DesktopNotify, InAPrivateSessionBus) {
  rerun_in_private_session_bus(kInSession, "DesktopNotify.OnTheBus");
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
  // Two dispatches, one record: the second ran with desktop notifications switched off.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].app_name, "Gustline");
  EXPECT_EQ(got[0].summary, "⚠ Tornado Warning — Home");
  // The body arrives with its markup characters escaped, while the summary arrives as it was
  // given.
  EXPECT_EQ(got[0].body, "Hail &lt;2 in&gt; &amp; wind");
  // The byte 0xFF does not occur in UTF-8, and D-Bus strings must be valid UTF-8, so the text has
  // to be refused before it is sent.
  EXPECT_FALSE(show_desktop_notification("Gustline", "bad \xff", "b")) << "not UTF-8";
}

}  // namespace
}  // namespace gustline
