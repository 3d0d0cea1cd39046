#pragma once
// What the session-bus clients (notifications, the file chooser portal)
// share: the error holder, owning handles of a private connection and of a
// message, and appending a text. Only their sources include the bus headers.

#include <dbus/dbus.h>

#include <memory>
#include <string>

namespace gustline::dbus_call {

struct Error {
  DBusError e;
  Error() { dbus_error_init(&e); }
  ~Error() { dbus_error_free(&e); }
  Error(const Error&) = delete;
  Error& operator=(const Error&) = delete;
  std::string text() const { return e.message ? e.message : (e.name ? e.name : "unknown error"); }
};

struct ConnectionClose {
  void operator()(DBusConnection* c) const {
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionClose>;

struct MessageUnref {
  void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

inline bool append_string(DBusMessageIter* it, const std::string& s) {
  const char* p = s.c_str();
  return dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
}

}  // namespace gustline::dbus_call
