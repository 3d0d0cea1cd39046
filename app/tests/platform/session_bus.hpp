#pragma once
// The session-bus tests run their bus case again inside a bus of their own.

#include <gtest/gtest.h>

#include <dbus/dbus.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/platform/process.hpp"

namespace gustline {

// Runs this test executable's case `filter` under dbus-run-session with
// `flag` set in its environment, and checks that it ran and passed.
inline void rerun_in_private_session_bus(const char* flag, const std::string& filter) {
  if (std::getenv(flag)) GTEST_SKIP() << "already inside the session";
  ::setenv(flag, "1", 1);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const auto r = run_process("dbus-run-session", {"--", self, "--gtest_filter=" + filter},
                             ProcessOptions{.input = std::nullopt, .capture_output = true});
  ::unsetenv(flag);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(r->exit_code, 0) << r->output;
  EXPECT_NE(r->output.find("[  PASSED  ] 1 test"), std::string::npos) << r->output;
  EXPECT_EQ(r->output.find("SKIPPED"), std::string::npos) << r->output;
}

// Owns a well-known name on the session bus and hands every message it gets
// to `on_message` on a thread of its own until destroyed. Declare it as the
// last member of a stand-in service so the thread stops before the state it
// touches goes away.
class BusNameOwner {
 public:
  using OnMessage = std::function<void(DBusConnection*, DBusMessage*)>;
  BusNameOwner(const char* name, OnMessage on_message) : on_message_(std::move(on_message)) {
    DBusError err;
    dbus_error_init(&err);
    conn_ = dbus_bus_get_private(DBUS_BUS_SESSION, &err);
    dbus_error_free(&err);
    if (!conn_) return;
    dbus_connection_set_exit_on_disconnect(conn_, false);
    owned_ = dbus_bus_request_name(conn_, name, DBUS_NAME_FLAG_DO_NOT_QUEUE, nullptr) ==
             DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    thread_ = std::thread([this] {
      while (!stop_ && dbus_connection_read_write(conn_, 50)) {
        while (DBusMessage* m = dbus_connection_pop_message(conn_)) {
          on_message_(conn_, m);
          dbus_message_unref(m);
        }
      }
    });
  }
  BusNameOwner(const BusNameOwner&) = delete;
  BusNameOwner& operator=(const BusNameOwner&) = delete;
  ~BusNameOwner() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (conn_) {
      dbus_connection_close(conn_);
      dbus_connection_unref(conn_);
    }
  }
  bool ready() const { return conn_ && owned_; }

 private:
  OnMessage on_message_;
  DBusConnection* conn_ = nullptr;
  bool owned_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace gustline
