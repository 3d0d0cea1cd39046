/*
 * Talks to the desktop's file chooser portal over a private session-bus connection and waits for
 * the user's choice. The portal answers in two steps: the method call returns a request object at
 * once, and a Response signal on that object brings the result later. run_portal_dialog therefore
 * subscribes to the signal, makes the call, then polls until the answer, a stop or the deadline.
 * The append helpers write the call's nested options, and first_uri with path_of_file_uri turns
 * the result back into a local path.
 */
#include "app/platform/file_portal.hpp"

#include <chrono>
#include <memory>

#include <fmt/format.h>

#include "app/platform/dbus_call.hpp"
#include "app/platform/folders.hpp"

namespace gustline {
namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// Bounds only the wait for the request object; the time the user takes is bounded by the dialog's
// own time limit.
constexpr int kCallTimeoutMs = 10000;

using dbus_call::append_string;
using dbus_call::Error;
using dbus_call::Message;

// One entry of an a{sv} dictionary whose value is written by `value` with
// the signature `sig`.
template <class Write>
bool append_entry(DBusMessageIter* dict, const char* key, const char* sig, Write&& value) {
  // Containers must be closed innermost first, the variant before its entry. The && chain stops at
  // the first failed append and reports false, after which the caller gives up the whole message.
  DBusMessageIter entry, variant;
  const char* k = key;
  return dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
         dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &k) &&
         dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, sig, &variant) && value(&variant) &&
         dbus_message_iter_close_container(&entry, &variant) && dbus_message_iter_close_container(dict, &entry);
}

// filters: a(sa(us)), one filter of glob patterns (kind 0).
bool append_filters(DBusMessageIter* variant, const FileDialogFilter& filter) {
  DBusMessageIter filters, one, patterns, pattern;
  bool ok = dbus_message_iter_open_container(variant, DBUS_TYPE_ARRAY, "(sa(us))", &filters) &&
            dbus_message_iter_open_container(&filters, DBUS_TYPE_STRUCT, nullptr, &one) &&
            append_string(&one, filter.name) &&
            dbus_message_iter_open_container(&one, DBUS_TYPE_ARRAY, "(us)", &patterns);
  // An extension csv is written as the pair (0, "*.csv"). Once ok is false the remaining rounds do
  // nothing.
  for (const auto& e : filter.extensions) {
    const dbus_uint32_t glob = 0;
    ok = ok && dbus_message_iter_open_container(&patterns, DBUS_TYPE_STRUCT, nullptr, &pattern) &&
         dbus_message_iter_append_basic(&pattern, DBUS_TYPE_UINT32, &glob) && append_string(&pattern, "*." + e) &&
         dbus_message_iter_close_container(&patterns, &pattern);
  }
  return ok && dbus_message_iter_close_container(&one, &patterns) &&
         dbus_message_iter_close_container(&filters, &one) && dbus_message_iter_close_container(variant, &filters);
}

// A path as the portal takes it: its bytes with the closing NUL.
bool append_path_bytes(DBusMessageIter* variant, const std::filesystem::path& path) {
  // Sent as bytes rather than as a D-Bus string because a path need not be valid UTF-8. For /tmp
  // the count is 5: four characters and the NUL.
  const std::string& text = path.native();
  DBusMessageIter bytes;
  const auto* data = reinterpret_cast<const unsigned char*>(text.c_str());
  return dbus_message_iter_open_container(variant, DBUS_TYPE_ARRAY, "y", &bytes) &&
         dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, static_cast<int>(text.size() + 1)) &&
         dbus_message_iter_close_container(variant, &bytes);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // No hexadecimal digit; path_of_file_uri rejects the address on it.
  return -1;
}

