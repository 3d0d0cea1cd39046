/*
 * Sends one notification per call over a session-bus connection opened and closed within that
 * call. The texts are checked first, the body is escaped, the Notify arguments are appended in the
 * order the service's signature fixes, and the call then blocks for the reply. Failures along the
 * way come back as an error status.
 */
#include "app/platform/desktop_notify.hpp"

#include <memory>

#include "app/platform/dbus_call.hpp"

namespace gustline {

namespace {

constexpr int kReplyTimeoutMs = 5000;

using dbus_call::append_string;
using dbus_call::Error;
using dbus_call::Message;

}  // namespace

// Works byte by byte, which leaves multi-byte UTF-8 intact because the three escaped characters
// are ASCII. An entity already in the text has its & escaped again and so shows literally.
std::string escape_notification_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

base::Status show_desktop_notification(const std::string& app_name, const std::string& summary,
                                       const std::string& body) {
  // The bus only carries valid UTF-8; a text that is not would end the connection.
  for (const auto* s : {&app_name, &summary, &body})
    if (!dbus_validate_utf8(s->c_str(), nullptr) || s->find('\0') != std::string::npos)
      return base::fail("notification text is not UTF-8");
  Error err;
  // A private connection per notification: no shared state across threads.
  dbus_call::Connection conn(dbus_bus_get_private(DBUS_BUS_SESSION, &err.e));
  if (!conn) return base::fail("no session bus: " + err.text());
  // libdbus ends the process when a bus connection drops unless this is turned off.
  dbus_connection_set_exit_on_disconnect(conn.get(), false);
  Message call(
      dbus_message_new_method_call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                   "org.freedesktop.Notifications", "Notify"));
  if (!call) return base::fail("out of memory");
  DBusMessageIter it, array;
  dbus_message_iter_init_append(call.get(), &it);
  // Zero asks for a new notification instead of replacing one; -1 leaves the expiry to the
  // service.
  const dbus_uint32_t replaces = 0;
  const dbus_int32_t expire = -1;
  const std::string icon, escaped = escape_notification_markup(body);
  bool ok = append_string(&it, app_name) &&
            dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &replaces) && append_string(&it, icon) &&
            append_string(&it, summary) && append_string(&it, escaped);
  // The actions and hints arrays are sent empty, but must be there to match the signature.
  ok = ok && dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &array) &&
       dbus_message_iter_close_container(&it, &array);
  ok = ok && dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &array) &&
       dbus_message_iter_close_container(&it, &array);
  ok = ok && dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &expire);
  if (!ok) return base::fail("out of memory");
  Message reply(
      dbus_connection_send_with_reply_and_block(conn.get(), call.get(), kReplyTimeoutMs, &err.e));
  if (!reply) return base::fail(err.text());
  return {};
}

base::Status show_gustline_notification(const std::string& summary, const std::string& body) {
  return show_desktop_notification("Gustline", summary, body);
}

}  // namespace gustline