// The "uris" of a Response's results: the first one.
std::optional<std::string> first_uri(DBusMessageIter* results) {
  if (dbus_message_iter_get_arg_type(results) != DBUS_TYPE_ARRAY) return std::nullopt;
  DBusMessageIter dict;
  for (dbus_message_iter_recurse(results, &dict); dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&dict)) {
    DBusMessageIter entry, variant, uris;
    dbus_message_iter_recurse(&dict, &entry);
    const char* key = nullptr;
    dbus_message_iter_get_basic(&entry, &key);
    // The entry is read through its own iterator, so skipping it here still lets the loop's step
    // move on to the next one.
    if (!key || std::string_view(key) != "uris") continue;
    dbus_message_iter_next(&entry);
    dbus_message_iter_recurse(&entry, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_ARRAY) return std::nullopt;
    dbus_message_iter_recurse(&variant, &uris);
    if (dbus_message_iter_get_arg_type(&uris) != DBUS_TYPE_STRING) return std::nullopt;
    const char* uri = nullptr;
    dbus_message_iter_get_basic(&uris, &uri);
    if (uri) return std::string(uri);
  }
  return std::nullopt;
}

}  // namespace

// Gives none for anything but a local file address with well-formed escapes. After the scheme and
// an optional localhost, the rest must begin with a slash, so the path is always absolute.
std::optional<std::filesystem::path> path_of_file_uri(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  // "file:///x" or "file://localhost/x"; another host is no local file.
  if (uri.starts_with("localhost/")) uri.remove_prefix(9);
  if (!uri.starts_with('/')) return std::nullopt;
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] != '%') {
      path += uri[i];
      continue;
    }
    // Both digits must lie inside the text: "%41" at the end passes, "%4" does not.
    const int hi = i + 2 < uri.size() ? hex_value(uri[i + 1]) : -1;
    const int lo = i + 2 < uri.size() ? hex_value(uri[i + 2]) : -1;
    if (hi < 0 || lo < 0) return std::nullopt;
    // For "%20" this is 2 * 16 + 0 = 32, a space.
    const char c = static_cast<char>(hi * 16 + lo);
    // A NUL would cut the path short once it is used as a C string.
    if (c == '\0') return std::nullopt;
    path += c;
    // With the loop's own increment this steps over all three characters of the escape.
    i += 2;
  }
  return std::filesystem::path(path);
}

// Blocks until the dialog ends. A path means a choice; no path means cancelled, stopped, timed out
// or an answer without an address; an error means the portal could not be used or its answer made
// no sense. The caller goes on to zenity only on an error.
DialogAnswer run_portal_dialog(const PortalDialog& dialog, std::stop_token stop) {
  for (const auto* s : {&dialog.title, &dialog.suggested_name, &dialog.filter.name})
    if (!dbus_validate_utf8(s->c_str(), nullptr)) return base::fail("the dialog's text is not UTF-8");
  Error err;
  dbus_call::Connection conn(dbus_bus_get_private(DBUS_BUS_SESSION, &err.e));
  if (!conn) return base::fail("no session bus: " + err.text());
  dbus_connection_set_exit_on_disconnect(conn.get(), false);
  // The request's object path is known before the call (the sender's name
  // and our token), so its answer cannot come before we listen for it.
  std::string sender = dbus_bus_get_unique_name(conn.get());
  // A sender ":1.42" becomes "1_42", the form the portal uses in request paths.
  if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  const std::string token = "gustline" + new_short_id();
  std::string handle = std::string(kPortalPath) + "/request/" + sender + "/" + token;
  const auto listen = [&](const std::string& path) {
    // The rule is narrowed to one path, so answers to other requests are not asked for. Without an
    // error argument libdbus does not wait for the bus to confirm it, but messages on one
    // connection keep their order, so it still takes effect before the call below.
    const std::string rule =
        fmt::format("type='signal',interface='{}',member='Response',path='{}'", kRequest, path);
    dbus_bus_add_match(conn.get(), rule.c_str(), nullptr);
  };
  listen(handle);

  Message call(dbus_message_new_method_call(kPortalService, kPortalPath, kChooser,
                                            dialog.save ? "SaveFile" : "OpenFile"));
  if (!call) return base::fail("out of memory");
  DBusMessageIter it, dict;
  dbus_message_iter_init_append(call.get(), &it);
  bool ok = append_string(&it, "") && append_string(&it, dialog.title) &&
            dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
  // The token must be the one used in the handle above, or the signal would come from a path
  // nobody listens to.
  ok = ok && append_entry(&dict, "handle_token", "s", [&](DBusMessageIter* v) { return append_string(v, token); });
  ok = ok && append_entry(&dict, "modal", "b", [](DBusMessageIter* v) {
         // libdbus reads a boolean as a four-byte dbus_bool_t, so a C++ bool must not be passed
         // here.
         const dbus_bool_t yes = TRUE;
         return dbus_message_iter_append_basic(v, DBUS_TYPE_BOOLEAN, &yes);
       });
  // This option and the two below are left out when there is nothing to say, which leaves the
  // choice to the portal.
  if (!dialog.filter.extensions.empty())
    ok = ok && append_entry(&dict, "filters", "a(sa(us))",
                            [&](DBusMessageIter* v) { return append_filters(v, dialog.filter); });
  if (dialog.save && !dialog.suggested_name.empty())
    ok = ok && append_entry(&dict, "current_name", "s",
                            [&](DBusMessageIter* v) { return append_string(v, dialog.suggested_name); });
  if (!dialog.start_folder.empty())
    ok = ok && append_entry(&dict, "current_folder", "ay", [&](DBusMessageIter* v) {
           return append_path_bytes(v, dialog.start_folder);
         });
  ok = ok && dbus_message_iter_close_container(&it, &dict);
  if (!ok) return base::fail("out of memory");
  Message reply(dbus_connection_send_with_reply_and_block(conn.get(), call.get(), kCallTimeoutMs, &err.e));
  if (!reply) return base::fail("no file chooser portal: " + err.text());
  // An older portal names its own path.
  if (const char* path = nullptr;
      dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID) && path &&
      handle != path) {
    // The later checks and the Close call use this handle, so it has to follow the portal's path.
    handle = path;
    listen(handle);
  }

  // Counted from the portal's acceptance on a steady clock, so changes to the system time do not
  // shorten or stretch it.
  const auto deadline = std::chrono::steady_clock::now() + dialog.time_limit;
  // Each round waits at most 100 ms for traffic, which is also about how long a stop can go
  // unnoticed. The call returns false once the connection is gone, which ends the loop.
  while (dbus_connection_read_write(conn.get(), 100)) {
    while (Message m{dbus_connection_pop_message(conn.get())}) {
      // Other messages on the connection are dropped here; the inner loop empties the queue before
      // the stop and the deadline are looked at.
      if (!dbus_message_is_signal(m.get(), kRequest, "Response")) continue;
      const char* path = dbus_message_get_path(m.get());
      if (!path || handle != path) continue;
      DBusMessageIter args;
      if (!dbus_message_iter_init(m.get(), &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_UINT32)
        return base::fail("the file chooser's answer does not read");
      dbus_uint32_t response = 2;
      dbus_message_iter_get_basic(&args, &response);
      if (response == 1) return std::optional<std::filesystem::path>{};  // cancelled
      // Zero is the only code that carries a choice; 1 was handled as cancelled, and the rest
      // become an error.
      if (response != 0) return base::fail("the file chooser ended without an answer");
      dbus_message_iter_next(&args);
      const auto uri = first_uri(&args);
      if (!uri) return std::optional<std::filesystem::path>{};
      const auto chosen = path_of_file_uri(*uri);
      if (!chosen) return base::fail("the file chooser answered " + *uri + ", which is no local file");
      return std::optional<std::filesystem::path>{*chosen};
    }
    if (stop.stop_requested() || std::chrono::steady_clock::now() >= deadline) {
      // The dialog goes away with the request.
      Message close(dbus_message_new_method_call(kPortalService, handle.c_str(), kRequest, "Close"));
      // The flush pushes the message out before the connection is closed on return; without it the
      // message could still be sitting in the queue.
      if (close) dbus_connection_send(conn.get(), close.get(), nullptr), dbus_connection_flush(conn.get());
      return std::optional<std::filesystem::path>{};
    }
  }
  return base::fail("the session bus went away");
}

}  // namespace gustline
